/* Work RAM of the demo cartridge as the HD layer reads it: eight object slots, eight item
 * slots and a few single locations at fixed 68000 addresses, with the cartridge's own
 * fields in the bytes the HD layer does not read.
 *
 * The HD layer names its fields by host offset: a word at host offset H is the 68000 word
 * at 0xFF0000 + H, a host byte at H is the 68000 byte at 0xFF0000 + (H ^ 1). Every field
 * below is checked against the host offset it must answer to (HOST_BYTE / HOST_WORD).
 *
 *   0xFF0000-0xFF0003  loop marker (two words)
 *   0xFF0004-0xFFEEFF  the cartridge's variables (mailbox at 0xFF0100), data and stack
 *   0xFFEF00-0xFFF6FF  object slots: 0 player 1, 1 player 2, 2-7 enemies
 *   0xFFF700-0xFFFB7F  item slots 0-7 (item slot 6 leaves +0x40 to the GO counter)
 *   0xFFFC22...        scroll, timer, shake, difficulty
 */
#ifndef PELLMORA_CARTRIDGE_CART_RAM_H
#define PELLMORA_CARTRIDGE_CART_RAM_H

#include "types.h"

#define HOST_BYTE(h) ((h) ^ 1)
#define HOST_WORD(h) (h)
/* The host's tests compile this header as C++ to hold it against the HD layer's table. */
#if defined(__cplusplus)
#define CART_STATIC_ASSERT static_assert
#else
#define CART_STATIC_ASSERT _Static_assert
#endif
#define CHECK_FIELD(type, field, at) CART_STATIC_ASSERT(offsetof(type, field) == (at), #type "." #field)

/* [SECTION] Object slots */

/* Object kinds (kind word). The HD layer gives some a meaning: 32 a dormant stage-1
 * boss, 8 with anim 11 a stage-event actor; the player slots' 36 and 40 start rumble. */
#define KIND_NONE 0
#define KIND_ACTIVE 2      /* walking, fighting, waiting (players out: anim 0, frame 0) */
#define KIND_EVENT 8       /* a beaten boss, anim 11, eventPhase 2 */
#define KIND_DORMANT 32    /* the stage-1 boss before the players arrive */
#define KIND_GRABBED 36    /* held by an enemy */
#define KIND_DOWN 40       /* knocked down, lying, getting up */

