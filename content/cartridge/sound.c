/* Sound, driven by the 68000 with the Z80 held off the bus: a tune per stage on three FM
 * channels (lead, bass, pad) and a hi-hat on the PSG noise channel, and effects on the PSG
 * (tone channel 2 and noise) that take the noise channel from the hi-hat while they last.
 *
 * A track is pairs of (note, length in eighths), note 0 a rest, ending in END (stop) or
 * LOOP. Notes count semitones with 48 = middle C; one eighth lasts EIGHTH frames. The FM
 * chip needs time between writes: each data write is followed by a fixed delay instead of
 * a status poll, so the program's timing never depends on the chip.
 */
#include "game.h"
#include "hw.h"

#define EIGHTH 12
#define END 0xFE
#define LOOP 0xFF

/* [SECTION] Chip access */

/* About 130 68000 cycles: with the next address write, past the chip's busy time. */
static void fmDelay(void) { __asm__ volatile("moveq #11,%%d0\n1:\tdbra %%d0,1b" ::: "d0"); }

static void fmWrite(u8 part, u8 reg, u8 value) {
  if (part) {
    FM_ADDR1 = reg;
    FM_DATA1 = value;
  } else {
    FM_ADDR0 = reg;
    FM_DATA0 = value;
  }
  fmDelay();
}

static void psgWrite(u8 b) { PSG_PORT = b; }

/* FM numbers of the octave from middle C (block 4); block n is octave n. */
static const u16 fmNumbers[12] = {644, 682, 723, 766, 811, 859, 910, 965, 1022, 1083, 1147, 1215};

/* [SECTION] Instruments */

typedef struct Patch {
  u8 algorithmFeedback;
  u8 op[4][6]; /* register order S1, S3, S2, S4: DT/MUL, TL, AR, D1R, D2R, D1L/RR */
} Patch;

static const Patch patches[3] = {
    /* Lead: two stacks (algorithm 4), some feedback. */
    {0x2C, {{0x01, 0x1C, 0x1F, 0x06, 0x02, 0x24}, {0x02, 0x26, 0x1F, 0x08, 0x02, 0x24},
            {0x01, 0x08, 0x1F, 0x05, 0x01, 0x25}, {0x01, 0x0A, 0x1F, 0x05, 0x01, 0x25}}},
    /* Bass: plucked, a sub-octave modulator. */
    {0x34, {{0x00, 0x18, 0x1F, 0x0A, 0x04, 0x47}, {0x01, 0x2A, 0x1F, 0x0A, 0x04, 0x47},
            {0x01, 0x06, 0x1F, 0x0A, 0x04, 0x47}, {0x02, 0x1A, 0x1F, 0x0A, 0x04, 0x47}}},
    /* Pad: four carriers (algorithm 7), slow attack. */
    {0x07, {{0x01, 0x20, 0x12, 0x02, 0x00, 0x16}, {0x02, 0x26, 0x12, 0x02, 0x00, 0x16},
            {0x03, 0x2A, 0x12, 0x02, 0x00, 0x16}, {0x04, 0x2E, 0x12, 0x02, 0x00, 0x16}}},
};

static void fmLoadPatch(u8 ch, const Patch* p) {
  fmWrite(0, (u8)(0xB0 + ch), p->algorithmFeedback);
  fmWrite(0, (u8)(0xB4 + ch), 0xC0); /* both speakers */
  static const u8 regs[6] = {0x30, 0x40, 0x50, 0x60, 0x70, 0x80};
  for (u8 s = 0; s < 4; ++s)
    for (u8 r = 0; r < 6; ++r) fmWrite(0, (u8)(regs[r] + ch + 4 * s), p->op[s][r]);
  fmWrite(0, (u8)(0x90 + ch), 0);
}

static void fmKey(u8 ch, u8 on) { fmWrite(0, 0x28, (u8)((on ? 0xF0 : 0x00) | ch)); }

static void fmNote(u8 ch, u8 note) {
  u8 block = (u8)(note / 12);
  const u16 fnum = fmNumbers[note % 12];
  if (block > 7) block = 7;
  fmWrite(0, (u8)(0xA4 + ch), (u8)((block << 3) | (fnum >> 8)));
  fmWrite(0, (u8)(0xA0 + ch), (u8)fnum);
}

/* [SECTION] Tunes */

/* Stage 1: A minor, driving. */
static const u8 lead1[] = {57, 2, 60, 2, 64, 1, 62, 1, 60, 1, 59, 1, 57, 2, 52, 2, 55, 1, 57, 1, 59, 2,
                           60, 2, 59, 1, 57, 1, 55, 2, 52, 2, 53, 1, 55, 1, 57, 2, 55, 2, 52, 2, LOOP};
