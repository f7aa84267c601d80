| Start-up of the demo cartridge: the vector table, the cartridge header, the reset entry
| (clear work RAM and the registers, copy .data, call main), the vertical interrupt, one
| stub per error vector, memset, and the helpers the compiler calls that libgcc would
| otherwise give: 32-bit multiply, divide and remainder.
|
| Every error vector stores its number and the stacked PC in the mailbox and halts with
| interrupts masked, so a test sees the fault word and the machine stays where it failed.

#include "mailbox.h"

        .equ    MB_FAULT_W, MB_BASE + MB_FAULT
        .equ    MB_FAULT_PC_L, MB_BASE + MB_FAULT_PC
        .equ    STACK_TOP, 0x00FFEF00

| [SECTION] Vector table

        .section .vectors, "ax"
        .long   STACK_TOP
        .long   _start
        .irp    n, 2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,21,22,23,24,25,26,27,28,29
        .long   fault_\n
        .endr
        .long   vint                    | 30: level 6, the vertical interrupt
        .irp    n, 31,32,33,34,35,36,37,38,39,40,41,42,43,44,45,46,47,48,49,50,51,52,53,54,55,56,57,58,59,60,61,62,63
        .long   fault_\n
        .endr

| [SECTION] Cartridge header (0x100-0x1FF)

        .section .header, "a"
        .ascii  "PELLMORA DEMO   "                                  | 0x100 system
        .ascii  "(C)PELLMORA2024 "                                  | 0x110 maker and date
        .ascii  "PELLMORA DEMO CARTRIDGE                         "  | 0x120 domestic name
        .ascii  "PELLMORA DEMO CARTRIDGE                         "  | 0x150 overseas name
        .ascii  "GM 00000001-00"                                    | 0x180 type, product code
        .word   0                                                   | 0x18E checksum (unused)
        .ascii  "J               "                                  | 0x190 three-button pads
        .long   0, _rom_end - 1                                     | 0x1A0 ROM range
        .long   0xFF0000, 0xFFFFFF                                  | 0x1A8 RAM range
        .ascii  "            "                                      | 0x1B0 no cartridge RAM
        .ascii  "            "                                      | 0x1BC
        .ascii  "                                        "          | 0x1C8 notes
        .org    0xF0
        .ascii  CART_REGION                                         | 0x1F0 region
        .org    0xF0 + 16, 0x20

| [SECTION] Reset entry

        .text
        .globl  _start
_start:
        move.w  #0x2700,%sr
        lea     STACK_TOP,%sp
        | Power-on RAM is undefined on the console: start from zeros everywhere.
        lea     0xFF0000,%a0
        move.w  #0x4000-1,%d0
1:      clr.l   (%a0)+
        dbra    %d0,1b
        | Registers keep whatever they held before a reset; zero them so that everything the
        | program saves on its stack is the same at every boot.
        movem.l 0xFF0000,%d0-%d7/%a0-%a6
        lea     _data_load,%a0
        lea     _data_start,%a1
        lea     _data_end,%a2
2:      cmp.l   %a2,%a1
        bcc.s   3f
        move.w  (%a0)+,(%a1)+
        bra.s   2b
3:      jsr     main
4:      bra.s   4b

| [SECTION] Vertical interrupt

| Counts frames; the main loop waits for the count to change (STOP) and does the rest.
vint:
        addq.w  #1,vblankCount
        rte

| [SECTION] Error vectors

        .irp    n, 2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,21,22,23,24,25,26,27,28,29,31,32,33,34,35,36,37,38,39,40,41,42,43,44,45,46,47,48,49,50,51,52,53,54,55,56,57,58,59,60,61,62,63
fault_\n:
        move.w  #0x2700,%sr
        move.w  #\n,MB_FAULT_W
        bra.w   fault_common
        .endr

| Bus and address errors (vectors 2 and 3) stack 8 more bytes before SR and PC.
fault_common:
        cmp.w   #3,MB_FAULT_W
        bhi.s   1f
        move.l  10(%sp),MB_FAULT_PC_L
        bra.s   2f
1:      move.l  2(%sp),MB_FAULT_PC_L
2:      stop    #0x2700
        bra.s   2b

| [SECTION] memset
|
| void* memset(void* dst, int c, size_t n): from the end down, 48 bytes per MOVEM when dst
| is even (slot clears at a stage change would otherwise take a good part of a frame),
| bytes when it is odd. Returns dst in d0 and a0.

        .globl  memset
memset:
        movem.l %d2-%d7/%a2-%a6,-(%sp)
        move.l  48(%sp),%a0             | dst (above the 44 bytes saved and the return address)
        move.l  52(%sp),%d0             | c
        move.l  56(%sp),%d1             | n
        lea     (%a0,%d1.l),%a1         | end
        move.l  %a0,%d2
        btst    #0,%d2
        bne.s   5f
        moveq   #0,%d2
        move.b  %d0,%d2
        move.w  %d2,%d0
        lsl.w   #8,%d0
        or.w    %d2,%d0
        move.w  %d0,%d2
        swap    %d0
        move.w  %d2,%d0                 | c in all four bytes
        btst    #0,%d1
        beq.s   1f
        move.b  %d0,-(%a1)              | an odd length: the last byte first, the rest is even
