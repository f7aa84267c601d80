// I/O chip and controllers: the version register, three ports (A, B, expansion C) each with
// data, control (direction) and serial registers, and the devices on ports A and B:
// three- and six-button pads driven by the TH line, and the four-way adapter.
//
// Register index i sits at 68000 address 0xA10001 + 2i. Button states come from the host's
// pad words (emuPadWords, bit set = held); a pressed button reads 0. Times are master
// clocks from the frame start; "now" is the 68000's counter.
#pragma once

#include <cstdint>

namespace emu {

inline constexpr uint32_t IO_REGISTERS = 16;
// After TH is switched from output to input it still reads low this long (master clocks).
inline constexpr uint32_t IO_TH_RELEASE_CLOCKS = 172;
// A six-button sequence returns to its start this many lines after the last TH rise.
inline constexpr uint8_t IO_SIX_BUTTON_TIMEOUT_LINES = 25;

inline constexpr uint8_t IO_KIND_THREE_BUTTON = 0;
inline constexpr uint8_t IO_KIND_SIX_BUTTON = 1;
inline constexpr uint8_t IO_KIND_NONE = 255;

extern uint8_t ioRegs[IO_REGISTERS];

struct PadSlot {
  uint8_t kind;         // IO_KIND_*
  uint8_t th;           // 0x40 high, 0 low: the TH level last driven
  uint8_t step;         // 0, 2, 4, 6, 8: six-button sequence position
  uint8_t lines;        // lines since the last TH rising edge
  uint32_t latchUntil;  // master clock until which a released TH still reads low
};
extern PadSlot padSlots[8];  // 0-3 port A, 4-7 port B
extern uint8_t multitapSelection;  // 0-7; bit 2 set = no pad selected

// A port's device: write (data, control) and read (pin levels).
struct IoPortOps {
  uint8_t (*read)();
  void (*write)(uint8_t data, uint8_t control);
};
extern IoPortOps ioPorts[3];

// Attaches the devices from the port types and picks each port's operations.
// Called at every hardware set-up.
void ioInit();
void ioAttachDevices();
// Register reset values (version = region code | 0x20) and pad states.
void ioReset();

// Register access, index 0-15 (higher bits ignored). Data registers read back the latched
// value on output pins and bit 7, the device on input pins.
uint8_t ioRead(uint32_t index);
void ioWrite(uint32_t index, uint8_t data);

// Once per scan line (six-button timeout) and once per frame (rebases latchUntil).
void ioLineTick();
void ioEndFrame(uint32_t frameLength);

// Pad slot operations, slot 0-7 (another slot is a caller's mistake: it asserts and is
// kept inside the table).
void padReset(uint32_t slot);
void padWrite(uint32_t slot, uint8_t data, uint8_t control);
uint8_t padRead(uint32_t slot);
void padLineTick(uint32_t slot);
void padEndFrame(uint32_t slot, uint32_t frameLength);

// Port operations.
uint8_t padReadPortA();
void padWritePortA(uint8_t data, uint8_t control);
uint8_t padReadPortB();
void padWritePortB(uint8_t data, uint8_t control);
void multitapSelect(uint8_t data, uint8_t control);  // port B of the adapter
uint8_t multitapRead();                              // port A of the adapter
void multitapWrite(uint8_t data, uint8_t control);
uint8_t ioOpenPortRead();  // 0x7F
void emuNopPortWrite(uint8_t data, uint8_t control);

} // namespace emu
