// The name words of the HD stage's art set: the four sliding doors and the sign lights of
// stage 1. Art is named "bg2-<door 1>door<frame>", "bg1-<door 2>door<frame>", ... and
// "bg1-<sign>-lights<frame>" (each with the "ZVWide" suffix). content/art/hd.txt draws
// exactly these names; the art test checks the two agree.
#pragma once

#include <cstdint>

namespace hdart {

inline constexpr int32_t HD_DOOR_COUNT = 4;
// Doors 1 to 4, in the order of the door table (triggers, radii, places).
inline constexpr const char* HD_DOOR_WORDS[HD_DOOR_COUNT] = {"noodle", "tailor", "arcade", "pawn"};
inline constexpr const char* HD_SIGN_LIGHT_WORD = "hotel";

} // namespace hdart
