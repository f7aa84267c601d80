; CP/M-style self-test for the Z80 core: prints through BDOS functions 9 (string to '$')
; and 2 (character in E), then jumps to 0. Loaded at 0x0100.
        .text
start:
        ld      de, hello
        ld      c, 9
        call    5
; DJNZ loop printing the ten digits
        ld      b, 10
        ld      e, '0'
digits:
        push    bc
        push    de
        ld      c, 2
        call    5
        pop     de
        pop     bc
        inc     e
        djnz    digits
        call    crlf
; 16-bit sum 1..100 = 5050 = 0x13BA
        ld      hl, 0
        ld      de, 1
        ld      b, 100
sumloop:
        add     hl, de
        inc     de
        djnz    sumloop
        call    prhex16
        call    crlf
; BCD: 45 + 38 = 83
        ld      a, 0x45
        add     a, 0x38
        daa
        call    prhex8
; BCD: 83 - 38 = 45
        ld      a, 0x83
        sub     0x38
        daa
        call    prhex8
        call    crlf
; block copy then print the copy
        ld      hl, block
        ld      de, buffer
        ld      bc, blockend - block
        ldir
        ld      de, buffer
        ld      c, 9
        call    5
; indexed bit set and read back: '@' | 1 = 'A'
        ld      ix, data
        set     0, (ix + 1)
        ld      e, (ix + 1)
        ld      c, 2
        call    5
; alternate registers: EXX keeps the main set
        ld      hl, 0x1234
        exx
        ld      hl, 0x5678
        exx
        call    prhex16
        call    crlf
; CPIR finds 'Z' at offset 3
        ld      hl, data
        ld      bc, 8
        ld      a, 'Z'
        cpir
        ld      a, 8 - 1
        sub     c
        call    prhex8
        call    crlf
        jp      0

crlf:
        ld      de, newline
        ld      c, 9
        call    5
        ret

prhex16:
        ld      a, h
        call    prhex8
        ld      a, l
prhex8:
        push    af
        rrca
        rrca
        rrca
        rrca
        call    nibble
        pop     af
nibble:
        and     0x0f
        add     a, 0x90
        daa
        adc     a, 0x40
        daa
        push    hl
        ld      e, a
        ld      c, 2
        call    5
        pop     hl
        ret

hello:  .ascii  "HELLO FROM Z80\r\n$"
newline: .ascii "\r\n$"
block:  .ascii  "BLOCK OK $"
blockend:
data:   .byte   0x11, 0x40, 0x22, 'Z', 0x33, 0x44, 0x55, 0x66
buffer: .space  16
