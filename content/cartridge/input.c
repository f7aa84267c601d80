/* The two three-button pads: TH high gives Up Down Left Right B C, TH low gives A and
 * Start (active low). Bits are stored as the host presses them (emuPadButtonBits). */
#include "game.h"
#include "hw.h"

void inputInit(void) {
  IO_CTRL1 = 0x40;  /* TH is an output, the rest inputs */
  IO_CTRL2 = 0x40;
  IO_DATA1 = 0x40;
  IO_DATA2 = 0x40;
}

static u8 readPort(volatile u8* data) {
  *data = 0x40;
  __asm__ volatile("nop\n\tnop");
  const u8 high = *data;
  *data = 0x00;
  __asm__ volatile("nop\n\tnop");
  const u8 low = *data;
  *data = 0x40;
  return (u8)~((high & 0x3F) | ((low & 0x30) << 2));
}

void inputRead(void) {
  const u8 pads[2] = {readPort(&IO_DATA1), readPort(&IO_DATA2)};
  for (int i = 0; i < 2; ++i) {
    g.padNew[i] = (u8)(pads[i] & ~g.padHeld[i]);
    g.padHeld[i] = pads[i];
  }
}
