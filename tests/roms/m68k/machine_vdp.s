| Video ports and DMA test program: data-port writes, a 68000-bus DMA into VRAM, a VRAM
| fill, CRAM and VSRAM writes, then a VRAM read-back, the status word and the HV counter.
|
| Results (work RAM, big-endian words):
|   0xFF0000 signature 0x7D90 when done
|   0xFF0002, 0xFF0004 VRAM words 0x0000 and 0x0002 read back through the data port
|   0xFF0006 status word after the DMAs
|   0xFF0008 vertical interrupts taken
| Video memory the test reads directly: VRAM 0x0000 = 0x1234 0x5678, VRAM 0x1000 = the 16
| words of dma_src, VRAM 0x2000-0x201F filled with 0xAB (bytes), CRAM 1 = 0x0EEE,
| VSRAM 0 = 0x0123.

        .include "machine_start.inc"

        .equ    SIG,      0xFF0000
        .equ    READ0,    0xFF0002
        .equ    READ1,    0xFF0004
        .equ    STATUS,   0xFF0006
        .equ    VINTS,    0xFF0008
        .equ    VDP_DATA, 0xC00000
        .equ    VDP_CTRL, 0xC00004

        rom_vectors vint=vint
        rom_header "16-BIT TEST VDP "
        rom_region

start:  move.w  #0x2700,%sr
        lea     VDP_CTRL,%a0
        lea     VDP_DATA,%a1
        move.w  #0x8004,(%a0)
        move.w  #0x8174,(%a0)           | display, vertical interrupt, DMA, mode 5
        move.w  #0x8C81,(%a0)           | 320 pixels
        move.w  #0x8F02,(%a0)           | auto-increment 2

        move.l  #0x40000000,(%a0)       | VRAM write at 0x0000
        move.w  #0x1234,(%a1)
        move.w  #0x5678,(%a1)

        | 68000 bus to VRAM 0x1000: 16 words from dma_src.
        move.w  #0x9310,(%a0)           | length 16
        move.w  #0x9400,(%a0)
        move.l  #dma_src,%d0
        lsr.l   #1,%d0
        move.w  %d0,%d1
        and.w   #0xFF,%d1
        or.w    #0x9500,%d1
        move.w  %d1,(%a0)
        lsr.l   #8,%d0
        move.w  %d0,%d1
        and.w   #0xFF,%d1
        or.w    #0x9600,%d1
        move.w  %d1,(%a0)
        lsr.l   #8,%d0
        and.w   #0x7F,%d0
        or.w    #0x9700,%d0
        move.w  %d0,(%a0)
        move.l  #0x50000080,(%a0)       | VRAM 0x1000, DMA

        | Fill VRAM 0x2000-0x201F with 0xAB.
        move.w  #0x8F01,(%a0)           | fill steps one byte
        move.w  #0x931F,(%a0)
        move.w  #0x9400,(%a0)
        move.w  #0x9780,(%a0)
        move.l  #0x60000080,(%a0)       | VRAM 0x2000, DMA
        move.w  #0xABAB,(%a1)
1:      move.w  (%a0),%d0
        btst    #1,%d0
        bne.s   1b
        move.w  #0x8F02,(%a0)

        move.l  #0xC0020000,(%a0)       | CRAM 1
        move.w  #0x0EEE,(%a1)
        move.l  #0x40000010,(%a0)       | VSRAM 0
        move.w  #0x0123,(%a1)

        move.l  #0x00000000,(%a0)       | VRAM read at 0x0000
        move.w  (%a1),READ0
        move.w  (%a1),READ1
        move.w  (%a0),STATUS
        move.w  #0x7D90,SIG
        move.w  #0x2000,%sr
loop:   bra.s   loop

vint:   addq.w  #1,VINTS
        rte
fault:  move.w  #0xDEAD,SIG
        stop    #0x2700

        .even
dma_src:
        .word   0x0101, 0x0202, 0x0303, 0x0404, 0x0505, 0x0606, 0x0707, 0x0808
        .word   0x0909, 0x0A0A, 0x0B0B, 0x0C0C, 0x0D0D, 0x0E0E, 0x0F0F, 0x1010
