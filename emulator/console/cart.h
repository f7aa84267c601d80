// Cartridge: the ROM image in its 32 MB buffer, the cartridge header, the region and
// timing it selects, the 68000 memory map and the Z80 bank-window table built from it, and
// the cartridge's bank and RAM-control registers at 0xA130xx.
//
// [SECTION] Buffers and sizes
// [SECTION] Header and region
// [SECTION] Loading and map set-up
// [SECTION] Cartridge registers and state restore
//
// Order at a ROM load: cartLoadImage (copy, pad, header, region, byte swap) -> cartInit
// (maps, cartridge RAM) -> cartReset at every processor reset. The map handlers of each
// area are in mem_map.h (68000) and z80_bus.h (Z80 window).
#pragma once

#include <cstddef>
#include <cstdint>

#include "emulator/console/emu_clocks.h"
#include "emulator/m68k/m68k.h"

namespace emu {

// [SECTION] Buffers and sizes

inline constexpr uint32_t CART_BUFFER_BYTES = 33554432;

// The image as host-order 16-bit words: the emulated byte at ROM offset A is at A ^ 1.
// Past the image it holds 0xFF up to the mirrored size; the cartridge RAM sits inside it
// at 8 MB (cart_ram.h).
extern uint8_t cartBuffer[CART_BUFFER_BYTES];
extern uint32_t romSize;  // image bytes, always even
extern uint32_t romMask;  // smallest power of two >= max(65536, romSize), minus 1

// The 68000's 64 KB work RAM (host-order words), mirrored over 0xE00000-0xFFFFFF.
extern uint8_t workRam[65536];

// Bank-window table: how the Z80's 32 KB window reaches each 64 KB block of the 68000 bus.
// A null read or write means direct access through m68kMemoryMap[block].base (byte at
// (address & 0xFFFF) ^ 1). Handlers take the 24-bit address and a byte.
struct Z80MapEntry {
  M68kRead read;
  M68kWrite write;
};
extern Z80MapEntry z80Map[256];

// [SECTION] Header and region

// The header fields at 0x100-0x1FF, NUL-terminated. Only the region field is used here.
struct CartHeader {
  char consoleName[17];   // 0x100
  char maker[17];         // 0x110
  char domesticName[49];  // 0x120, runs of spaces squeezed to one
  char overseasName[49];  // 0x150, likewise
  char type[3];           // 0x180
  char productCode[13];   // 0x182
  uint16_t checksum;      // 0x18E, big-endian in the image
  char ioSupport[17];     // 0x190
  uint32_t romStart;      // 0x1A0
  uint32_t romEnd;        // 0x1A4
  char region[17];        // 0x1F0
  uint8_t sixButton;      // 1 when the I/O field lists the six-button pad ('6')
};
extern CartHeader cartHeader;

// Region codes: bit 7 overseas, bit 6 PAL.
inline constexpr uint8_t CART_REGION_USA = 0x80;
inline constexpr uint8_t CART_REGION_EUROPE = 0xC0;
inline constexpr uint8_t CART_REGION_JAPAN_NTSC = 0x00;
inline constexpr uint8_t CART_REGION_JAPAN_PAL = 0x40;

extern uint8_t cartRegionCode;   // source of the I/O version register
extern uint32_t cartMasterClock; // Hz: EMU_MASTER_CLOCK_NTSC_HZ or EMU_MASTER_CLOCK_PAL_HZ
// palFlag (1 on a PAL machine) is declared with the video chip's line timing (vdp.h).

// Both read the image in file order (big-endian words). Bytes at or past `size` read as
// 0xFF, so a short image is safe and parses like one padded with 0xFF.
//
// Every finding of a bad cartridge image goes through cartImageCorrupt (one breakpoint
// catches them all): an empty image (refused) and a cartridge-RAM declaration the header
// gets wrong (repaired, cart_ram.cpp). Returns 0, the loader's "refused" result.
[[gnu::cold, gnu::noinline]] int32_t cartImageCorrupt(const char* why);
void emuParseRomHeader(const uint8_t* image, size_t size);
// Region code, palFlag and master clock from the header's region field and the overrides.
void emuDetectRegion(const uint8_t* image, size_t size);

// [SECTION] Loading and map set-up

// Copies min(size, CART_BUFFER_BYTES) bytes of the file image into cartBuffer, pads an odd
// length with one 0xFF byte, fills past the image with 0xFF up to the mirrored size, parses
// the header and region from the buffer, then swaps every word into host order.
// Returns the size used (even), or 0 when data is null or size <= 0 (nothing changed).
int32_t cartLoadImage(const void* data, int32_t size);

// Builds both maps from the loaded image: Z80 core and bus callbacks, 68000 core, ROM
// mirroring, open bus, lock-up, video, I/O, work RAM and cartridge RAM. Block 0xA0 stays
// lock-up until z80BusReset sets it to open bus. Called first at every hardware set-up.
void cartInit();

// Cartridge reset of every processor reset. No special cartridge exists here, so nothing
// changes.
void cartReset(int32_t hard);

// [SECTION] Cartridge registers and state restore

// The cartridge record: register bytes kept for the state image and the 0xA130xx
// handlers (write = cartMapperWrite after cartInit; no read handler).
struct CartRecord {
  uint8_t regs[4];
  M68kWrite mapperWrite;
  M68kRead mapperRead;
};
extern CartRecord cart;

// 0xA130xx write: below 0xA13040 rotates the 64 ROM blocks by the address; 0xA130F2-FF
// switches the 512 KB window of slot (address >> 1) & 7 to ROM bank data; anything between
// is the RAM control register (bit 0 RAM on at 0x200000, bit 1 write protect). Every ROM
// base is masked by romMask, so no bank reaches past the mirrored image.
void cartMapperWrite(uint32_t address, uint32_t data);

// Cartridge section of a machine-state image: 64 page bytes for blocks 0x00-0x3F (0xFF =
// cartridge RAM, v = ROM bank v) and 4 register bytes. A page of 0xFF on a cartridge
// without RAM maps ROM bank 0xFF (masked) instead. Returns CART_STATE_BYTES, or 0 when
// size is shorter (nothing changed).
inline constexpr size_t CART_STATE_BYTES = 68;
size_t cartRestoreState(const uint8_t* section, size_t size);

// Maps block (0x00-0xFF) to the cartridge RAM in both maps; writes are ignored when
// writeProtect is set. Used by cartInit, the RAM control register and the state restore.
void cartMapSram(uint32_t block, bool writeProtect);

} // namespace emu
