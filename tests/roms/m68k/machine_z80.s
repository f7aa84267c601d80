| Z80 bus test program: takes the Z80 bus, copies the Z80 program that the test places at
| ROM 0x1000 (256 bytes) into Z80 RAM, lets the Z80 run, then loops. Once a frame the
| vertical interrupt requests the bus, copies the Z80's interrupt count into work RAM and
| lets go again.
|
| Results (work RAM, big-endian words):
|   0xFF0000 signature 0x280D once the Z80 runs
|   0xFF0002 vertical interrupts taken
|   0xFF0004 Z80 interrupt count as the 68000 last read it

        .include "machine_start.inc"

        .equ    SIG,      0xFF0000
        .equ    VINTS,    0xFF0002
        .equ    Z80_SEEN, 0xFF0004
        .equ    Z80_RAM,  0xA00000
        .equ    BUSREQ,   0xA11100
        .equ    RESET,    0xA11200
        .equ    VDP_CTRL, 0xC00004

        rom_vectors vint=vint
        rom_header "16-BIT TEST Z80 "
        rom_region

start:  move.w  #0x2700,%sr
        move.w  #0x8164,VDP_CTRL        | mode 5, vertical interrupt on, display off
        move.w  #0x0100,BUSREQ
        move.w  #0x0100,RESET
1:      btst    #0,BUSREQ
        bne.s   1b
        lea     0x1000,%a0
        lea     Z80_RAM,%a1
        move.w  #255,%d0
2:      move.b  (%a0)+,(%a1)+
        dbra    %d0,2b
        move.w  #0x0000,RESET           | hold the Z80 in reset, let go of the bus,
        move.w  #0x0000,BUSREQ          | then release the reset: it starts at 0
        move.w  #0x0100,RESET
        move.w  #0x280D,SIG
        move.w  #0x2000,%sr
loop:   bra.s   loop

vint:   addq.w  #1,VINTS
        move.w  #0x0100,BUSREQ
3:      btst    #0,BUSREQ
        bne.s   3b
        move.b  Z80_RAM+0x1F01,%d0
        lsl.w   #8,%d0
        move.b  Z80_RAM+0x1F00,%d0
        move.w  %d0,Z80_SEEN
        move.w  #0x0000,BUSREQ
        rte
fault:  move.w  #0xDEAD,SIG
        stop    #0x2700

        .org    0x1000
        .fill   256, 1, 0
