| Boot test program: signature, mode 5 at 320 x 224, vertical and horizontal interrupt
| counters (register 10 = 0: a horizontal interrupt on every line), a picture of one
| striped tile over plane A, and pad 0 read in both TH phases in a loop.
|
| Results (work RAM, big-endian words):
|   0xFF0000 signature 0x600D once set-up is done
|   0xFF0002 vertical interrupts taken
|   0xFF0004 horizontal interrupts taken
|   0xFF0006 main-loop passes (low word)
|   0xFF0008 pad 0 with TH high (?1CBRLDU), 0xFF000A with TH low (?0SA00DU)

        .include "machine_start.inc"

        .equ    SIG,      0xFF0000
        .equ    VINTS,    0xFF0002
        .equ    HINTS,    0xFF0004
        .equ    LOOPS,    0xFF0006
        .equ    PAD_HI,   0xFF0008
        .equ    PAD_LO,   0xFF000A
        .equ    VDP_DATA, 0xC00000
        .equ    VDP_CTRL, 0xC00004
        .equ    PAD_A,    0xA10003
        .equ    PAD_CTRL, 0xA10009

        rom_vectors hint=hint, vint=vint
        rom_header "16-BIT TEST BOOT"
        rom_region

start:  move.w  #0x2700,%sr
        lea     VDP_CTRL,%a0
        lea     regs(%pc),%a1
        move.w  #0x8000,%d1             | 0x80 | register index, value in the low byte
        moveq   #regs_end-regs-1,%d0
1:      move.w  %d1,%d2
        move.b  (%a1)+,%d2
        move.w  %d2,(%a0)
        add.w   #0x0100,%d1
        dbra    %d0,1b

        | CRAM: 0 black, 1 red, 2 white.
        move.l  #0xC0000000,(%a0)
        move.w  #0x0000,VDP_DATA
        move.w  #0x000E,VDP_DATA
        move.w  #0x0EEE,VDP_DATA
        | Tile 1 at VRAM 0x0020: rows alternate colour 1 and colour 2.
        move.l  #0x40200000,(%a0)
        moveq   #3,%d0
2:      move.l  #0x11111111,VDP_DATA
        move.l  #0x22222222,VDP_DATA
        dbra    %d0,2b
        | Plane A at 0xC000, 64 x 32 cells, all tile 1.
        move.l  #0x40000003,(%a0)
        move.w  #64*32-1,%d0
3:      move.w  #0x0001,VDP_DATA
        dbra    %d0,3b

        move.b  #0x40,PAD_CTRL
        move.w  #0x600D,SIG
        move.w  #0x2000,%sr
loop:   move.b  #0x40,PAD_A
        nop
        nop
        moveq   #0,%d0
        move.b  PAD_A,%d0
        move.w  %d0,PAD_HI
        move.b  #0x00,PAD_A
        nop
        nop
        move.b  PAD_A,%d0
        move.w  %d0,PAD_LO
        addq.w  #1,LOOPS
        bra     loop

vint:   addq.w  #1,VINTS
        rte
hint:   addq.w  #1,HINTS
        rte
fault:  move.w  #0xDEAD,SIG
        stop    #0x2700

| Registers 0-18 in order.
regs:   .byte   0x14                    | 0: horizontal interrupt on
        .byte   0x74                    | 1: display, vertical interrupt, mode 5
        .byte   0x30                    | 2: plane A at 0xC000
        .byte   0x3C                    | 3: window at 0xF000
        .byte   0x07                    | 4: plane B at 0xE000
        .byte   0x6C                    | 5: sprites at 0xD800
        .byte   0x00
        .byte   0x00                    | 7: background colour 0
        .byte   0x00, 0x00
        .byte   0x00                    | 10: horizontal interrupt every line
        .byte   0x00                    | 11: full-screen scroll
        .byte   0x81                    | 12: 320 pixels
        .byte   0x3F                    | 13: horizontal scroll at 0xFC00
        .byte   0x00
        .byte   0x02                    | 15: auto-increment 2
        .byte   0x01                    | 16: 64 x 32 cells
        .byte   0x00, 0x00
regs_end:
        .even
