// startstate: makes the start-state images a game begins from.
//
//   startstate ROM --players 1|2 --out FILE
//
// Boots the cartridge in the real emulator, waits for its title, presses the title buttons
// (for two players a button on the second pad first, then one on the first pad), and runs
// until the cartridge's mailbox says the round begins with the next frame. Captures the
// machine there, checks the image by restoring it into a fresh machine (the capture of the
// restored machine must give the same bytes, and its next frame must begin play), writes
// the file and prints one line. A ROM that does not load, a cartridge that faults or never
// reaches the round gives a message on stderr and exit code 1.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace startstate {

// Frames the cartridge may take to show its title, and then to reach the round.
inline constexpr uint32_t STARTSTATE_TITLE_FRAMES = 900;
inline constexpr uint32_t STARTSTATE_ROUND_FRAMES = 900;

struct StartState {
  std::vector<uint8_t> image;  // the machine-state image
  uint32_t frames = 0;         // frames run from power-on to the capture
};

// Boots rom in the emulator (its buffers live in a static record), presses the title
// buttons for 1 or 2 players and runs until the mailbox says the round begins with the
// next frame. True with the machine left running there (the caller stops it with
// emuStop) and the frames run in *frames; false with a message in error and the machine
// stopped. rom must outlive the run.
bool startstateRunToRound(const std::vector<uint8_t>& rom, int players, uint32_t* frames, std::string& error);

// Makes the image for 1 or 2 players: startstateRunToRound, the capture, and the check in
// a fresh machine. False with a message in error (out untouched). Leaves the emulator
// stopped.
bool startstateMake(const std::vector<uint8_t>& rom, int players, StartState& out, std::string& error);

int startstateMain(int argc, const char* const* argv);

} // namespace startstate
