// Text helpers shared by the layout writer's parser and its dump.
#pragma once

#include <string>

// Value of one hexadecimal digit, -1 for any other character.
int euiHexDigit(char c);
// A word the description takes unquoted: printable ASCII without spaces, quotes, '=' or
// backslashes, not starting with '@', '#' or "raw:".
bool euiIsBareWord(const std::string& text);
