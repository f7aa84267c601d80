/* The cartridge's own picture: coloured boxes for actors and items, a striped background
 * per stage, a HUD and text lines. The HD layer redraws the scene from RAM; this picture
 * is for looking at the console's output (emurun --png).
 *
 * Video memory: tiles from 0 (tile 16c..16c+15 are solid colour c, font from 256), plane A
 * (HUD and text) at 0xC000, plane B (background, written once; each stage brings its own
 * colours) at 0xE000, sprites at 0xF800, horizontal scroll at 0xFC00. Each frame the
 * program builds the sprite list, the scroll values and the three HUD rows in RAM;
 * videoVblank sends them right after the next interrupt. Writes during a frame stay small
 * (a palette, a few text rows), so every frame's work ends well before the next one.
 */
#include "font.h"
#include "game.h"
#include "hw.h"

#define PLANE_A 0xC000
#define PLANE_B 0xE000
#define SPRITES 0xF800
#define HSCROLL 0xFC00
#define TILE_FONT 256
#define TILE_SOLID(c) ((u16)((c) * 16))
#define ENTRY(tile, pal, prio) ((u16)((tile) | ((pal) << 13) | ((prio) << 15)))

#define MAX_SPRITES 64
#define HUD_ROWS 3
#define HUD_COLS 40

static u16 spriteList[MAX_SPRITES * 4];
static u8 spriteCount;
static u16 hud[HUD_ROWS][HUD_COLS];
static s16 planeBScroll;

/* [SECTION] Colours */

/* 0x0BGR, three bits per component. */
static const u16 actorColours[16] = {0x000, 0xE62, 0x2C2, 0x68C, 0x22C, 0x06E, 0xA2A, 0x228,
                                     0xAA0, 0x444, 0xEEE, 0x0CE, 0xCCE, 0x222, 0x666, 0x111};
static const u16 hudColours[16] = {0x000, 0x000, 0x0EE, 0x224, 0x22E, 0xE84, 0x8EE, 0xCCC,
                                   0x000, 0x000, 0x000, 0x000, 0x000, 0x000, 0x000, 0xEEE};
static const u16 itemColours[16] = {0x000, 0xCCC, 0x888, 0x22E, 0x46A, 0x0E8, 0x0CE, 0x864,
                                    0x248, 0x444, 0x000, 0x000, 0x000, 0x000, 0x000, 0x000};
/* Background by stage (0 = title): back, wall, pillar, window, floor, floor line. */
static const u16 stageColours[4][6] = {
    {0x200, 0x600, 0x820, 0xE80, 0x402, 0x804},
    {0x000, 0x422, 0x644, 0x2AE, 0x444, 0x666},
    {0x000, 0x024, 0x046, 0x4CE, 0x228, 0x24A},
    {0x000, 0x402, 0x624, 0x8AA, 0x222, 0x444},
};

static void setColours(u8 palette, const u16* colours, u8 count) {
  VDP_CTRL_L = VDP_CRAM_WRITE(palette * 32);
  for (u8 i = 0; i < count; ++i) VDP_DATA = colours[i];
}

/* [SECTION] Set-up */

static void backgroundPlane(void);

/* Long-word writes to the data port: the chip takes them as two words, at half the
 * 68000's cost per word. */
#define VDP_DATA_L (*(volatile u32*)0xC00000)

static void vramFill(u16 addr, u16 words, u16 value) {
  const u32 two = (u32)value << 16 | value;
  VDP_CTRL_L = VDP_VRAM_WRITE(addr);
  for (u16 i = words / 2; i; --i) VDP_DATA_L = two;
  if (words & 1) VDP_DATA = value;
}