typedef struct ZvObject {
  u16 kind;          /* 0x00 */
  s16 x;             /* 0x02 stage x of the feet */
  u8 xFrac;          /* 0x04 x, 1/256 pixel */
  u8 groundFrac;     /* 0x05 ground, 1/256 pixel */
  s16 y;             /* 0x06 ground minus height */
  s16 vx;            /* 0x08 1/256 pixel per frame */
  s16 vz;            /* 0x0A height speed, 1/256 pixel per frame, up positive */
  u16 type2;         /* 0x0C type x 2 */
  u16 anim2;         /* 0x0E anim x 2 + facing right */
  s16 height;        /* 0x10 above the floor, 1/256 pixel */
  u16 timer;         /* 0x12 frames left in the current state */
  u8 state;          /* 0x14 ACT_* */
  u8 anim;           /* 0x15 */
  u8 animTick;       /* 0x16 frames shown of the current image */
  u8 facing;         /* 0x17 1 = right */
  u16 frame;         /* 0x18 image 1..n, 0 = not drawn */
  u8 invuln;         /* 0x1A frames of invulnerability left */
  u8 combo;          /* 0x1B hits of the current combo */
  u8 comboTimer;     /* 0x1C frames left to continue the combo */
  u8 hitsTaken;      /* 0x1D stagger hits since hitsTimer started */
  u8 hitsTimer;      /* 0x1E */
  u8 heldItem;       /* 0x1F item slot + 1, 0 none */
  s16 edgeA;         /* 0x20 always 0 here */
  u8 grabbedBy;      /* 0x22 slot + 1 */
  u8 grabbing;       /* 0x23 slot + 1 */
  s16 ground;        /* 0x24 feet line */
  u8 escape;         /* 0x26 direction presses while grabbed */
  u8 knees;          /* 0x27 grab hits given */
  u16 cooldown;      /* 0x28 frames until the next attack (enemies) */
  u8 attackDone;     /* 0x2A the current attack has hit */
  u8 attack;         /* 0x2B ATK_* of the current attack */
  u8 pad;            /* 0x2C players: pad index 0 or 1 */
  u8 target;         /* 0x2D enemies: player slot + 1 they go for */
  u16 wait;          /* 0x2E players: respawn or continue frames */
  u8 continueSecs;   /* 0x30 */
  u8 drop;           /* 0x31 item type dropped when beaten, 0 none */
  u8 speed;          /* 0x32 walking speed, 1/64 pixel per frame */
  u8 boss;           /* 0x33 1 for a boss */
  u16 points;        /* 0x34 score when beaten, hundreds */
  u8 dash;           /* 0x36 frames of a running attack left */
  u8 kicked;         /* 0x37 the jump attack has hit */
  u8 hpMax;          /* 0x38 */
  u8 seed;           /* 0x39 per-actor variation */
  u8 _pad3a[0x49 - 0x3A];
  u8 actionState;    /* 0x49 host 0x48: ACTION_* */
  u8 _pad4a[0x5E - 0x4A];
  s16 edgeB;         /* 0x5E always 0 here */
  u8 _pad60[0x6D - 0x60];
  u8 eventPhase;     /* 0x6D host 0x6C */
  u8 _pad6e[0x78 - 0x6E];
  char name[8];      /* 0x78 */
  u8 _pad80;
  u8 hp;             /* 0x81 host 0x80 */
  u8 _pad82;
  u8 lives;          /* 0x83 host 0x82: players remaining lives (255 out); enemies star */
  u8 _pad84[4];
  u16 targetA;       /* 0x88 low 16 bits of the engaged slot's address, 0 none */
  u8 _pad8a[2];
  u16 targetB;       /* 0x8C the one before */
  u8 _pad8e[3];
  u8 barLength;      /* 0x91 host 0x90 */
  u8 _pad92[4];
  u8 score[3];       /* 0x96-0x98 packed BCD, most significant first */
  u8 _pad99[0xA5 - 0x99];
  u8 continues;      /* 0xA5 host 0xA4 */
  u8 _padA6[3];
  u8 hudHp;          /* 0xA9 host 0xA8 */
  u8 _padAA[0x100 - 0xAA];
} ZvObject;

CHECK_FIELD(ZvObject, kind, HOST_WORD(0x00));
CHECK_FIELD(ZvObject, x, HOST_WORD(0x02));
CHECK_FIELD(ZvObject, y, HOST_WORD(0x06));
CHECK_FIELD(ZvObject, type2, HOST_WORD(0x0C));
CHECK_FIELD(ZvObject, anim2, HOST_WORD(0x0E));
CHECK_FIELD(ZvObject, frame, HOST_WORD(0x18));
CHECK_FIELD(ZvObject, edgeA, HOST_WORD(0x20));
CHECK_FIELD(ZvObject, ground, HOST_WORD(0x24));
CHECK_FIELD(ZvObject, actionState, HOST_BYTE(0x48));
CHECK_FIELD(ZvObject, edgeB, HOST_WORD(0x5E));
CHECK_FIELD(ZvObject, eventPhase, HOST_BYTE(0x6C));
CHECK_FIELD(ZvObject, name, HOST_BYTE(0x79)); /* the first character is host byte 0x79 */
CHECK_FIELD(ZvObject, hp, HOST_BYTE(0x80));
CHECK_FIELD(ZvObject, lives, HOST_BYTE(0x82));
CHECK_FIELD(ZvObject, targetA, HOST_BYTE(0x89)); /* the word's high byte is host 0x89 */
CHECK_FIELD(ZvObject, targetB, HOST_BYTE(0x8D));
CHECK_FIELD(ZvObject, barLength, HOST_BYTE(0x90));
CHECK_FIELD(ZvObject, score, HOST_BYTE(0x97)); /* host 0x97, 0x96, 0x99 */
CHECK_FIELD(ZvObject, continues, HOST_BYTE(0xA4));
CHECK_FIELD(ZvObject, hudHp, HOST_BYTE(0xA8));
CART_STATIC_ASSERT(sizeof(ZvObject) == 256, "object slot size");
CART_STATIC_ASSERT(offsetof(ZvObject, score) + 2 == HOST_BYTE(0x99), "score's last byte is host 0x99");