static const u8 bass1[] = {33, 1, 33, 1, 45, 1, 33, 1, 33, 1, 33, 1, 45, 1, 33, 1, 31, 1, 31, 1, 43, 1,
                           31, 1, 31, 1, 31, 1, 43, 1, 31, 1, 36, 1, 36, 1, 48, 1, 36, 1, 36, 1, 36, 1,
                           48, 1, 36, 1, 29, 1, 29, 1, 41, 1, 29, 1, 31, 1, 31, 1, 43, 1, 31, 1, LOOP};
static const u8 pad1[] = {52, 8, 50, 8, 52, 8, 48, 4, 50, 4, LOOP};
/* Stage 2: D dorian, bouncing. */
static const u8 lead2[] = {62, 2, 65, 1, 67, 1, 69, 2, 67, 1, 65, 1, 64, 2, 60, 2, 62, 4,
                           65, 2, 64, 1, 62, 1, 60, 2, 57, 2, 59, 2, 60, 2, 62, 4, LOOP};
static const u8 bass2[] = {26, 2, 38, 2, 26, 2, 33, 2, 24, 2, 36, 2, 24, 2, 31, 2,
                           29, 2, 41, 2, 29, 2, 36, 2, 31, 2, 43, 2, 33, 2, 45, 2, LOOP};
static const u8 pad2[] = {57, 8, 55, 8, 57, 8, 59, 4, 60, 4, LOOP};
/* Stage 3: E phrygian, dark. */
static const u8 lead3[] = {52, 2, 53, 2, 52, 1, 55, 1, 53, 2, 52, 2, 50, 2, 48, 2, 50, 2,
                           52, 2, 55, 2, 57, 1, 59, 1, 60, 2, 59, 2, 57, 1, 55, 1, 53, 4, LOOP};
static const u8 bass3[] = {28, 1, 28, 1, 40, 1, 28, 1, 28, 1, 28, 1, 40, 1, 28, 1, 26, 1, 26, 1, 38, 1,
                           26, 1, 26, 1, 26, 1, 38, 1, 26, 1, 24, 1, 24, 1, 36, 1, 24, 1, 24, 1, 24, 1,
                           36, 1, 24, 1, 29, 1, 29, 1, 41, 1, 29, 1, 28, 1, 28, 1, 40, 1, 28, 1, LOOP};
static const u8 pad3[] = {47, 8, 45, 8, 43, 8, 45, 4, 47, 4, LOOP};
/* Round start and a beaten boss. */
static const u8 lead4[] = {60, 1, 64, 1, 67, 1, 72, 3, END};
static const u8 bass4[] = {36, 6, END};
static const u8 pad4[] = {55, 6, END};
/* Game over. */
static const u8 lead5[] = {64, 2, 62, 2, 60, 2, 59, 2, 57, 6, END};
static const u8 bass5[] = {33, 14, END};
static const u8 pad5[] = {48, 14, END};

typedef struct Tune {
  const u8* tracks[3];
  u8 hats;
} Tune;

static const Tune tunes[6] = {
    {{0, 0, 0}, 0},
    {{lead1, bass1, pad1}, 1},
    {{lead2, bass2, pad2}, 1},
    {{lead3, bass3, pad3}, 1},
    {{lead4, bass4, pad4}, 0},
    {{lead5, bass5, pad5}, 0},
};

typedef struct Track {
  const u8* start;
  u8 pos;
  u8 left;   /* frames left of the current note */
  u8 keyed;
} Track;

static Track tracks[3];
static u8 tuneHats;
static u8 hatClock;

/* [SECTION] Effects */

typedef struct Effect {
  u8 noise;       /* 0 tone channel 2, else the noise control byte */
  s16 period;     /* tone: starting period */
  s8 step;        /* tone: period change per frame */
  u8 volume;      /* starting attenuation, 0 loudest */
  u8 fadeEvery;   /* frames per attenuation step */
  u8 frames;
} Effect;

static const Effect effects[] = {
    {0, 0, 0, 15, 1, 0},        /* none */
    {0xE5, 0, 0, 2, 1, 7},      /* SFX_HIT */
    {0xE6, 0, 0, 0, 1, 14},     /* SFX_HEAVY */
    {0, 300, -20, 3, 3, 10},    /* SFX_PICKUP */
    {0, 400, -25, 2, 3, 14},    /* SFX_HEAL */
    {0, 500, -30, 6, 2, 8},     /* SFX_JUMP */
    {0, 200, 30, 2, 2, 16},     /* SFX_BEATEN */
    {0, 150, 0, 4, 2, 4},       /* SFX_TICK */
    {0xE4, 0, 0, 5, 1, 8},      /* SFX_THROW */
    {0xE5, 0, 0, 1, 1, 12},     /* SFX_BREAK */
};