void videoInit(void) {
  static const u8 regs[] = {
      0x04, /* 0: no line interrupt */
      0x34, /* 1: display off while setting up, vertical interrupt, DMA, mode 5 */
      PLANE_A >> 10, 0x2C, PLANE_B >> 13, SPRITES >> 9, 0x00,
      0x00, /* 7: background colour 0 */
      0x00, 0x00, 0xFF,
      0x00, /* 11: whole-screen scroll */
      0x81, /* 12: 320 pixels wide */
      HSCROLL >> 10, 0x00,
      0x02, /* 15: auto-increment 2 */
      0x01, /* 16: planes 64 x 32 cells */
      0x00, 0x00 /* 17, 18: no window */
  };
  for (u8 r = 0; r < sizeof regs; ++r) VDP_CTRL = (u16)(0x8000 | (r << 8) | regs[r]);
  vramFill(0, 0x8000, 0);
  VDP_CTRL_L = VDP_VSRAM_WRITE(0);
  VDP_DATA = 0;
  VDP_DATA = 0;

  /* Solid tiles: 16 of each colour, so a sprite of up to 4 x 4 cells is one colour. */
  VDP_CTRL_L = VDP_VRAM_WRITE(TILE_SOLID(1) * 32);
  for (u16 c = 1; c < 16; ++c)
    for (u16 i = 0; i < 16 * 8; ++i) {
      const u16 w = (u16)(c * 0x1111);
      VDP_DATA = w;
      VDP_DATA = w;
    }
  static const u8 font[FONT_COUNT][8] = FONT_ROWS_INIT;
  VDP_CTRL_L = VDP_VRAM_WRITE(TILE_FONT * 32);
  for (u16 gl = 0; gl < FONT_COUNT; ++gl)
    for (u8 r = 0; r < 8; ++r) {
      u32 row = 0;
      for (u8 b = 0; b < 8; ++b)
        if (font[gl][r] & (0x80 >> b)) row |= 0xFul << (28 - 4 * b);
      VDP_DATA = (u16)(row >> 16);
      VDP_DATA = (u16)row;
    }

  backgroundPlane();
  setColours(1, actorColours, 16);
  setColours(2, hudColours, 16);
  setColours(3, itemColours, 16);
  spriteCount = 0;
  VDP_CTRL = 0x8174; /* display on */
}

/* [SECTION] Backgrounds and text */

static void sendRow(const u16* line) {
  const u32* two = (const u32*)line;
  for (u8 i = 0; i < 32; i += 4) {
    VDP_DATA_L = two[i];
    VDP_DATA_L = two[i + 1];
    VDP_DATA_L = two[i + 2];
    VDP_DATA_L = two[i + 3];
  }
}

/* Plane B, the same for every stage and the title (only the colours change): rows 0-15
 * wall with a pillar every 8 cells and windows in rows 5-9, rows 16-31 floor with a line
 * every 4 rows. Written once at start-up. */
static void backgroundPlane(void) {
  static u16 wall[64], window[64], floorLine[64], floorPlain[64];
  for (u8 col = 0; col < 64; ++col) {
    const u8 inBay = (col & 7) >= 3 && (col & 7) <= 5;
    wall[col] = ENTRY(TILE_SOLID((col & 7) == 0 ? 2 : 1), 0, 0);
    window[col] = ENTRY(TILE_SOLID((col & 7) == 0 ? 2 : (inBay ? 3 : 1)), 0, 0);
    floorLine[col] = ENTRY(TILE_SOLID(5), 0, 0);
    floorPlain[col] = ENTRY(TILE_SOLID(4), 0, 0);
  }
  VDP_CTRL_L = VDP_VRAM_WRITE(PLANE_B);
  for (u8 row = 0; row < 32; ++row) {
    if (row < 16) sendRow(row >= 5 && row <= 9 ? window : wall);
    else sendRow(row == 16 || (row & 3) == 0 ? floorLine : floorPlain);
  }
}

void videoStageBackground(u8 stage) { setColours(0, stageColours[stage & 3], 6); }

void videoTitleBackground(void) {
  setColours(0, stageColours[0], 6);
  planeBScroll = 0;
}

