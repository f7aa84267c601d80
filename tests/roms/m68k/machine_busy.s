| Busy test program for the frame benchmark: mode 5 at 320 x 224 with 80 sprites and
| per-line horizontal scroll; each vertical interrupt DMAs the sprite table and the scroll
| table from ROM into VRAM and moves the vertical scroll; the Z80 program that the test
| places at ROM 0x1000 (256 bytes) plays FM and PSG; the main loop does arithmetic.
|
| Results (work RAM, big-endian words):
|   0xFF0000 signature 0xB057 once running
|   0xFF0002 vertical interrupts taken

        .include "machine_start.inc"

        .equ    SIG,      0xFF0000
        .equ    VINTS,    0xFF0002
        .equ    VDP_DATA, 0xC00000
        .equ    VDP_CTRL, 0xC00004
        .equ    Z80_RAM,  0xA00000
        .equ    BUSREQ,   0xA11100
        .equ    RESET,    0xA11200

        rom_vectors vint=vint
        rom_header "16-BIT TEST BUSY"
        rom_region

start:  move.w  #0x2700,%sr
        lea     VDP_CTRL,%a0
        move.w  #0x8004,(%a0)
        move.w  #0x8174,(%a0)           | display, vertical interrupt, DMA, mode 5
        move.w  #0x8230,(%a0)           | plane A 0xC000
        move.w  #0x8407,(%a0)           | plane B 0xE000
        move.w  #0x856C,(%a0)           | sprites 0xD800
        move.w  #0x8B03,(%a0)           | per-line horizontal scroll
        move.w  #0x8C81,(%a0)           | 320 pixels
        move.w  #0x8D3F,(%a0)           | scroll table 0xFC00
        move.w  #0x8F02,(%a0)
        move.w  #0x9001,(%a0)           | 64 x 32 cells
        move.l  #0xC0000000,(%a0)       | a few colours
        move.w  #0x0000,VDP_DATA
        move.w  #0x000E,VDP_DATA
        move.w  #0x00E0,VDP_DATA
        move.w  #0x0E00,VDP_DATA
        move.l  #0x40200000,(%a0)       | tile 1
        moveq   #7,%d0
1:      move.l  #0x12301230,VDP_DATA
        dbra    %d0,1b
        move.l  #0x40000003,(%a0)       | plane A: tile 1 everywhere
        move.w  #64*32-1,%d0
2:      move.w  #0x0001,VDP_DATA
        dbra    %d0,2b

        | Z80 program from ROM 0x1000 into Z80 RAM, then let it run.
        move.w  #0x0100,BUSREQ
        move.w  #0x0100,RESET
3:      btst    #0,BUSREQ
        bne.s   3b
        lea     0x1000,%a1
        lea     Z80_RAM,%a2
        move.w  #255,%d0
4:      move.b  (%a1)+,(%a2)+
        dbra    %d0,4b
        move.w  #0x0000,RESET
        move.w  #0x0000,BUSREQ
        move.w  #0x0100,RESET

        move.w  #0xB057,SIG
        move.w  #0x2000,%sr
        moveq   #0,%d1
loop:   addq.l  #3,%d1
        move.l  %d1,%d2
        lsr.l   #2,%d2
        eor.l   %d2,%d1
        bra.s   loop

| DMA length words, source in ROM, VRAM command (with the DMA bit).
        .macro  DMA_TO_VRAM src, words, cmd
        move.w  #0x9300 + (\words & 0xFF),(%a0)
        move.w  #0x9400 + (\words >> 8),(%a0)
        move.w  #0x9500 + ((\src >> 1) & 0xFF),(%a0)
        move.w  #0x9600 + ((\src >> 9) & 0xFF),(%a0)
        move.w  #0x9700 + ((\src >> 17) & 0x7F),(%a0)
        move.l  #\cmd,(%a0)
        .endm

vint:   movem.l %d0/%a0,-(%sp)
        addq.w  #1,VINTS
        lea     VDP_CTRL,%a0
        DMA_TO_VRAM SAT_ROM, 320, 0x58000083        | 0xD800
        DMA_TO_VRAM HSCROLL_ROM, 448, 0x7C000083    | 0xFC00
        move.w  VINTS,%d0                           | vertical scroll follows the frame
        move.l  #0x40000010,(%a0)
        move.w  %d0,VDP_DATA
        movem.l (%sp)+,%d0/%a0
        rte
fault:  move.w  #0xDEAD,SIG
        stop    #0x2700

        .org    0x1000
        .fill   256, 1, 0

| 80 sprites of 2 x 2 cells, linked in order.
        .org    0x2000
        .equ    SAT_ROM, 0x2000
        .set    n, 0
        .rept   80
        .word   0x80 + ((n * 37) & 0xFF)
        .word   0x0500 + ((n + 1) % 80)
        .word   0x0001 + ((n & 3) << 13)
        .word   0x80 + ((n * 53) & 0x1FF)
        .set    n, n + 1
        .endr
| Per-line scroll: plane A and plane B words for 224 lines.
        .org    0x2400
        .equ    HSCROLL_ROM, 0x2400
        .set    n, 0
        .rept   224
        .word   n & 0x3FF, (n * 2) & 0x3FF
        .set    n, n + 1
        .endr
