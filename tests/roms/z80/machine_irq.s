; Z80 side of the machine bus test: interrupt mode 1 with a handler that counts each
; interrupt taken, and a main loop that counts its passes.
;   0x1F00 interrupts taken (16-bit)
;   0x1F02 main-loop passes (8-bit)
; The handler waits longer than the interrupt line stays high (from 788 to 3420 master
; clocks of the first blank line, about 175 T-states), so one frame gives one interrupt.
        .text
        .org    0
        di
        ld      sp, 0x1E00
        im      1
        ei
loop:
        ld      a, (0x1F02)
        inc     a
        ld      (0x1F02), a
        jr      loop

        .org    0x38
        push    af
        push    bc
        push    hl
        ld      hl, (0x1F00)
        inc     hl
        ld      (0x1F00), hl
        ld      b, 30
wait:
        djnz    wait
        pop     hl
        pop     bc
        pop     af
        ei
        reti