/* Text rows written since the last clear, one bit per plane-A row. */
static u32 textRows;

void videoText(u8 col, u8 row, const char* text) {
  if (row >= 32) return;
  textRows |= 1ul << row;
  VDP_CTRL_L = VDP_VRAM_WRITE(PLANE_A + (row * 64 + col) * 2);
  for (; *text && col < 40; ++text, ++col) {
    const u8 ch = (u8)*text;
    const u16 glyph = (ch >= FONT_FIRST && ch < FONT_FIRST + FONT_COUNT) ? (u16)(ch - FONT_FIRST) : 0;
    VDP_DATA = ENTRY(TILE_FONT + glyph, 2, 1);
  }
}

/* The 40 visible cells (plane A never scrolls) of the rows text went to. */
void videoClearText(void) {
  for (u8 row = HUD_ROWS; row < 32; ++row)
    if (textRows & (1ul << row)) vramFill((u16)(PLANE_A + row * 64 * 2), 40, 0);
  textRows = 0;
}

/* [SECTION] Sprites */

static void spritePush(s16 sx, s16 sy, u8 w, u8 h, u8 colour, u8 palette) {
  if (spriteCount >= MAX_SPRITES) return;
  if (sx <= -32 || sx >= 320 || sy <= -32 || sy >= 224) return;
  u16* s = &spriteList[spriteCount * 4];
  s[0] = (u16)((sy + 128) & 0x3FF);
  s[1] = (u16)((((w - 1) << 2 | (h - 1)) << 8) | (spriteCount + 1));
  s[2] = ENTRY(TILE_SOLID(colour), palette, 0);
  s[3] = (u16)((sx + 128) & 0x1FF);
  ++spriteCount;
}

/* A box of w x h cells whose bottom centre is at stage (x, y). */
static void boxAt(s16 x, s16 y, u8 w, u8 h, u8 colour, u8 palette) {
  spritePush((s16)(x + SCROLL_X - w * 4), (s16)(y - SCROLL_Y - h * 8), w, h, colour, palette);
}

static u8 actorColour(const ZvObject* o, u8 slot) {
  switch (o->type2 >> 1) {
    case 1: return slot == 0 ? 1 : 2;
    case 4: return 4;
    case 5: return 5;
    case 9: return 6;
    case 6: return 7;
    case 8: return 8;
    case 7: return 9;
    default: return 13;
  }
}

static void drawActor(u8 slot) {
  const ZvObject* o = &OBJ[slot];
  if (o->kind == KIND_NONE || o->frame == 0) return;
  if (o->invuln && (g.frame & 2) && o->state != ACT_DOWN) return;
  if (o->state == ACT_DYING && (o->timer & 4)) return;
  const u8 colour = actorColour(o, slot);
  const u8 head = o->lives && slot >= 2 ? 11 : 3;
  const u8 w = o->boss ? 3 : 2;
  const s8 side = o->facing ? 1 : -1;
  const u8 lying = (o->state == ACT_DOWN && o->timer > 0 && o->height == 0) || o->state == ACT_DYING ||
                   o->state == ACT_EVENT;
  if (lying) {
    boxAt(o->x, o->y, (u8)(w + 2), 2, colour, 1);
    boxAt((s16)(o->x - side * (w * 4 + 10)), o->y, 2, 2, head, 1);
    return;
  }
  const u8 bodyH = (o->state == ACT_GETUP || o->state == ACT_PICKUP) ? 3 : 4;
  boxAt(o->x, o->y, w, bodyH, colour, 1);
  boxAt(o->x, (s16)(o->y - bodyH * 8), w, 2, o->state == ACT_HURT ? 12 : head, 1);
  if ((o->state == ACT_ATTACK || o->state == ACT_WINDUP) && o->anim != ANIM_THROW)
    boxAt((s16)(o->x + side * (w * 4 + 6)), (s16)(o->y - 22), 1, 1, o->state == ACT_WINDUP ? 13 : 10, 1);
  if (o->state == ACT_JUMP && o->anim == ANIM_JUMPKICK) boxAt((s16)(o->x + side * 14), (s16)(o->y - 4), 2, 1, 10, 1);
}

