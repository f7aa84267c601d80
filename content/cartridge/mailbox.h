/* Test mailbox of the demo cartridge: what the program reports each frame and the command
 * word that tests write between frames. Shared by the cartridge (C for the 68000) and host
 * code (tools, tests), so it holds nothing but constants.
 *
 * Addresses are the 68000's. In the host's view of work RAM (16-bit words in host order) a
 * word at emulated address A is the little-endian word at host offset A & 0xFFFF, and a
 * byte is the host byte at (A & 0xFFFF) ^ 1.
 *
 * The program fills the report fields once per frame, after reading the pads and before
 * the frame's play. A command is taken at the start of a frame's play, then the command
 * word is cleared and MB_DONE says what happened (the code, or MB_REFUSED | code).
 */
#ifndef PELLMORA_CARTRIDGE_MAILBOX_H
#define PELLMORA_CARTRIDGE_MAILBOX_H

#define MB_BASE 0xFF0100

/* Bytes. */
#define MB_PHASE 0x00      /* MB_PHASE_* */
#define MB_PLAYERS 0x01    /* 1 or 2 (0 before a game) */
#define MB_STAGE 0x02      /* 1-3, 0 before a game */
#define MB_ROUND 0x03      /* loops begun, from 1 */
/* Words. */
#define MB_FRAME 0x04      /* frames run since power-on, wrapping */
#define MB_PHASE_LEFT 0x06 /* frames left in a timed phase; 1 = the phase ends after this frame */
#define MB_FAULT 0x08      /* exception vector number, 0 = none; the program halts on a fault */
#define MB_FAULT_PC 0x0A   /* long: the PC the exception stacked */
/* Bytes: inputs as the 68000 read them this frame. */
#define MB_PAD0 0x0E        /* pad on port 1, bit set = held, bits as emuPadButtonBits */
#define MB_PAD1 0x0F        /* pad on port 2 */
#define MB_DIFFICULTY 0x10  /* byte 0xFFFD05 as read */
#define MB_CONTINUES 0x11   /* slot 0's continues byte as read */
#define MB_TYPE2_LOW 0x12   /* slot 0's type2 low byte as read */
#define MB_DIFFICULTY_USED 0x13 /* the level in effect (a read 0 counts as 4) */
/* Words: the command and its arguments. */
#define MB_COMMAND 0x14
#define MB_ARG0 0x16
#define MB_ARG1 0x18
#define MB_ARG2 0x1A
#define MB_DONE 0x1C       /* last command taken: its code, or MB_REFUSED | code */
/* Bytes. */
#define MB_WAVE 0x1E       /* waves begun on this stage */
#define MB_ENEMIES 0x1F    /* enemy slots (2-7) in use */
#define MB_BYTES 0x20

#define MB_PHASE_BOOT 0
#define MB_PHASE_TITLE 1
#define MB_PHASE_ROUND_START 2
#define MB_PHASE_PLAY 3
#define MB_PHASE_STAGE_CHANGE 4
#define MB_PHASE_LOOP_END 5
#define MB_PHASE_GAME_OVER 6

/* Commands (MB_COMMAND), taken only while a game runs (phases 3-5) unless noted. */
#define MB_CMD_NONE 0
#define MB_CMD_STAGE 1  /* ARG0 stage 1-3: that stage begins at once, as after a stage change */
#define MB_CMD_BOSS 2   /* the players move to the current stage's boss, which wakes (phase 3) */
#define MB_CMD_SPAWN 3  /* ARG0 type 4, 5, 9 (or 6, 7, 8), ARG1 stage x, ARG2 MB_SPAWN_* bits (phase 3) */
#define MB_CMD_TIMER 4  /* ARG0 timer, packed BCD 0x00-0x99 */
#define MB_CMD_LIVES 5  /* ARG0 player 0-1, ARG1 lives 0-9 or 255 */
#define MB_CMD_HP 6     /* ARG0 slot 0-7 in use, ARG1 hp 1-255 */
#define MB_CMD_LOOP 7   /* writes the loop marker this frame and begins the next round */
#define MB_CMD_SCROLL 8 /* ARG0 view position 0 .. the stage end: scrollX = -ARG0 (phase 3) */
#define MB_REFUSED 0x8000

#define MB_SPAWN_STAR 1    /* the enemy has a star (lives byte 1) */
#define MB_SPAWN_NAMED 2   /* a name starting 'G', 'D' or 'Y' (types 4, 5, 9) */

/* The view's position at each stage's end (scrollX is minus it there). */
#define CART_STAGE1_END 2720
#define CART_STAGE2_END 1600
#define CART_STAGE3_END 800

#endif