/* actionState values the HD layer tells apart (rumble on change). */
#define ACTION_NONE 0
#define ACTION_HIT 2        /* took a punch or a kick */
#define ACTION_GRABBED 8    /* a player held by an enemy */
#define ACTION_WEAPON_HIT 10
#define ACTION_ATTACK 32    /* throwing a punch, no rumble */
#define ACTION_KNOCKED 130  /* knocked down */

/* [SECTION] Item slots */

#define ITEM_KIND_NONE 0
#define ITEM_KIND_REST 2    /* lying on the floor, or furniture standing */
#define ITEM_KIND_FADING 4  /* knocked away or about to vanish: blinks */
#define ITEM_KIND_HELD 6    /* in an actor's hand */
#define ITEM_KIND_FLYING 8  /* thrown */

#define ITEM_HOLDER_HELD 0x81

typedef struct ZvItem {
  u16 kind;          /* 0x00 */
  s16 x;             /* 0x02 */
  u8 xFrac;          /* 0x04 */
  u8 spot;           /* 0x05 stage placement + 1, 0 none */
  s16 y;             /* 0x06 */
  s16 vx;            /* 0x08 1/256 pixel per frame */
  s16 vz;            /* 0x0A */
  u16 type2;         /* 0x0C */
  u16 anim2;         /* 0x0E */
  s16 height;        /* 0x10 1/256 pixel */
  u16 timer;         /* 0x12 frames left in the current state */
  u8 uses;           /* 0x14 weapon hits left */
  u8 owner;          /* 0x15 slot + 1 of the thrower */
  u8 _pad16;
  s8 blink;          /* 0x17 host 0x16 */
  u16 frame;         /* 0x18 */
  u8 contents;       /* 0x1A item type a bin leaves behind, 0 none */
  u8 wobble;         /* 0x1B furniture: frames shaken before it slides away */
  u8 hitDone;        /* 0x1C a thrown item has hit */
  u8 _pad1d;
  u8 state;          /* 0x1E host 0x1F: 0 shown (12 and 13 would hide it) */
  u8 _pad1f;
  u8 _pad20[4];
  s16 ground;        /* 0x24 */
  u8 _pad26[0x32 - 0x26];
  u8 holder;         /* 0x32 host 0x33: ITEM_HOLDER_HELD while held */
  u8 _pad33[3];
  u16 holderHi;      /* 0x36 low 16 bits of the holder's slot address */
  u8 _pad38[8];
  u8 _reserved40[2]; /* 0x40 the GO counter lives here in item slot 6 */
  u8 _pad42[0x5A - 0x42];
  s16 gripX;         /* 0x5A */
  u8 _pad5c[2];
  s16 gripY;         /* 0x5E */
  u8 _pad60[0x80 - 0x60];
} ZvItem;

