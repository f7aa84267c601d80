// pkgcheck: checks that a package holds every name a checklist says the program loads,
// each resolved through the engine's own loaders.
//
//   pkgcheck PACKAGE CHECKLIST
//
// PACKAGE is the package folder (the program's base folder: its AR_win32 archive pair
// and the loose files below it). CHECKLIST is a text of sections, one name a line:
//
//   [entries]              package entries (archive entry or loose file): archiveExists
//   [atlas NAME ALIAS]     entries of atlas NAME loaded as ALIAS: atlasLoad, atlasFindEntry
//   [widgets LAYOUT]       widget names of UI/<LAYOUT>.eui, read by the layout reader
//   [strings TABLE]        keys of the string table TABLE: locLoadTable, locHasText
//   [events BANK]          events of Audio/<BANK>.bank (with "<BANK>.strings" loaded
//                          first): the audio manager creates an instance of each
//   [trees]                Tree/Child/... paths: dataTreeLoad, then findChild per step
//   [shaders]              shader programs built from Shaders/ on the headless device
//   [startstates ROM]      NAME PLAYERS: ROMs\NAME restored into the machine running
//                          ROMs\<ROM>.bin, which must begin play for PLAYERS players
//                          within PKGCHECK_PLAY_FRAMES frames
//
// A '#' that starts a line or follows white space starts a comment; blank lines are
// skipped; names keep their inner spaces ("Master Bank"). Every name that does not
// resolve prints one line "missing KIND NAME (CHECKLIST:LINE)[: why]", and a section's
// file that does not load (the atlas, layout, string table, bank or ROM) one line of its
// own path before its names' lines, counted as a name; the last line is
// "pkgcheck: N names, M missing". Exit code 0 when nothing is missing, 1 when something
// is, 2 for a usage error, an unreadable or malformed checklist, or a package folder
// that cannot be entered.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace pkgcheck {

inline constexpr uint32_t PKGCHECK_PLAY_FRAMES = 10;
// Checklists larger than this are refused (a checklist is a page of names, not a dump).
inline constexpr size_t PKGCHECK_MAX_CHECKLIST_BYTES = 4u << 20;

enum class Kind { Entries, Atlas, Widgets, Strings, Events, Trees, Shaders, StartStates };

struct Name {
  std::string text;
  uint32_t line = 0;
};

struct Section {
  Kind kind = Kind::Entries;
  std::vector<std::string> args;  // the header's words after the kind
  uint32_t line = 0;
  std::vector<Name> names;
};

// Parses a checklist. False with error "file:line: reason" for an unknown kind, a header
// with the wrong number of words, a name before any header, a start-state line that is
// not "NAME 1|2", an unterminated header or a NUL byte.
bool pkgcheckParse(const std::string& text, const std::string& file, std::vector<Section>& out, std::string& error);

// Runs the checks of the parsed checklist on the package folder, printing missing names
// and the summary to out. The exit code as above. Changes the working folder to the
// package (restored before it returns).
int pkgcheckRun(const std::string& package, const std::string& checklistFile, const std::vector<Section>& sections,
                FILE* out);

int pkgcheckMain(int argc, const char* const* argv);

} // namespace pkgcheck
