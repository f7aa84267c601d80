// Command-line parser: built-ins, the registered table and the four parsed records.

#include "foundation/settings/cmdline.h"

#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "foundation/containers/indexed_pool.h"
#include "foundation/files/paths.h"
#include "foundation/memory/heap.h"
#include "foundation/settings/cmdline_internal.h"
#include "foundation/settings/settings.h"
#include "foundation/settings/settings_internal.h"

namespace {

const CmdlineOption kBuiltins[] = {
    {"-debug", 1, CMDLINE_ARG_INT, 0},
    {"-release", 0, CMDLINE_ARG_NONE, 0},
    {"-language", 1, CMDLINE_ARG_STRING, 0},
};
constexpr int32_t kBuiltinCount = static_cast<int32_t>(sizeof kBuiltins / sizeof kBuiltins[0]);
// cmdlineParse tells the built-ins apart by address, so these indexes must follow the order of
// kBuiltins.
const CmdlineOption* const kDebug = &kBuiltins[0];
const CmdlineOption* const kRelease = &kBuiltins[1];
const CmdlineOption* const kLanguage = &kBuiltins[2];

CmdlineOption* gRegistered = nullptr;
int32_t gRegisteredCount = 0;

// The constructor readies the pool during static initialisation, before a parse or reset can touch
// it.
struct ParsedPool {
  IndexedPool<CmdlineParsedOption, CMDLINE_MAX_PARSED> pool;
  ParsedPool() { indexedPoolInit(pool); }
};
ParsedPool gParsed;

// -debug and -release share this variable. Its -1 also tells cmdlineParse that neither has been
// applied yet, so giving both is refused just like giving one twice.
int32_t gDebugLevel = -1;
int32_t gLanguageIndex = -1;

// Names are compared within their 64-byte field, so a record without a terminator is
// still read safely.
bool sameName(const char* a, const char* b) { return strncasecmp(a, b, CMDLINE_NAME_CHARS) == 0; }

// Gives the address of the table record itself, not a copy. Parsed records keep that address and
// isParsed compares it, so it must stay valid for as long as the parsed list holds it.
const CmdlineOption* lookUp(const char* word) {
  for (const CmdlineOption& option : kBuiltins)
    if (sameName(word, option.name)) return &option;
  for (int32_t i = 0; i < gRegisteredCount; ++i)
    if (sameName(word, gRegistered[i].name)) return &gRegistered[i];
  return nullptr;
}

bool parseArgument(const char* word, int32_t type, CmdlineArg* out) {
  switch (type) {
  case CMDLINE_ARG_INT:
    return settingsParseDecimal(word, &out->asInt);
  case CMDLINE_ARG_FLOAT:
    // textIsNumber wants exactly one '.', so "2.0" is accepted as a float argument and "2" is
    // refused.
    if (!textIsNumber(word)) return false;
    out->asFloat = std::strtof(word, nullptr);
    return true;
  case CMDLINE_ARG_STRING:
    // The zero fill supplies the terminator that strncpy leaves out when the word has 63
    // characters or more; a longer word is cut to 63.
    std::memset(out->asString, 0, sizeof out->asString);
    std::strncpy(out->asString, word, CMDLINE_ARG_CHARS - 1);
    return true;
  default:
    return false;
  }
}

bool validType(int32_t type) { return type >= CMDLINE_ARG_INT && type <= CMDLINE_ARG_STRING; }

bool isParsed(const CmdlineOption* definition) {
  for (int32_t i = 0; i < gParsed.pool.used; ++i)
    if (gParsed.pool.pointers[i]->definition == definition) return true;
  return false;
}

} // namespace

int32_t cmdlineRegisterOptions(const CmdlineOption* table, int32_t count) {
  // Parsed records point into the registered table, so the list is emptied before that table is
  // freed.
  cmdlineResetParsed();
  cmdlineFreeOptions();
  if (!table || count == 0) return 1;
  if (count < 0) return 0;
  auto* copy = static_cast<CmdlineOption*>(heapAlloc(HEAP_SYSTEM_SLOW, sizeof(CmdlineOption) * static_cast<size_t>(count)));
  if (!copy) return 0;
  std::memcpy(copy, table, sizeof(CmdlineOption) * static_cast<size_t>(count));
  int32_t result = 1;
  for (int32_t i = 0; i < count; ++i) {
    // Terminates the copy, not the caller's table, so a name that fills all 64 bytes is cut to 63
    // characters.
    copy[i].name[CMDLINE_NAME_CHARS - 1] = '\0';
    for (const CmdlineOption& builtin : kBuiltins)
      if (sameName(copy[i].name, builtin.name)) result = 0;
    // The type is looked at only when there are arguments, so an option without any may carry any
    // argType.
    if (copy[i].argCount != 0 && (!validType(copy[i].argType) || copy[i].argCount > CMDLINE_MAX_ARGS)) result = 0;
  }
  gRegistered = copy;
  gRegisteredCount = count;
  return result;
}

