| Host test program: a steady PSG tone (channel 0, period 254: about 440 Hz at the NTSC
| clock) and, once per vertical interrupt, a frame count and both pads read in both TH
| phases. Assembled twice: as is (region "JUE", NTSC) and with --defsym PAL=1 (region
| "E", PAL: 50 frames per second, about 960 stereo samples per frame at 48 kHz).
|
| Results (work RAM, big-endian):
|   0xFF0000 word  signature 0x7047 once set-up is done
|   0xFF0002 word  vertical interrupts taken
|   0xFF0004 byte  pad 0 with TH high (?1CBRLDU, active low)
|   0xFF0005 byte  pad 0 with TH low  (?0SA00DU, active low)
|   0xFF0006 byte  pad 4 (port 2) with TH high
|   0xFF0007 byte  pad 4 with TH low

        .include "machine_start.inc"

        .equ    SIG,       0xFF0000
        .equ    VINTS,     0xFF0002
        .equ    PAD0,      0xFF0004
        .equ    PAD4,      0xFF0006
        .equ    VDP_CTRL,  0xC00004
        .equ    PSG,       0xC00011
        .equ    PORT1,     0xA10003
        .equ    PORT2,     0xA10005
        .equ    CTRL1,     0xA10009
        .equ    CTRL2,     0xA1000B

        rom_vectors vint=vint
        rom_header "16-BIT TEST HOST"
        .org    0x1F0
.ifdef PAL
        .ascii  "E  "
.else
        .ascii  "JUE"
.endif
        .org    0x200

start:  move.w  #0x2700,%sr
        move.w  #0x8164,VDP_CTRL        | mode 5, vertical interrupt on, display off
        move.b  #0x40,CTRL1             | TH is an output on both ports
        move.b  #0x40,CTRL2
        move.b  #0x40,PORT1
        move.b  #0x40,PORT2
        move.b  #0x9F,PSG               | channels 1-3 and noise silent
        move.b  #0xBF,PSG
        move.b  #0xDF,PSG
        move.b  #0xFF,PSG
        move.b  #0x8E,PSG               | channel 0 period 0x0FE, full volume
        move.b  #0x0F,PSG
        move.b  #0x90,PSG
        move.w  #0x7047,SIG
        move.w  #0x2000,%sr
loop:   bra.s   loop

vint:   addq.w  #1,VINTS
        lea     PORT1,%a0
        lea     PAD0,%a1
        bsr.s   readpad
        lea     PORT2,%a0
        lea     PAD4,%a1
        bsr.s   readpad
        rte

| Port data register at (a0); the two reads go to (a1) and 1(a1).
readpad:
        move.b  #0x40,(%a0)
        nop
        nop
        move.b  (%a0),(%a1)
        move.b  #0x00,(%a0)
        nop
        nop
        move.b  (%a0),1(%a1)
        move.b  #0x40,(%a0)
        rts

fault:  move.w  #0xDEAD,SIG
        stop    #0x2700