static void drawItem(u8 m) {
  const ZvItem* it = &ITEMS[m];
  if (it->kind == ITEM_KIND_NONE) return;
  if (it->kind == ITEM_KIND_FADING && (it->blink & 2)) return;
  u8 w = 1, h = 1, c = 1;
  switch (it->type2 >> 1) {
    case ITEM_KNIFE: w = 2; c = 1; break;
    case ITEM_PIPE: w = 3; c = 2; break;
    case ITEM_APPLE: c = 3; break;
    case ITEM_CHICKEN: w = 2; c = 4; break;
    case ITEM_MONEY: w = 2; c = 5; break;
    case ITEM_GOLD: c = 6; break;
    case ITEM_BIN: w = 2; h = 3; c = 7; break;
    case ITEM_TABLE: w = 4; h = 2; c = 8; break;
    default: break;
  }
  boxAt(it->x, it->y, w, h, c, 3);
}

static void drawShadow(s16 x, s16 ground, u8 w) { boxAt(x, (s16)(ground + 3), w, 1, 15, 1); }

void videoBeginFrame(void) { spriteCount = 0; }

void videoDrawScene(void) {
  if (g.phase == MB_PHASE_TITLE || g.phase == MB_PHASE_BOOT) return;
  /* Front to back: larger feet lines first (the first sprite is drawn on top). */
  u8 order[OBJ_SLOTS + ITEM_SLOTS];
  s16 key[OBJ_SLOTS + ITEM_SLOTS];
  u8 n = 0;
  for (u8 i = 0; i < OBJ_SLOTS + ITEM_SLOTS; ++i) {
    const s16 k = i < OBJ_SLOTS ? OBJ[i].ground : ITEMS[i - OBJ_SLOTS].ground;
    if (i < OBJ_SLOTS ? OBJ[i].kind == KIND_NONE : ITEMS[i - OBJ_SLOTS].kind == ITEM_KIND_NONE) continue;
    u8 j = n++;
    while (j > 0 && key[j - 1] < k) {
      key[j] = key[j - 1];
      order[j] = order[j - 1];
      --j;
    }
    key[j] = k;
    order[j] = i;
  }
  for (u8 i = 0; i < n; ++i) {
    if (order[i] < OBJ_SLOTS) drawActor(order[i]);
    else drawItem((u8)(order[i] - OBJ_SLOTS));
  }
  for (u8 i = 0; i < OBJ_SLOTS; ++i) {
    const ZvObject* o = &OBJ[i];
    if (o->kind != KIND_NONE && o->frame != 0 && o->state != ACT_DYING) drawShadow(o->x, o->ground, o->boss ? 3 : 2);
  }
  /* Plane B: the wall meets the floor a little above the floor band's top. */
  const s16 top = stageBandTop((s16)(g.camX + 160));
  planeBScroll = (s16)(128 - (top - SCROLL_Y - 24));
}

/* [SECTION] HUD */

static void hudDigits(u8 row, u8 col, const u8* bcd, u8 bytes) {
  for (u8 i = 0; i < bytes; ++i) {
    hud[row][col + 2 * i] = ENTRY(TILE_FONT + '0' - FONT_FIRST + (bcd[i] >> 4), 2, 1);
    hud[row][col + 2 * i + 1] = ENTRY(TILE_FONT + '0' - FONT_FIRST + (bcd[i] & 15), 2, 1);
  }
}

static void hudText(u8 row, u8 col, const char* t) {
  for (; *t && col < HUD_COLS; ++t, ++col) hud[row][col] = ENTRY(TILE_FONT + (u8)*t - FONT_FIRST, 2, 1);
}