CHECK_FIELD(ZvItem, kind, HOST_WORD(0x00));
CHECK_FIELD(ZvItem, x, HOST_WORD(0x02));
CHECK_FIELD(ZvItem, y, HOST_WORD(0x06));
CHECK_FIELD(ZvItem, type2, HOST_WORD(0x0C));
CHECK_FIELD(ZvItem, anim2, HOST_WORD(0x0E));
CHECK_FIELD(ZvItem, blink, HOST_BYTE(0x16));
CHECK_FIELD(ZvItem, frame, HOST_WORD(0x18));
CHECK_FIELD(ZvItem, state, HOST_BYTE(0x1F));
CHECK_FIELD(ZvItem, ground, HOST_WORD(0x24));
CHECK_FIELD(ZvItem, holder, HOST_BYTE(0x33));
CHECK_FIELD(ZvItem, holderHi, HOST_BYTE(0x37));
CHECK_FIELD(ZvItem, _reserved40, 0x40);
CHECK_FIELD(ZvItem, gripX, HOST_WORD(0x5A));
CHECK_FIELD(ZvItem, gripY, HOST_WORD(0x5E));
CART_STATIC_ASSERT(sizeof(ZvItem) == 128, "item slot size");

/* Item types (type2 / 2). */
#define ITEM_KNIFE 30
#define ITEM_PIPE 31
#define ITEM_BIN 38
#define ITEM_TABLE 45
#define ITEM_MONEY 70
#define ITEM_GOLD 72
#define ITEM_APPLE 73
#define ITEM_CHICKEN 74

/* [SECTION] Placement */

#define RAM_LOOP_MARKER 0xFF0000
#define RAM_OBJECTS 0xFFEF00
#define RAM_ITEMS 0xFFF700
#define RAM_GO_BLINK 0xFFFA40
#define RAM_SCROLL_X 0xFFFC22
#define RAM_SCROLL_Y 0xFFFC26
#define RAM_TIMER 0xFFFC3C      /* host 0xFC3D */
#define RAM_TIME_UP 0xFFFC3E    /* host 0xFC3F */
#define RAM_SHAKE 0xFFFC4C      /* host 0xFC4D */
#define RAM_DIFFICULTY 0xFFFD05 /* host 0xFD04 */
#define RAM_STACK_TOP 0xFFEF00

CART_STATIC_ASSERT((RAM_OBJECTS & 0xFFFF) == 0xEF00 && (RAM_ITEMS & 0xFFFF) == 0xF700, "slot bases");
CART_STATIC_ASSERT(RAM_ITEMS + 6 * 128 + 0x40 == RAM_GO_BLINK, "item slot 6 leaves +0x40 to the GO counter");
CART_STATIC_ASSERT(RAM_TIMER == 0xFF0000 + HOST_BYTE(0xFC3D) && RAM_TIME_UP == 0xFF0000 + HOST_BYTE(0xFC3F), "timer");
CART_STATIC_ASSERT(RAM_SHAKE == 0xFF0000 + HOST_BYTE(0xFC4D), "shake");
CART_STATIC_ASSERT(RAM_DIFFICULTY == 0xFF0000 + HOST_BYTE(0xFD04), "difficulty is emulated 0xFFFD05");
CART_STATIC_ASSERT(RAM_SCROLL_X == 0xFF0000 + HOST_WORD(0xFC22) && RAM_SCROLL_Y == 0xFF0000 + HOST_WORD(0xFC26), "scroll");

#define OBJ ((ZvObject*)RAM_OBJECTS)
#define ITEMS ((ZvItem*)RAM_ITEMS)
#define LOOP_MARKER ((volatile u16*)RAM_LOOP_MARKER)
#define GO_BLINK (*(volatile u16*)RAM_GO_BLINK)
#define SCROLL_X (*(s16*)RAM_SCROLL_X)
#define SCROLL_Y (*(s16*)RAM_SCROLL_Y)
#define TIMER (*(u8*)RAM_TIMER)
#define TIME_UP (*(u8*)RAM_TIME_UP)
#define SHAKE (*(u8*)RAM_SHAKE)
#define DIFFICULTY (*(volatile u8*)RAM_DIFFICULTY)

#define OBJ_SLOTS 8
#define ITEM_SLOTS 8
/* Low 16 bits of a slot's address, as targetA, targetB and holderHi hold them. */
#define SLOT_WORD(n) ((u16)(0xEF00 + 256 * (n)))

#endif
