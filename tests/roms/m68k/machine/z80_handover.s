| The 68000 hands the sound program to the Z80: it takes the Z80 bus, copies a program
| into Z80 RAM, releases the Z80's reset and then its bus, and waits until the Z80 has
| written a marker into work RAM through its bank window. It then takes the bus again
| and keeps the bus-request status word for the test.
|
| Work RAM results: 0xFF0000 = 1 when done, 0xFF0002 = status word of 0xA11100 after
| the second request.

        .equ    Z80_RAM,  0xA00000
        .equ    BUSREQ,   0xA11100
        .equ    RESET,    0xA11200
        .equ    MARKER,   0xFF8010      | the Z80 writes 0x5A here (bank 0xFF8000 + 0x10)

        .text
        .org    0
        .long   0x00FFFE00
        .long   start

        .org    0x200
start:
        move.w  #0x0100,BUSREQ
        move.w  #0x0100,RESET
        movea.l #z80_program,%a0
        movea.l #Z80_RAM,%a1
        moveq   #z80_end-z80_program-1,%d1
copy:
        move.b  (%a0)+,(%a1)+
        dbra    %d1,copy
        move.w  #0,BUSREQ               | the Z80 runs from here on
wait:
        cmpi.b  #0x5A,MARKER
        bne.s   wait
        move.w  #0x0100,BUSREQ
        move.w  BUSREQ,0xFF0002
        move.w  #1,0xFF0000
idle:
        bra.s   idle

| Z80 code: bank = 0xFF8000 (nine one-bits), PSG channel 0 silent, marker, halt.
z80_program:
        .byte   0x21, 0x00, 0x60        | ld hl,0x6000
        .byte   0x36, 0x01, 0x36, 0x01, 0x36, 0x01  | ld (hl),1 x 9
        .byte   0x36, 0x01, 0x36, 0x01, 0x36, 0x01
        .byte   0x36, 0x01, 0x36, 0x01, 0x36, 0x01
        .byte   0x3E, 0x9F              | ld a,0x9F
        .byte   0x32, 0x11, 0x7F        | ld (0x7F11),a
        .byte   0x3E, 0x5A              | ld a,0x5A
        .byte   0x32, 0x10, 0x80        | ld (0x8010),a
        .byte   0x76                    | halt
z80_end:
        .even
