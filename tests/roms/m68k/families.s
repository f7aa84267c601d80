| Self-checking program over every 68000 instruction family (73 checks). Each CHECK
| compares a result with a hand-computed value; a mismatch writes 0xBAD00000 + the check
| number to the mailbox and stops. At the end the mailbox receives the checksum in D7
| (every checked value folded in), then the number of checks passed, and the processor
| stops.
|
| RAM is the first 64 KB; the mailbox is the logging device at 0xA00000.

        .equ    MAILBOX, 0xA00000
        .equ    DATA,    0x6000
        .equ    USTACK,  0x7000

        .text
        .org    0
        .long   0x8000                  | supervisor stack
        .long   start
        .long   fail_vec, fail_vec      | bus error, address error
        .long   illegal_op              | 4
        .long   zero_divide             | 5
        .long   chk_trap                | 6
        .long   trapv_trap              | 7
        .long   privilege               | 8
        .long   fail_vec                | 9
        .long   line_a, line_f          | 10, 11
        .rept   20
        .long   fail_vec
        .endr
        .long   trap0, trap1            | 32, 33
        .rept   14
        .long   fail_vec
        .endr

        .org    0x200
| A4 counts the checks; D7 folds each checked value in. Nothing here touches X, so the
| checks of X see the instruction under test.
        .macro  CHECK reg, value
        addq.w  #1,%a4
        move.l  \reg,%d5
        cmp.l   #\value,%d5
        bne     fail
        eor.l   %d5,%d7
        rol.l   #5,%d7
        .endm

| Checks Z alone (0xFF when set): the bit operations change no other flag.
        .macro  CHECKZ value
        seq     %d5
        and.l   #0xFF,%d5
        CHECK   %d5,\value
        .endm

| Checks the low five bits of SR against value (X N Z V C).
        .macro  CHECKCCR value
        move.w  %sr,%d5
        and.l   #0x1F,%d5
        CHECK   %d5,\value
        .endm

fail:   move.l  #0xBAD00000,%d0
        move.w  %a4,%d0
        move.l  %d0,(MAILBOX).l
        stop    #0x2700
fail_vec:
        move.l  #0xBADEEEEE,(MAILBOX).l
        stop    #0x2700

| Exception handlers: each records its vector in D4 and returns past the instruction.
illegal_op:
        moveq   #4,%d4
        addq.l  #2,2(%sp)
        rte
line_a: moveq   #10,%d4
        addq.l  #2,2(%sp)
        rte
line_f: moveq   #11,%d4
        addq.l  #2,2(%sp)
        rte
privilege:                              | only MOVE #imm,SR (4 bytes) gets here
        moveq   #8,%d4
        addq.l  #4,2(%sp)
        rte
zero_divide:
        moveq   #5,%d4
        rte
chk_trap:
        moveq   #6,%d4
        rte
trapv_trap:
        moveq   #7,%d4
        rte
trap0:  moveq   #32,%d4
        rte
| The end, reached from user mode: report and stop in supervisor mode.
trap1:  move.l  %d7,(MAILBOX).l
        move.l  %a4,(MAILBOX+4).l
        stop    #0x2700

start:  suba.l  %a4,%a4
        moveq   #0,%d7
        lea     DATA,%a5

| [SECTION] MOVE, MOVEA, MOVEQ
        moveq   #-3,%d0
        CHECK   %d0,0xFFFFFFFD
        move.w  #0x8001,%d1
        move.l  #0x12340000,%d0
        move.w  %d1,%d0
        CHECK   %d0,0x12348001
        movea.w %d1,%a0
        CHECK   %a0,0xFFFF8001
        move.l  #0x11223344,(%a5)
        move.b  1(%a5),%d0
        CHECK   %d0,0x12348022

| [SECTION] Add and subtract
        move.l  #0x7FFFFFFF,%d0
        addq.l  #1,%d0
        CHECKCCR 0x0A                   | N V
        move.l  #0xFFFFFFFF,%d0
        moveq   #1,%d1
        add.l   %d1,%d0                 | 0, X C Z
        moveq   #0,%d2
        moveq   #0,%d3
        addx.l  %d3,%d2                 | 0 + 0 + X = 1
        CHECK   %d2,1
        move.w  #100,%d0
        subi.w  #101,%d0
        CHECK   %d0,0x0000FFFF
        lea     0x1000,%a1
        suba.w  #0x10,%a1
        CHECK   %a1,0x0FF0
        moveq   #5,%d0
        neg.l   %d0
        CHECK   %d0,0xFFFFFFFB

