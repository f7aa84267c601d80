// Cartridge loading, header and region, the memory-map set-up and the cartridge registers.
//
// [SECTION] Globals
// [SECTION] Header and region
// [SECTION] Loading
// [SECTION] Map set-up
// [SECTION] Cartridge registers
// [SECTION] State restore
#include "emulator/console/cart.h"

#include <algorithm>
#include <cstring>

#include "emulator/console/cart_ram.h"
#include "emulator/console/emu_config.h"
#include "emulator/console/io.h"
#include "emulator/console/mem_map.h"
#include "emulator/console/state_reader.h"
#include "emulator/console/video/vdp.h"
#include "emulator/console/z80/z80.h"
#include "emulator/console/z80_bus.h"
#include "emulator/m68k/m68k.h"

namespace emu {

// [SECTION] Globals

alignas(8) constinit uint8_t cartBuffer[CART_BUFFER_BYTES] = {};
constinit uint32_t romSize = 0;
constinit uint32_t romMask = 0xFFFF;
alignas(8) constinit uint8_t workRam[65536] = {};
constinit Z80MapEntry z80Map[256] = {};
constinit CartHeader cartHeader = {};
constinit CartRecord cart = {};
constinit uint8_t cartRegionCode = CART_REGION_USA;
constinit uint32_t cartMasterClock = EMU_MASTER_CLOCK_NTSC_HZ;

// [SECTION] Header and region

namespace {

uint8_t cartFileByte(const uint8_t* image, size_t size, size_t offset) {
  return image && offset < size ? image[offset] : 0xFF;
}

void cartCopyField(char* out, const uint8_t* image, size_t size, size_t offset, size_t length) {
  for (size_t i = 0; i < length; ++i) out[i] = char(cartFileByte(image, size, offset + i));
  out[length] = 0;
}

// Copies a name field squeezing each run of spaces to one space. out holds length + 1.
void cartCopyName(char* out, const uint8_t* image, size_t size, size_t offset, size_t length) {
  size_t n = 0;
  bool lastSpace = false;
  for (size_t i = 0; i < length; ++i) {
    const char c = char(cartFileByte(image, size, offset + i));
    if (c == ' ' && lastSpace) continue;
    lastSpace = c == ' ';
    out[n++] = c;
  }
  out[n] = 0;
}

uint32_t cartFileLong(const uint8_t* image, size_t size, size_t offset) {
  return (uint32_t(cartFileByte(image, size, offset)) << 24) | (uint32_t(cartFileByte(image, size, offset + 1)) << 16) |
         (uint32_t(cartFileByte(image, size, offset + 2)) << 8) | cartFileByte(image, size, offset + 3);
}

} // namespace

void emuParseRomHeader(const uint8_t* image, size_t size) {
  CartHeader& h = cartHeader;
  h = CartHeader{};
  cartCopyField(h.consoleName, image, size, 0x100, 16);
  cartCopyField(h.maker, image, size, 0x110, 16);
  cartCopyName(h.domesticName, image, size, 0x120, 48);
  cartCopyName(h.overseasName, image, size, 0x150, 48);
  cartCopyField(h.type, image, size, 0x180, 2);
  cartCopyField(h.productCode, image, size, 0x182, 12);
  h.checksum = uint16_t((cartFileByte(image, size, 0x18E) << 8) | cartFileByte(image, size, 0x18F));
  cartCopyField(h.ioSupport, image, size, 0x190, 16);
  h.romStart = cartFileLong(image, size, 0x1A0);
  h.romEnd = cartFileLong(image, size, 0x1A4);
  cartCopyField(h.region, image, size, 0x1F0, 16);
  h.sixButton = std::memchr(h.ioSupport, '6', 16) ? 1 : 0;
}

void emuDetectRegion(const uint8_t* image, size_t size) {
  uint32_t flags = 0;
  for (size_t i = 0; i < 4; ++i) {
    uint8_t c = cartFileByte(image, size, 0x1F0 + i);
    if (c >= 'a' && c <= 'z') c = uint8_t(c - 'a' + 'A');
    if (c == 'U') flags |= 4;
    else if (c == 'J' || c == 'K') flags |= 1;
    else if (c == 'E') flags |= 8;
    // Newer headers give the regions as one hexadecimal digit of these flag bits.
    else if (c < 16) flags |= c;
    else if (c >= '0' && c <= '9') flags |= uint32_t(c - '0');
    else if (c >= 'A' && c <= 'F') flags |= uint32_t(c - 'A' + 10);
  }
  uint8_t code = CART_REGION_USA;  // USA wins over Japan and Europe
  if (flags & 4) code = CART_REGION_USA;
  else if (flags & 1) code = CART_REGION_JAPAN_NTSC;
  else if (flags & 8) code = CART_REGION_EUROPE;
  else if (flags & 2) code = CART_REGION_JAPAN_PAL;
  static constexpr uint8_t kOverride[5] = {0, CART_REGION_USA, CART_REGION_EUROPE, CART_REGION_JAPAN_NTSC,
                                           CART_REGION_JAPAN_PAL};
  if (emuConfig.regionOverride >= 1 && emuConfig.regionOverride <= 4) code = kOverride[emuConfig.regionOverride];
  cartRegionCode = code;

  if (emuConfig.displayOverride == 1) palFlag = 0;
  else palFlag = ((code & 0x40) || emuConfig.displayOverride == 2) ? 1 : 0;

  if (emuConfig.clockOverride == 1) cartMasterClock = EMU_MASTER_CLOCK_NTSC_HZ;
  else if ((code & 0x40) || emuConfig.clockOverride == 2) cartMasterClock = EMU_MASTER_CLOCK_PAL_HZ;
  else cartMasterClock = EMU_MASTER_CLOCK_NTSC_HZ;
}

// [SECTION] Loading

namespace {

// Mirrored size: 64 KB doubled while below the image. Fills past the image with 0xFF and
// sets romMask.
void cartFillPastRom() {
  uint32_t size = 65536;
  while (size < romSize && size < CART_BUFFER_BYTES) size <<= 1;
  if (romSize < size) std::memset(cartBuffer + romSize, 0xFF, std::min(size, CART_BUFFER_BYTES) - romSize);
  romMask = size - 1;
  // Blocks 0x40-0x7F point into the buffer at 0x400000 even for small images: data reads
  // there are open bus, but instruction fetches read the buffer directly, so it must not
  // keep bytes of an earlier, larger image.
  if (size < 0x800000) {
    uint32_t from = std::max(size, 0x400000u);
    std::memset(cartBuffer + from, 0xFF, 0x800000 - from);
  }
}

} // namespace

int32_t cartImageCorrupt(const char*) { return 0; }

int32_t cartLoadImage(const void* data, int32_t size) {
  if (!data || size <= 0) return cartImageCorrupt("no image or an empty one");
  uint32_t n = std::min(uint32_t(size), CART_BUFFER_BYTES);
  std::memcpy(cartBuffer, data, n);
  // An odd image keeps its last byte: it becomes the high byte of a word padded with 0xFF
  // (CART_BUFFER_BYTES is even, so there is room).
  if (n & 1) cartBuffer[n++] = 0xFF;
  romSize = n;
  // The header is read from the filled buffer, never past a short image.
  cartFillPastRom();
  emuParseRomHeader(cartBuffer, CART_BUFFER_BYTES);
  emuDetectRegion(cartBuffer, CART_BUFFER_BYTES);
  for (uint32_t i = 0; i < n; i += 2) std::swap(cartBuffer[i], cartBuffer[i + 1]);
  return int32_t(n);
}

// [SECTION] Map set-up

namespace {

void cartSetRomBlock(uint32_t block, uint8_t* base) {
  m68kMemoryMap[block] = {base, nullptr, nullptr, emuNop, emuNop};
  z80Map[block] = {nullptr, emuNop};
}

uint8_t* cartRomBase(uint32_t offset) { return cartBuffer + (offset & romMask); }

} // namespace

void cartMapSram(uint32_t block, bool writeProtect) {
  block &= 0xFF;
  M68kMemoryMapEntry& e = m68kMemoryMap[block];
  e.base = sram.buffer;
  e.read8 = sramRead8;
  e.read16 = sramRead16;
  e.write8 = writeProtect ? static_cast<M68kWrite>(emuNop) : sramWrite8;
  e.write16 = writeProtect ? static_cast<M68kWrite>(emuNop) : sramWrite16;
  z80Map[block] = {sramRead8, writeProtect ? static_cast<M68kWrite>(emuNop) : sramWrite8};
}

void cartInit() {
  z80Init(z80IrqAck);
  m68kInit();
  m68k.addressErrorEnable = emuConfig.addressErrors;

  for (uint32_t b = 0x80; b <= 0xDF; ++b) {
    m68kMemoryMap[b] = {workRam, mapLockupRead8, mapLockupRead16, mapLockupWrite, mapLockupWrite};
    z80Map[b] = {z80MapLockupRead, z80MapLockupWrite};
  }
  for (uint32_t b : {0xC0u, 0xC8u, 0xD0u, 0xD8u}) {
    m68kMemoryMap[b] = {workRam, mapVdpRead8, mapVdpRead16, mapVdpWrite8, mapVdpWrite16};
    z80Map[b] = {z80MapVdpRead, z80MapVdpWrite};
  }
  for (uint32_t b = 0xE0; b <= 0xFF; ++b) {
    m68kMemoryMap[b] = {workRam, nullptr, nullptr, nullptr, nullptr};
    z80Map[b] = {z80MapUnmappedRead, nullptr};
  }
  m68kMemoryMap[0xA1] = {workRam, mapIoRead8, mapIoRead16, mapIoWrite8, mapIoWrite16};
  z80Map[0xA1] = {z80MapIoRead, z80MapIoWrite};
  z80BusInit();

  cartFillPastRom();
  for (uint32_t b = 0x00; b <= 0x3F; ++b) cartSetRomBlock(b, cartRomBase(b << 16));
  for (uint32_t b = 0x40; b <= 0x7F; ++b) {
    m68kMemoryMap[b] = {cartBuffer + 0x400000 + (b - 0x40) * 65536, mapOpenBusRead8, mapOpenBusRead16, emuNop, emuNop};
    z80Map[b] = {z80MapUnmappedRead, emuNop};
  }

  sramInit();
  // The start is masked to the 24-bit bus: a header may declare any 32-bit address.
  if (sram.on && !sram.custom && sram.buffer && sram.start >= romSize) cartMapSram(sram.start >> 16, false);

  cart = CartRecord{};
  if (romSize > 0x400000) {
    for (uint32_t b = 0x40; b <= 0x7F; ++b) {
      m68kMemoryMap[b].read8 = nullptr;
      m68kMemoryMap[b].read16 = nullptr;
      z80Map[b].read = nullptr;
    }
  }
  cart.mapperWrite = cartMapperWrite;

  vdpLinks.ioRead = [](uint32_t reg) -> uint32_t { return ioRead(reg); };
  vdpLinks.z80BusGranted = z80BusGranted;
  vdpLinks.z80IrqLine = []() -> uint32_t { return z80State.irqLine; };
}

void cartReset(int32_t) {}

// [SECTION] Cartridge registers

void cartMapperWrite(uint32_t address, uint32_t data) {
  address &= 0xFFFFFF;
  if (address < 0xA13040) {
    // Rotates the 64 ROM blocks by the low address bits.
    for (uint32_t i = 0; i < 0x40; ++i) m68kMemoryMap[i].base = cartRomBase(((address + i) & 0x3F) << 16);
    return;
  }
  if (address > 0xA130F1) {
    const uint32_t slot = (address >> 1) & 7;  // slot 0 (0x000000-0x07FFFF) is fixed
    if (slot == 0) return;
    for (uint32_t k = 0; k < 8; ++k) m68kMemoryMap[slot * 8 + k].base = cartRomBase((data << 19) + k * 65536);
    return;
  }
  // RAM control: bit 0 maps the cartridge RAM at 0x200000, bit 1 protects it.
  if (data & 1) {
    if (sram.on && sram.buffer) cartMapSram(0x20, (data & 2) != 0);
  } else {
    for (uint32_t b = 0x20; b <= 0x3F; ++b) cartSetRomBlock(b, cartRomBase(b << 16));
  }
}

// [SECTION] State restore

size_t cartRestoreState(const uint8_t* section, size_t size) {
  if (!section || size < CART_STATE_BYTES) return stateImageCorrupt("cartridge section too short");
  StateReader r{section, CART_STATE_BYTES};
  for (uint32_t b = 0; b < 0x40; ++b) {
    const uint8_t v = r.u8();
    // A cartridge without RAM (none declared, or a ROM above 8 MB) keeps ROM there.
    if (v == 0xFF && sram.buffer) {
      cartMapSram(b, false);
      continue;
    }
    if (sram.buffer && m68kMemoryMap[b].base == sram.buffer) cartSetRomBlock(b, nullptr);
    m68kMemoryMap[b].base = cartRomBase(uint32_t(v) << 16);
  }
  r.bytes(cart.regs, sizeof cart.regs);
  return CART_STATE_BYTES;
}

} // namespace emu
