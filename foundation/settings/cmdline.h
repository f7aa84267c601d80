// Command line: a table-driven parser over 8-bit words.
//  - Three built-in options (-debug n, -release, -language code) and one table the
//    program registers. Words match option names with letter case ignored; built-ins are
//    tried first, then the program's records in order, and the first match wins.
//  - At most CMDLINE_MAX_PARSED options are kept, in command-line order; a further
//    option refuses the command line and the ones already parsed stay.
//  - Every refusal returns 0 without a message; the caller goes on with what was parsed.
//  - Main thread, start-up only.
//  - Results: 1 accepted / 0 refused; finds give the parsed option or null; the debug level
//    and language index are -1 while unset.
#pragma once

#include <cstdint>

#include "foundation/files/paths.h"

constexpr int32_t CMDLINE_NAME_CHARS = 64;
constexpr int32_t CMDLINE_ARG_CHARS = 64;
constexpr int32_t CMDLINE_MAX_ARGS = 4;
constexpr int32_t CMDLINE_MAX_PARSED = 4;
// The language codes are the paths module's table (pathsLanguageCode).
constexpr int32_t CMDLINE_LANGUAGE_COUNT = PATHS_LANGUAGE_COUNT;

enum CmdlineArgType : int32_t {
  CMDLINE_ARG_NONE = -1,
  CMDLINE_ARG_INT = 0,
  CMDLINE_ARG_FLOAT = 1,
  CMDLINE_ARG_STRING = 2, // at most 63 characters and a terminator
};

struct CmdlineOption {
  char name[CMDLINE_NAME_CHARS]; // the option word, such as "-fullscreen"
  uint8_t argCount;              // words that follow it (at most CMDLINE_MAX_ARGS)
  int32_t argType;               // CmdlineArgType, the same for every argument
  int32_t required;              // non-zero: the command line must hold the option
};

union CmdlineArg {
  int32_t asInt;
  float asFloat;
  char asString[CMDLINE_ARG_CHARS];
};

struct CmdlineParsedOption {
  const CmdlineOption* definition;
  CmdlineArg args[CMDLINE_MAX_ARGS];
  int32_t poolIndex;
};

// Registers a copy (heap 4) of the program's `count` records; the parsed list is reset.
// A null table or a count of 0 clears the registration and returns 1. Returns 0 when a
// record's name repeats a built-in one (case ignored), when a record has arguments but
// type CMDLINE_ARG_NONE or an unknown type, or more than CMDLINE_MAX_ARGS of them; the
// table stays registered even then. Also 0 (nothing registered) for a negative count or
// when heap 4 gives no block.
int32_t cmdlineRegisterOptions(const CmdlineOption* table, int32_t count);
// Frees the registered copy (shut-down).
void cmdlineFreeOptions();

// Parses argv[1..argc). Returns 1 accepted, 0 refused (unknown word, missing or malformed
// argument, a fifth option, a repeated -debug/-release or -language, an unknown language,
// a missing required option). Integer arguments saturate at the int32 limits.
int32_t cmdlineParse(int32_t argc, char** argv);
// The first parsed option whose definition has this name (case ignored), or null.
const CmdlineParsedOption* cmdlineFindOption(const char* name);
// Empties the parsed list.
void cmdlineResetParsed();
int32_t cmdlineParsedCount();

// -1 unset; 0 "-release"; 1 to 14 for "-debug" 0 to 13.
int32_t cmdlineDebugLevel();
// -1 unset; else the index of the "-language" code (case ignored) in pathsLanguageCode
// order, the number the language folder and the game layer use.
int32_t cmdlineLanguageIndex();
// The three-letter code of language `index` (0-27), or null: pathsLanguageCode.
const char* cmdlineLanguageCode(int32_t index);
