| Scenario program for the 68000 core tests: vectors, exception handlers that record
| what they saw, and entry points at fixed addresses that the tests jump to.
|
| Every handler writes its vector number to LAST_VEC and counts in COUNT. RAM is the
| first megabyte; the logging device lives at 0xA00000, the lock-up area at 0xB00000.

        .equ    LAST_VEC, 0x2000
        .equ    COUNT,    0x2002
        .equ    DOUBLE,   0x2004        | non-zero: the address-error handler faults again
        .equ    DEVICE,   0xA00000
        .equ    LOCKUP,   0xB00000

        .text
        .org    0
        .long   0x000F0000              | 0: supervisor stack
        .long   reset_entry             | 1
        .long   unexpected              | 2 bus error
        .long   address_error           | 3
        .long   illegal_op              | 4
        .long   zero_divide             | 5
        .long   chk_trap                | 6
        .long   trapv_trap              | 7
        .long   privilege               | 8
        .long   unexpected              | 9 trace
        .long   line_a                  | 10
        .long   line_f                  | 11
        .long   unexpected, unexpected, unexpected     | 12-14
        .long   uninitialised           | 15
        .long   unexpected, unexpected, unexpected, unexpected     | 16-19
        .long   unexpected, unexpected, unexpected, unexpected     | 20-23
        .long   unexpected              | 24 spurious
        .long   level1, level2, level3, level4, level5, level6, 0  | 25-31 (level 7 left 0)
        .long   trap0, trap1, trap2, trap3, trap4, trap5, trap6, trap7         | 32-39
        .long   trap8, trap9, trap10, trap11, trap12, trap13, trap14, trap15   | 40-47

        .org    0x100
| Record vector N and return to the instruction after the exception.
        .macro  RECORD n
        move.w  #\n,(LAST_VEC).l
        addq.w  #1,(COUNT).l
        .endm

unexpected:     RECORD 0x99
                stop    #0x2700
zero_divide:    RECORD 5
                rte
chk_trap:       RECORD 6
                rte
trapv_trap:     RECORD 7
                rte
uninitialised:  RECORD 15
                rte
level1:         RECORD 25
                rte
level2:         RECORD 26
                rte
level3:         RECORD 27
                rte
level4:         RECORD 28
                rte
level5:         RECORD 29
                rte
level6:         RECORD 30
                rte
| The opcode traps push the opcode's own address: step over the one-word opcode.
illegal_op:     RECORD 4
                addq.l  #2,2(%sp)
                rte
privilege:      RECORD 8
                addq.l  #2,2(%sp)
                rte
line_a:         RECORD 10
                addq.l  #2,2(%sp)
                rte
line_f:         RECORD 11
                addq.l  #2,2(%sp)
                rte
| The 14-byte frame is left on the stack for the test to read; DOUBLE makes the handler
| fault again before any RTE.
address_error:  RECORD 3
                cmpi.w  #0,(DOUBLE).l
                beq.s   1f
                move.w  (0x1001).l,%d0
1:              stop    #0x2700
trap0:          RECORD 32
                rte
trap1:          RECORD 33
                rte
trap2:          RECORD 34
                rte
trap3:          RECORD 35
                rte
trap4:          RECORD 36
                rte
trap5:          RECORD 37
                rte
trap6:          RECORD 38
                rte
trap7:          RECORD 39
                rte
trap8:          RECORD 40
                rte
trap9:          RECORD 41
                rte
trap10:         RECORD 42
                rte
trap11:         RECORD 43
                rte
trap12:         RECORD 44
                rte
trap13:         RECORD 45
                rte
trap14:         RECORD 46
                rte
trap15:         RECORD 47
                rte

        .org    0x400
reset_entry:    moveq   #1,%d0
1:              bra.s   1b

| Drops to user mode, then tries a privileged instruction.
        .org    0x500
user_privilege: andi.w  #0xDFFF,%sr
                reset
                moveq   #5,%d1
1:              bra.s   1b

        .org    0x600
trap_entry:     trap    #3
                moveq   #7,%d2
1:              bra.s   1b

        .org    0x700
opcode_traps:   .word   0xA123
                .word   0xF456
                illegal
                moveq   #8,%d2
1:              bra.s   1b

| A1 is set odd by the test.
        .org    0x800
odd_write:      move.w  %d0,(%a1)
                moveq   #1,%d2
1:              bra.s   1b

        .org    0x900
stop_entry:     stop    #0x2000
                moveq   #9,%d3
1:              bra.s   1b

        .org    0xA00
count_loop:     moveq   #0,%d0
1:              addq.l  #1,%d0
                bra.s   1b

| The device's write handler calls m68kSetIrqDelayed.
        .org    0xB00
delayed_word:   move.w  %d0,(DEVICE).l
                moveq   #1,%d5
                moveq   #2,%d6
1:              bra.s   1b

        .org    0xB40
delayed_long:   move.l  %d0,(DEVICE).l
                moveq   #1,%d5
                moveq   #2,%d6
1:              bra.s   1b

| The extra instruction run by the delayed interrupt faults (A1 odd).
        .org    0xB80
delayed_fault:  move.w  %d0,(DEVICE).l
                move.w  %d0,(%a1)
                moveq   #1,%d5
1:              bra.s   1b

        .org    0xC00
lockup_entry:   move.w  (LOCKUP).l,%d0
                moveq   #1,%d7
1:              bra.s   1b

        .org    0xD00
sr_write:       move.w  #0x2700,%sr
                moveq   #1,%d4
                move.w  #0x2000,%sr
                moveq   #2,%d4
1:              bra.s   1b

| One instruction each, stepped by the access-order tests (registers set by the test).
        .org    0xE00
access_order:   move.l  %d0,-(%a0)
                add.l   %d0,(%a1)
                st      (%a2)
                move.w  %sr,(%a3)
                move.l  (%a4),%d1
                move.l  %d0,(%a5)
                add.l   %d0,-(%a6)
1:              bra.s   1b
