// Capture of a machine-state image: the inverse of emuRestoreState, for the tools that
// make start states (tools/startstate, emurun --save-state) and their tests. The game
// never calls it.
//
// The image is the flat layout emuRestoreState reads (machine.h): work RAM, Z80 RAM, Z80
// bus state and bank, the I/O registers, the video section, the sound section in the
// table-core layout, the 68000, the Z80 and the cartridge sections. Each field is written
// in the range the restore accepts, so restoring an image and capturing again gives the
// same bytes. Padding the restore skips is written as zero.
//
// Take it between frames (after emuRunFrame returns): the image holds no scheduler state
// of a frame in progress.
#pragma once

#include <cstddef>
#include <cstdint>

namespace emu {

// Writes the machine's state into out. Returns the bytes written (STATE_IMAGE_BYTES_TABLE),
// or 0 with out untouched when out is null, size is shorter than that, the machine is not
// running (emuIsRunning), or its sound is not the console's YM2612 table core (the only
// layout written here).
size_t emuCaptureState(uint8_t* out, size_t size);

} // namespace emu