1:      move.l  %d0,%d2
        move.l  %d0,%d3
        move.l  %d0,%d4
        move.l  %d0,%d5
        move.l  %d0,%d6
        move.l  %d0,%d7
        move.l  %d0,%a2
        move.l  %d0,%a3
        move.l  %d0,%a4
        move.l  %d0,%a5
        move.l  %d0,%a6
2:      move.l  %a1,%d1
        sub.l   %a0,%d1
        cmp.l   #48,%d1
        bcs.s   3f
        movem.l %d0/%d2-%d7/%a2-%a6,-(%a1)
        bra.s   2b
3:      subq.l  #4,%d1
        bcs.s   4f
        move.l  %d0,-(%a1)
        bra.s   3b
4:      addq.l  #4,%d1
        beq.s   6f
        move.w  %d0,-(%a1)              | the 2 bytes left
        bra.s   6f
5:      cmp.l   %a0,%a1                 | odd dst: byte by byte
        beq.s   6f
        move.b  %d0,-(%a1)
        bra.s   5b
6:      move.l  %a0,%d0
        movem.l (%sp)+,%d2-%d7/%a2-%a6
        rts

| [SECTION] 32-bit multiply and divide
|
| The compiler's calling convention: arguments on the stack, result in d0; d0, d1, a0 and
| a1 may be changed. Division by zero raises the 68000's zero-divide exception (vector 5).

        .globl  __mulsi3
__mulsi3:
        move.w  4(%sp),%d0              | high(a) x low(b)
        mulu.w  10(%sp),%d0
        move.w  6(%sp),%d1              | low(a) x high(b)
        mulu.w  8(%sp),%d1
        add.w   %d1,%d0
        swap    %d0
        clr.w   %d0
        move.w  6(%sp),%d1              | low(a) x low(b)
        mulu.w  10(%sp),%d1
        add.l   %d1,%d0
        rts

| d0 / d1 unsigned: quotient in d0, remainder in d1. Keeps d2 and d3. A divisor that fits
| 16 bits takes two DIVU steps (high word, then remainder and low word); a larger one the
| 32-step shift and subtract.
udivmod:
        tst.l   %d1
        bne.s   1f
        divu.w  %d1,%d0                 | raises the zero-divide exception
1:      movem.l %d2-%d3,-(%sp)
        cmp.l   #0xFFFF,%d1
        bhi.s   5f
        move.l  %d0,%d2
        clr.w   %d2
        swap    %d2                     | high word of the dividend
        divu.w  %d1,%d2                 | remainder:quotient of the high word
        move.w  %d2,%d3
        move.w  %d0,%d2                 | remainder:low word, below divisor x 65536
        divu.w  %d1,%d2
        swap    %d3
        move.w  %d2,%d3                 | quotient
        clr.w   %d2
        swap    %d2                     | remainder
        move.l  %d3,%d0
        move.l  %d2,%d1
        movem.l (%sp)+,%d2-%d3
        rts
5:      moveq   #0,%d2
        moveq   #31,%d3
2:      add.l   %d0,%d0
        addx.l  %d2,%d2
        bcs.s   3f                      | a carry out means the remainder passed the divisor
        cmp.l   %d1,%d2
        bcs.s   4f
3:      sub.l   %d1,%d2
        addq.l  #1,%d0
4:      dbra    %d3,2b
        move.l  %d2,%d1
        movem.l (%sp)+,%d2-%d3
        rts

        .globl  __udivsi3
__udivsi3:
        move.l  4(%sp),%d0
        move.l  8(%sp),%d1
        bra.w   udivmod

        .globl  __umodsi3
__umodsi3:
        move.l  4(%sp),%d0
        move.l  8(%sp),%d1
        bsr.w   udivmod
        move.l  %d1,%d0
        rts

| Signed: the quotient is negative when the signs differ, the remainder takes the sign of
| the dividend (both rounded toward zero).
        .globl  __divsi3
__divsi3:
        move.l  %d2,-(%sp)
        move.l  8(%sp),%d0
        move.l  12(%sp),%d1
        move.l  %d0,%d2
        eor.l   %d1,%d2                 | sign of the quotient
        tst.l   %d0
        bpl.s   1f
        neg.l   %d0
1:      tst.l   %d1
        bpl.s   2f
        neg.l   %d1
2:      bsr.w   udivmod
        tst.l   %d2
        bpl.s   3f
        neg.l   %d0
3:      move.l  (%sp)+,%d2
        rts

        .globl  __modsi3
__modsi3:
        move.l  %d2,-(%sp)
        move.l  8(%sp),%d0
        move.l  12(%sp),%d1
        move.l  %d0,%d2                 | sign of the remainder
        tst.l   %d0
        bpl.s   1f
        neg.l   %d0
1:      tst.l   %d1
        bpl.s   2f
        neg.l   %d1
2:      bsr.w   udivmod
        move.l  %d1,%d0
        tst.l   %d2
        bpl.s   3f
        neg.l   %d0
3:      move.l  (%sp)+,%d2
        rts

| No executable stack (the linker asks every object to say so).
        .section .note.GNU-stack, "", @progbits
