/* The console's ports as the 68000 sees them: video chip, PSG, FM chip, pads, Z80 bus. */
#ifndef PELLMORA_CARTRIDGE_HW_H
#define PELLMORA_CARTRIDGE_HW_H

#include "types.h"

#define VDP_DATA (*(volatile u16*)0xC00000)
#define VDP_CTRL (*(volatile u16*)0xC00004)
#define VDP_CTRL_L (*(volatile u32*)0xC00004)
#define VDP_STATUS_PAL 0x0001

#define PSG_PORT (*(volatile u8*)0xC00011)

/* FM chip: part I (channels 1-3 and the shared registers), part II (channels 4-6). */
#define FM_ADDR0 (*(volatile u8*)0xA04000)
#define FM_DATA0 (*(volatile u8*)0xA04001)
#define FM_ADDR1 (*(volatile u8*)0xA04002)
#define FM_DATA1 (*(volatile u8*)0xA04003)

#define IO_VERSION (*(volatile u8*)0xA10001)
#define IO_DATA1 (*(volatile u8*)0xA10003)
#define IO_DATA2 (*(volatile u8*)0xA10005)
#define IO_CTRL1 (*(volatile u8*)0xA10009)
#define IO_CTRL2 (*(volatile u8*)0xA1000B)

#define Z80_BUSREQ (*(volatile u16*)0xA11100)
#define Z80_RESET (*(volatile u16*)0xA11200)

/* Video memory commands: address bits 0-13 in the first word, 14-15 in the second. */
#define VDP_CMD(code, addr) \
  ((((u32)(code) & 3) << 30) | (((u32)(addr) & 0x3FFF) << 16) | (((u32)(code) & 0x3C) << 2) | ((u32)(addr) >> 14))
#define VDP_VRAM_WRITE(addr) VDP_CMD(1, addr)
#define VDP_CRAM_WRITE(addr) VDP_CMD(3, addr)
#define VDP_VSRAM_WRITE(addr) VDP_CMD(5, addr)

#endif