| [SECTION] Compare
        moveq   #5,%d0
        cmpi.l  #6,%d0
        CHECKCCR 0x19                   | X kept from NEG, N, C
        lea     DATA,%a0
        lea     DATA,%a1
        cmpm.l  (%a0)+,(%a1)+
        CHECKCCR 0x14                   | X, Z
        CHECK   %a0,DATA+4

        lea     0x100,%a1
        adda.l  #0x10,%a1
        cmpa.l  #0x110,%a1
        CHECKZ  0xFF
        andi.b  #0,%ccr
        ori.b   #0x11,%ccr
        eori.b  #0x01,%ccr
        CHECKCCR 0x10                   | X alone
        moveq   #0,%d0
        negx.l  %d0                     | 0 - 0 - X
        CHECK   %d0,0xFFFFFFFF
        moveq   #5,%d0
        moveq   #2,%d1
        subx.l  %d1,%d0                 | 5 - 2 - X (set by NEGX)
        CHECK   %d0,2

| [SECTION] Program flow
        moveq   #3,%d0
        moveq   #0,%d1
1:      addq.w  #1,%d1
        dbf     %d0,1b
        CHECK   %d1,4
        moveq   #0,%d0
        cmpi.w  #0,%d0
        seq     %d0
        CHECK   %d0,0xFF
        bsr     sub1
        CHECK   %d2,0x5AB
        lea     sub1,%a0
        jsr     (%a0)
        CHECK   %d2,0x5AB
        bra.s   2f
        moveq   #0,%d2
2:      CHECK   %d2,0x5AB
        lea     3f,%a0
        jmp     (%a0)
        moveq   #0,%d2
3:      CHECK   %d2,0x5AB
        pea     4f
        move.w  #0x001F,-(%sp)
        rtr
        moveq   #0,%d2
4:      CHECKCCR 0x1F
        CHECK   %d2,0x5AB

| [SECTION] Multiply and divide
        move.w  #300,%d0
        mulu.w  #200,%d0
        CHECK   %d0,60000
        move.w  #-3,%d0
        muls.w  #7,%d0
        CHECK   %d0,0xFFFFFFEB
        move.l  #100003,%d0
        divu.w  #10,%d0
        CHECK   %d0,0x00032710          | remainder 3, quotient 10000
        move.l  #-7,%d0
        divs.w  #2,%d0
        CHECK   %d0,0xFFFFFFFD          | remainder -1, quotient -3
        moveq   #0,%d4
        moveq   #1,%d0
        divu.w  #0,%d0
        CHECK   %d4,5

| [SECTION] Logic
        move.l  #0xF0F0F0F0,%d0
        andi.l  #0x0FF00FF0,%d0
        CHECK   %d0,0x00F000F0
        ori.b   #0x0F,%d0
        CHECK   %d0,0x00F000FF
        move.l  #0xFFFF0000,%d1
        eor.l   %d1,%d0
        CHECK   %d0,0xFF0F00FF
        not.w   %d0
        CHECK   %d0,0xFF0FFF00
        move.w  #0x00FF,(%a5)
        and.w   #0x0F0F,(%a5)
        move.w  (%a5),%d0
        CHECK   %d0,0xFF0F000F

| [SECTION] Bit operations
        moveq   #0,%d0
        moveq   #33,%d1
        bset    %d1,%d0
        CHECK   %d0,2
        bchg    #1,%d0
        CHECKZ  0                       | the bit was 1
        CHECK   %d0,0
        move.b  #0x80,(%a5)
        btst    #15,(%a5)                | bit 7 of the byte
        CHECKZ  0
        btst    #6,(%a5)
        CHECKZ  0xFF
        bclr    #7,(%a5)
        move.b  (%a5),%d0
        CHECK   %d0,0