typedef struct Playing {
  const Effect* fx;
  s16 period;
  u8 volume;
  u8 age;
} Playing;

static Playing toneFx, noiseFx;

static void psgTone(u8 ch, u16 period) {
  if (period < 1) period = 1;
  if (period > 1023) period = 1023;
  psgWrite((u8)(0x80 | (ch << 5) | (period & 15)));
  psgWrite((u8)((period >> 4) & 0x3F));
}

static void psgVolume(u8 ch, u8 attenuation) {
  psgWrite((u8)(0x90 | (ch << 5) | (attenuation > 15 ? 15 : attenuation)));
}

void soundEffect(u8 effect) {
  if (effect == 0 || effect >= sizeof effects / sizeof effects[0]) return;
  const Effect* fx = &effects[effect];
  Playing* p = fx->noise ? &noiseFx : &toneFx;
  p->fx = fx;
  p->period = fx->period;
  p->volume = fx->volume;
  p->age = 0;
  if (fx->noise) psgWrite(fx->noise);
}

static void effectStep(Playing* p, u8 ch) {
  if (!p->fx) return;
  const Effect* fx = p->fx;
  if (p->age >= fx->frames) {
    psgVolume(ch, 15);
    p->fx = 0;
    return;
  }
  if (!fx->noise) {
    psgTone(ch, (u16)p->period);
    p->period = (s16)(p->period + fx->step);
  }
  psgVolume(ch, p->volume);
  ++p->age;
  if (fx->fadeEvery && p->age % fx->fadeEvery == 0 && p->volume < 15) ++p->volume;
}

/* [SECTION] Sequencer */

void soundInit(void) {
  /* Hold the Z80 off the bus for good: the 68000 owns the FM chip. */
  Z80_BUSREQ = 0x100;
  Z80_RESET = 0x100;
  fmWrite(0, 0x22, 0x00);
  fmWrite(0, 0x27, 0x00);
  fmWrite(0, 0x2B, 0x00);
  for (u8 ch = 0; ch < 7; ++ch)
    if (ch != 3) fmWrite(0, 0x28, ch);
  for (u8 ch = 0; ch < 3; ++ch)
    for (u8 s = 0; s < 4; ++s) fmWrite(1, (u8)(0x40 + ch + 4 * s), 0x7F);
  for (u8 ch = 0; ch < 3; ++ch) fmLoadPatch(ch, &patches[ch]);
  for (u8 ch = 0; ch < 4; ++ch) psgVolume(ch, 15);
  memset(tracks, 0, sizeof tracks);
}

void soundMusic(u8 tune) {
  if (tune >= sizeof tunes / sizeof tunes[0]) tune = 0;
  for (u8 ch = 0; ch < 3; ++ch) {
    fmKey(ch, 0);
    tracks[ch].start = tunes[tune].tracks[ch];
    tracks[ch].pos = 0;
    tracks[ch].left = 0;
    tracks[ch].keyed = 0;
  }
  tuneHats = tunes[tune].hats;
  hatClock = 0;
}

static void trackStep(u8 ch) {
  Track* t = &tracks[ch];
  if (!t->start) return;
  if (t->left) {
    /* Let go two frames early so that repeated notes sound apart. */
    if (--t->left == 2 && t->keyed) {
      fmKey(ch, 0);
      t->keyed = 0;
    }
    if (t->left) return;
  }
  if (t->start[t->pos] == LOOP) t->pos = 0;
  if (t->start[t->pos] == END) {
    if (t->keyed) fmKey(ch, 0);
    t->keyed = 0;
    t->start = 0;
    return;
  }
  const u8 note = t->start[t->pos], length = t->start[t->pos + 1];
  t->pos = (u8)(t->pos + 2);
  t->left = (u8)(length * EIGHTH);
  if (t->keyed) fmKey(ch, 0);
  t->keyed = 0;
  if (note) {
    fmNote(ch, note);
    fmKey(ch, 1);
    t->keyed = 1;
  }
}

static void hatStep(void) {
  if (!tuneHats || noiseFx.fx) return;
  const u8 beat = (u8)(hatClock % EIGHTH);
  if (beat == 0) {
    psgWrite(0xE4);
    psgVolume(3, (hatClock / EIGHTH) % 2 ? 11 : 9);
  } else if (beat == 3) {
    psgVolume(3, 15);
  }
  hatClock = (u8)((hatClock + 1) % (EIGHTH * 8));
}

void soundStep(void) {
  for (u8 ch = 0; ch < 3; ++ch) trackStep(ch);
  hatStep();
  effectStep(&toneFx, 2);
  effectStep(&noiseFx, 3);
}