static void hudBar(u8 row, u8 col, u8 cells, u8 filled, u8 colour) {
  for (u8 i = 0; i < cells; ++i) hud[row][col + i] = ENTRY(TILE_SOLID(i < filled ? colour : 3), 2, 1);
}

static void hudPlayer(u8 p, u8 col) {
  const ZvObject* o = &OBJ[p];
  if (p >= g.players) return;
  hudText(0, col, p == 0 ? "1P" : "2P");
  hudDigits(0, (u8)(col + 3), o->score, 3);
  if (o->lives == 255) {
    hudText(1, col, "OUT");
    return;
  }
  hud[0][col + 10] = ENTRY(TILE_FONT + '*' - FONT_FIRST, 2, 1);
  hud[0][col + 11] = ENTRY(TILE_FONT + '0' - FONT_FIRST + (o->lives > 9 ? 9 : o->lives), 2, 1);
  if (o->state == ACT_WAIT && o->continueSecs) {
    hudText(1, col, "CONTINUE");
    hud[1][col + 9] = ENTRY(TILE_FONT + '0' - FONT_FIRST + o->continueSecs - 1, 2, 1);
    return;
  }
  hudBar(1, col, 13, (u8)((o->hudHp + 7) / 8), 2);
}

void videoDrawHud(void) {
  for (u8 r = 0; r < HUD_ROWS; ++r)
    for (u8 c = 0; c < HUD_COLS; ++c) hud[r][c] = 0;
  if (g.phase < MB_PHASE_ROUND_START) return;
  hudPlayer(0, 1);
  hudPlayer(1, 26);
  hudText(0, 18, "TIME");
  const u8 t = TIME_UP && TIMER == 0 ? 0 : TIMER;
  hudDigits(1, 19, &t, 1);
  const u16 engaged = OBJ[0].targetA;
  if (engaged >= SLOT_WORD(2) && engaged <= SLOT_WORD(7)) {
    const ZvObject* e = &OBJ[(engaged - 0xEF00) >> 8];
    if (e->kind != KIND_NONE) {
      char name[9];
      for (u8 i = 0; i < 8; ++i) name[i] = e->name[i] ? e->name[i] : ' ';
      name[8] = 0;
      hudText(2, 1, name);
      const u16 full = (u16)(e->barLength * 8 + 8);
      hudBar(2, 10, (u8)((full + 15) / 16), (u8)((e->hudHp + 15) / 16), e->lives ? 5 : 4);
    }
  }
  if ((GO_BLINK & 31) > 7) hudText(2, 34, "GO >");
}

/* [SECTION] Frame upload */

void videoVblank(void) {
  VDP_CTRL_L = VDP_VRAM_WRITE(SPRITES);
  if (spriteCount == 0) {
    VDP_DATA = 0;
    VDP_DATA = 0;
    VDP_DATA = 0;
    VDP_DATA = 0;
  } else {
    spriteList[(spriteCount - 1) * 4 + 1] &= 0xFF00; /* the last sprite ends the list */
    const u16* s = spriteList;
    for (u16 i = 0; i < (u16)spriteCount * 4; ++i) VDP_DATA = *s++;
  }
  VDP_CTRL_L = VDP_VRAM_WRITE(HSCROLL);
  VDP_DATA = 0;
  VDP_DATA = (u16)SCROLL_X;
  VDP_CTRL_L = VDP_VSRAM_WRITE(0);
  VDP_DATA = 0;
  VDP_DATA = (u16)planeBScroll;
  for (u8 r = 0; r < HUD_ROWS; ++r) {
    VDP_CTRL_L = VDP_VRAM_WRITE(PLANE_A + r * 64 * 2);
    for (u8 c = 0; c < HUD_COLS; ++c) VDP_DATA = hud[r][c];
  }
}
