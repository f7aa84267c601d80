// pkgtool's eds and lang subcommands.
#pragma once

#include <string>
#include <vector>

// Runs command ("eds", "lang" or "utf16") with its two positional arguments: the exit code (0
// written, 1 failed); -2 for a usage error; -1 when command is neither.
int pkgtoolDataCommand(const std::string& command, const std::vector<std::string>& positional);
