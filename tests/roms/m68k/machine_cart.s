| Mapper and cartridge RAM test program. The header declares cartridge RAM on the odd bytes
| of 0x200001-0x20FFFF. The test pads the image to 1 MB with 0x5A5A... from 0x080000 on.
|
| Results (work RAM, big-endian words):
|   0xFF0000 signature 0xCA27 when done
|   0xFF0002 cartridge RAM byte 0x200001 after writing 0x11
|   0xFF0004 cartridge RAM byte 0x200003 after writing 0x22
|   0xFF0006 ROM word at 0x080100 before the bank switch (padding, 0x5A5A)
|   0xFF0008 ROM word at 0x080100 with slot 1 switched to bank 0 (header text "16")
|   0xFF000A cartridge RAM byte 0x200001 after a write with write protection on

        .include "machine_start.inc"

        .equ    SIG,      0xFF0000
        .equ    RAM_A,    0xFF0002
        .equ    RAM_B,    0xFF0004
        .equ    BANK_OFF, 0xFF0006
        .equ    BANK_ON,  0xFF0008
        .equ    RAM_WP,   0xFF000A

        rom_vectors
        rom_header "16-BIT TEST CART"
        .org    0x1B0
        .ascii  "RA"
        .byte   0xF8, 0x20
        .long   0x00200001, 0x0020FFFF
        rom_region

start:  move.w  #0x2700,%sr
        move.b  #0x11,0x200001
        move.b  #0x22,0x200003
        moveq   #0,%d0
        move.b  0x200001,%d0
        move.w  %d0,RAM_A
        move.b  0x200003,%d0
        move.w  %d0,RAM_B
        move.w  0x080100,BANK_OFF
        move.b  #0x00,0xA130F3          | slot 1 (0x080000) shows bank 0
        move.w  0x080100,BANK_ON
        move.b  #0x03,0xA130F1          | RAM on, write protected
        move.b  #0x77,0x200001
        move.b  0x200001,%d0
        move.w  %d0,RAM_WP
        move.w  #0xCA27,SIG
loop:   bra.s   loop
fault:  move.w  #0xDEAD,SIG
        stop    #0x2700
