// Number rules shared by the settings reader and the command line; for this folder and
// its tests only.
#pragma once

#include <cstdint>

// Optional '-' then decimal digits only; an empty text or a lone '-' gives 0. Saturates
// at the int32 limits. False (out untouched) for any other character.
bool settingsParseDecimal(const char* value, int32_t* out);
