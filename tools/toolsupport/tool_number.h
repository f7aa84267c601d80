// The tools' one parser of numbers in arguments and scripts.
//
// A number is decimal digits ("010" is ten), or "0x"/"0X" and hexadecimal digits. Nothing
// else is taken: no sign, no spaces, no empty text, no NUL inside it, nothing after the
// digits, nothing above the maximum.
#pragma once

#include <cstdint>
#include <string_view>

namespace toolsupport {

// Parses `text` whole. Returns true and stores the value in out when it is a number of
// the form above no larger than max; otherwise returns false and leaves out unchanged.
bool toolParseNumber(std::string_view text, uint64_t max, uint64_t& out);

}  // namespace toolsupport