void cmdlineFreeOptions() {
  heapFree(HEAP_SYSTEM_SLOW, gRegistered);
  gRegistered = nullptr;
  gRegisteredCount = 0;
}

int32_t cmdlineParse(int32_t argc, char** argv) {
  // Treated as a command line without options: the word loop is skipped, but the required options
  // are still checked and can refuse it.
  if (!argv || argc < 1) argc = 1;
  int32_t next = 1;
  while (next < argc) {
    const char* word = argv[next++];
    if (!word) return 0;
    const CmdlineOption* definition = lookUp(word);
    if (!definition) return 0;
    // A definition beyond what the argument slots hold cannot be parsed.
    if (definition->argCount > CMDLINE_MAX_ARGS) return 0;
    // The slot is taken before the arguments are read, so a refusal below leaves this record in
    // the list with its unread arguments at zero.
    CmdlineParsedOption* record = indexedPoolTake(gParsed.pool);
    if (!record) return 0; // a fifth option: the four parsed stay
    record->definition = definition;
    std::memset(record->args, 0, sizeof record->args);
    // Argument words are taken as they come, without a lookup. For "-debug 3 -release", next goes
    // from 1 to 2 for the option, to 3 for its argument and to 4 for -release.
    for (int32_t a = 0; a < definition->argCount; ++a) {
      if (next >= argc || !argv[next]) return 0;
      if (!parseArgument(argv[next++], definition->argType, &record->args[a])) return 0;
    }
  }

  // Built-ins take effect only after every word has parsed, so a refusal in the loop above leaves
  // the debug level and language untouched. A refusal in this loop keeps what earlier records have
  // set.
  for (int32_t i = 0; i < gParsed.pool.used; ++i) {
    const CmdlineParsedOption* record = gParsed.pool.pointers[i];
    if (record->definition == kDebug) {
      if (gDebugLevel != -1) return 0;
      const int32_t level = record->args[0].asInt;
      if (level < 0 || level > 13) return 0;
      gDebugLevel = level + 1;
    } else if (record->definition == kRelease) {
      if (gDebugLevel != -1) return 0;
      gDebugLevel = 0;
    } else if (record->definition == kLanguage) {
      if (gLanguageIndex != -1) return 0;
      int32_t found = -1;
      for (int32_t l = 0; l < PATHS_LANGUAGE_COUNT && found < 0; ++l)
        if (strcasecmp(record->args[0].asString, pathsLanguageCode(l)) == 0) found = l;
      if (found < 0) return 0;
      gLanguageIndex = found;
    }
  }

  for (int32_t i = 0; i < kBuiltinCount; ++i)
    if (kBuiltins[i].required && !isParsed(&kBuiltins[i])) return 0;
  for (int32_t i = 0; i < gRegisteredCount; ++i)
    if (gRegistered[i].required && !isParsed(&gRegistered[i])) return 0;
  return 1;
}

// A registered option may be given twice; each use fills one of the four slots, and this finds the
// earlier one.
const CmdlineParsedOption* cmdlineFindOption(const char* name) {
  if (!name) return nullptr;
  for (int32_t i = 0; i < gParsed.pool.used; ++i)
    if (sameName(gParsed.pool.pointers[i]->definition->name, name)) return gParsed.pool.pointers[i];
  return nullptr;
}

// Empties the list only: the debug level and language index keep their values until
// cmdlineResetAll.
void cmdlineResetParsed() {
  while (gParsed.pool.used > 0) indexedPoolRelease(gParsed.pool, gParsed.pool.pointers[gParsed.pool.used - 1]);
}

int32_t cmdlineParsedCount() { return gParsed.pool.used; }
int32_t cmdlineDebugLevel() { return gDebugLevel; }
int32_t cmdlineLanguageIndex() { return gLanguageIndex; }

const char* cmdlineLanguageCode(int32_t index) { return pathsLanguageCode(index); }

void cmdlineResetAll() {
  cmdlineResetParsed();
  cmdlineFreeOptions();
  // Back to -1, as cmdlineParse would otherwise refuse the next -debug, -release or -language as a
  // repeat.
  gDebugLevel = -1;
  gLanguageIndex = -1;
}