| [SECTION] Shifts and rotates
        move.l  #0x80000001,%d0
        moveq   #32,%d1
        lsl.l   %d1,%d0
        CHECKCCR 0x15                   | X Z C
        move.w  #0x8000,%d0
        asr.w   #3,%d0
        CHECK   %d0,0xF000
        move.b  #0x40,%d0
        asl.b   #1,%d0
        CHECKCCR 0x0A
        move.l  #0x12345678,%d0
        rol.l   #8,%d0
        CHECK   %d0,0x34567812
        ror.w   #4,%d0
        CHECK   %d0,0x34562781
        andi.b  #0xEF,%ccr              | X clear
        moveq   #1,%d0
        roxr.l  #1,%d0
        CHECKCCR 0x15                   | X Z C
        roxr.l  #1,%d0
        CHECK   %d0,0x80000000
        move.w  #0xC000,(%a5)
        lsl.w   (%a5)
        move.w  (%a5),%d0
        CHECK   %d0,0x80000000 + 0x8000

| [SECTION] Decimal
        andi.b  #0xEF,%ccr
        move.b  #0x45,%d0
        move.b  #0x38,%d1
        abcd    %d1,%d0
        CHECK   %d0,0x80008083
        move.l  #0x10,%d0
        moveq   #0,%d1
        andi.b  #0xEF,%ccr
        sbcd    %d1,%d0
        CHECK   %d0,0x10
        andi.b  #0xEF,%ccr
        nbcd    %d0
        CHECK   %d0,0x90

| [SECTION] MOVEM and MOVEP
        moveq   #1,%d0
        moveq   #2,%d1
        moveq   #3,%d2
        movem.l %d0-%d2,-(%sp)
        moveq   #0,%d0
        moveq   #0,%d1
        moveq   #0,%d2
        movem.l (%sp)+,%d0-%d2
        add.l   %d1,%d0
        add.l   %d2,%d0
        CHECK   %d0,6
        move.l  #0x11223344,%d0
        movep.l %d0,0(%a5)
        movep.w 4(%a5),%d1
        CHECK   %d1,0x3344
        move.b  2(%a5),%d1
        CHECK   %d1,0x3322

| [SECTION] Address and register operations
        lea     4(%a5),%a0
        pea     (%a0)
        move.l  (%sp)+,%d0
        CHECK   %d0,DATA+4
        moveq   #1,%d0
        moveq   #2,%d1
        exg     %d0,%d1
        CHECK   %d0,2
        move.l  #0x0000FFFF,%d0
        swap    %d0
        CHECK   %d0,0xFFFF0000
        move.w  #0x0080,%d0
        ext.w   %d0
        CHECK   %d0,0xFFFFFF80
        ext.l   %d0
        CHECK   %d0,0xFFFFFF80
        move.l  %sp,%d3
        link    %a6,#-8
        unlk    %a6
        CHECK   %sp,0x7FFE + 2

| [SECTION] CLR, TST, TAS
        move.l  #-1,(%a5)
        clr.w   (%a5)
        move.l  (%a5),%d0
        CHECK   %d0,0x0000FFFF
        tst.l   %d0
        CHECKCCR 0x00                   | X cleared by the ADDs after MOVEM
        moveq   #0,%d0
        tas     %d0
        CHECK   %d0,0x80

| [SECTION] System control
        moveq   #0,%d4
        trap    #0
        CHECK   %d4,32
        moveq   #0,%d4
        .word   0x4AFC                  | ILLEGAL
        CHECK   %d4,4
        moveq   #0,%d4
        .word   0xA123
        CHECK   %d4,10
        moveq   #0,%d4
        .word   0xF123
        CHECK   %d4,11
        moveq   #0,%d4
        moveq   #5,%d0
        chk.w   #3,%d0
        CHECK   %d4,6
        moveq   #0,%d4
        move.w  #0x7FFF,%d0
        addq.w  #1,%d0
        trapv
        CHECK   %d4,7
        lea     USTACK,%a0
        move.l  %a0,%usp
        move.l  %usp,%a1
        CHECK   %a1,USTACK
        move    #0x0000,%sr             | user mode
        moveq   #0,%d4
        move    #0x2700,%sr             | privileged: traps
        CHECK   %d4,8
        move.l  %sp,%d0
        CHECK   %d0,USTACK
        moveq   #0,%d4
        trap    #0                      | from user mode, back to it
        CHECK   %d4,32
        nop
        trap    #1                      | done

sub1:   move.w  #0x5AB,%d2
        rts
