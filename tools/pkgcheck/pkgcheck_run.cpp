// pkgcheck's checks: each kind through the loader the program itself uses.
#include <unistd.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "content/cartridge/mailbox.h"
#include "emulator/console/emu.h"
#include "foundation/archive/archive.h"
#include "foundation/data/datatree.h"
#include "foundation/data/loc.h"
#include "foundation/files/file.h"
#include "foundation/files/paths.h"
#include "foundation/memory/heap.h"
#include "foundation/text/name_hash.h"
#include "media/audio/audio_manager.h"
#include "platform/audio/audio.h"
#include "platform/gfx/gfx.h"
#include "render/atlas.h"
#include "render/render_gfx.h"
#include "render/render_state.h"
#include "render/shader.h"
#include "render/texture.h"
#include "tools/pkgcheck/pkgcheck.h"
#include "ui/layout.h"

namespace pkgcheck {

// Defined in pkgcheck_list.cpp and not in the header. The declaration must stay outside the
// unnamed namespace, or it would name a different function.
const char* kindWord(Kind kind);

namespace {

// Heap 7 holds the audio engine's 24 MiB block and the banks.
constexpr size_t kArenaBytes = 256u << 20;
constexpr size_t kAudioBytes = 48u << 20;
// Larger entries than this are not read for a check (no asset of the package comes near).
constexpr uint32_t kMaxReadBytes = 64u << 20;

// Counts and prints the results. A section's file that fails goes through miss() as well, so a
// string table that does not load with 3 keys adds 4 names and 4 missing. checklist is a reference
// and must outlive the report.
struct Report {
  FILE* out;
  const std::string& checklist;
  uint32_t names = 0;
  uint32_t missing = 0;

  void found() { ++names; }
  void miss(Kind kind, const std::string& name, uint32_t line, const char* why = nullptr) {
    ++names;
    ++missing;
    std::fprintf(out, "missing %s %s (%s:%u)%s%s\n", kindWord(kind), name.c_str(), checklist.c_str(), line,
                 why ? ": " : "", why ? why : "");
  }
  // why is printed for a missing name and ignored for a found one, so callers may pass it
  // unconditionally.
  void check(bool ok, Kind kind, const Name& n, const char* why = nullptr) {
    if (ok) found();
    else miss(kind, n.text, n.line, why);
  }
};

// The whole contents of a package entry or loose file below the base folder. False when
// it is missing, unreadable or larger than kMaxReadBytes.
bool readEntry(const std::string& path, std::vector<uint8_t>& out) {
  ArchiveOpenEntry* entry = nullptr;
  uint32_t size = 0;
  if (archiveOpenEntry(path.c_str(), &size, &entry) != FILE_OK) return false;
  // The size is tested first, so an oversized entry is refused before a buffer is prepared for it.
  bool ok = size <= kMaxReadBytes && archiveEntryPrepare(entry, size, 16, HEAP_SYSTEM_SLOW) &&
            archiveEntryRead(entry, size) == FILE_OK;
  // Copied before the entry is closed, so the caller's bytes do not depend on it.
  if (ok) out.assign(static_cast<const uint8_t*>(entry->data), static_cast<const uint8_t*>(entry->data) + size);
  archiveCloseEntry(entry);
  return ok;
}

// [SECTION] Kinds

void checkEntries(const Section& s, Report& r) {
  for (const Name& n : s.names) r.check(archiveExists(n.text.c_str()) == 1, s.kind, n);
}

// The first step names the tree and the others its nested children: "A/B/C" loads A, finds B in it
// and then C in B.
void checkTrees(const Section& s, Report& r) {
  for (const Name& n : s.names) {
    const std::string& path = n.text;
    size_t slash = path.find('/');
    const DataTreeNode* node = dataTreeLoad(path.substr(0, slash).c_str());
    // A step that is not found leaves node null, which ends the walk and reports the whole path as
    // missing.
    while (node && slash != std::string::npos) {
      const size_t next = path.find('/', slash + 1);
      // The last step has no further slash and takes the rest of the path; slash then becomes npos
      // and the loop ends.
      node = node->findChild(path.substr(slash + 1, next == std::string::npos ? std::string::npos : next - slash - 1).c_str());
      slash = next;
    }
    r.check(node != nullptr, s.kind, n);
  }
}

void checkStrings(const Section& s, Report& r) {
  locTablesInit();
  pathsSetLanguageFolder();
  // The tables are initialised and the language folder set before this load; the tables are
  // initialised again after the checks, so that one section's table is not left for the next.
  const bool loaded = locLoadTable(s.args[0].c_str()) == 1;
  if (!loaded) r.miss(s.kind, "Strings\\" + s.args[0] + ".lang", s.line, "the string table does not load");
  // When the table did not load, the names are reported missing without a lookup.
  for (const Name& n : s.names) r.check(loaded && locHasText(n.text.c_str()) == 1, s.kind, n);
  locTablesInit();
}

// Widgets are compared by name hash, since that is what a layout record is matched on here. image
// is declared before layout and lives until after the layout is released.
void checkWidgets(const Section& s, Report& r) {
  std::vector<uint8_t> image;
  UiLayoutRelocation layout{};
  char reason[160] = "";
  const std::string path = "UI\\" + s.args[0] + ".eui";
  const bool read = readEntry(path, image) && !image.empty() &&
                    uiLayoutRead(image.data(), image.size(), &layout, reason, sizeof reason) == 1;
  // The reader's own reason is preferred; it stays empty when the file could not be read at all.
  if (!read) r.miss(s.kind, path, s.line, reason[0] ? reason : "missing or unreadable");
  for (const Name& n : s.names) {
    const int32_t hash = nameHash(n.text.c_str());
    bool found = false;
    // read guards the records, which are not looked at when the layout failed. The scan stops at
    // the first match.
    for (int32_t i = 0; read && i < layout.recordCount && !found; ++i) found = layout.records[i].nameHash == hash;
    r.check(found, s.kind, n);
  }
  uiLayoutRelease(&layout);
}

int32_t headless() { return 1; }

void checkEvents(const Section& s, Report& r) {
  // Set before initialize() so that the engine can already ask for headless mode while it starts.
  audioSetHeadlessQuery(headless);
  if (!ClAudioManager::initialize()) {
    r.miss(s.kind, "Audio\\" + s.args[0] + ".bank", s.line, "the audio engine does not start");
    for (const Name& n : s.names) r.miss(s.kind, n.text, n.line);
    return;
  }
  const std::string strings = s.args[0] + ".strings";
  // The strings bank goes first because events are looked up by path below; if it fails, the main
  // bank is not tried.
  const bool banks = ClAudioManager::loadMetadataContainer(strings.c_str()) == 1 &&
                     ClAudioManager::loadMetadataContainer(s.args[0].c_str()) == 1;
  if (!banks) r.miss(s.kind, "Audio\\" + s.args[0] + ".bank", s.line, "the bank or its strings do not load");
  for (const Name& n : s.names) {
    // The checklist leaves out the prefix: "Menu/Open" is looked up as "event:/Menu/Open". Without
    // the banks the instance stays empty and counts as missing.
    const AudioInstance instance = banks ? ClAudioManager::createEventInstance(("event:/" + n.text).c_str()) : AudioInstance{};
    r.check(bool(instance), s.kind, n);
    if (instance) audioInstanceRelease(instance);
  }
  // The engine is started and stopped per section, so a later events section loads its own banks.
  ClAudioManager::shutdown();
  audioSetHeadlessQuery(nullptr);
}

// A global because the debug sink is a plain function with no context argument. A later line
// replaces the earlier one, so a failed shader is reported with the last message.
std::string g_lastGfxLine;
void keepGfxLine(const char* line) { g_lastGfxLine = line; }

// Shaders and atlases need the headless device; made once for both.
struct Device {
  GfxDeviceSet set{};
  bool up = false;
  std::string error;
  bool start() {
    // Creation is tried once. A failure leaves error non-empty, and later sections then report the
    // same reason without another attempt.
    if (up || !error.empty()) return up;
    char text[256] = "";
    GfxCreateDesc desc{};
    desc.width = 16;
    desc.height = 16;
    if (!gfxCreateHeadless(desc, &set, text, sizeof text)) {
      // The fallback text keeps error non-empty, which the test at the top of start() relies on.
      error = text[0] ? text : "no headless device";
      return false;
    }
    renderGfxSet(set, 16.0f, 16.0f);
    shaderSystemInit();
    up = true;
    return true;
  }
  // Undoes start() in reverse: shaders go while the device exists, and the renderer is given an
  // empty set before the device is destroyed.
  ~Device() {
    if (!up) return;
    shaderShutdown();
    renderGfxSet(GfxDeviceSet{}, 0.0f, 0.0f);
    gfxDestroy(&set);
  }
};

void checkShaders(const Section& s, Report& r, Device& device) {
  if (!device.start()) {
    for (const Name& n : s.names) r.miss(s.kind, n.text, n.line, device.error.c_str());
    return;
  }
  GfxDebugSink previous = gfxSetDebugSink(keepGfxLine);
  for (const Name& n : s.names) {
    // Cleared per shader, or a failure without a message would be blamed on an earlier shader's
    // line.
    g_lastGfxLine.clear();
    RenderStateDesc state;
    renderStateDesc2D(&state);
    const ClShader* shader = shaderCreate(n.text.c_str(), &state);
    r.check(shader && shader->working, s.kind, n, g_lastGfxLine.empty() ? nullptr : g_lastGfxLine.c_str());
  }
  // The earlier sink is put back, so keepGfxLine() receives no lines outside this section.
  gfxSetDebugSink(previous);
  shaderCacheClear();
}

void checkAtlas(const Section& s, Report& r, Device& device) {
  if (!device.start()) {
    for (const Name& n : s.names) r.miss(s.kind, n.text, n.line, device.error.c_str());
    return;
  }
  textureManagerInit();
  atlasMapCreate();
  const bool loaded = atlasLoad(s.args[0].c_str(), s.args[1].c_str()) == 1;
  if (!loaded) r.miss(s.kind, s.args[0] + ".atf", s.line, "the atlas does not load");
  // Entries are found under the alias, not the atlas name, so its hash is worked out once for all
  // lookups.
  const int32_t alias = nameHash(s.args[1].c_str());
  for (const Name& n : s.names) {
    const AtlasEntryRef* ref = loaded ? atlasFindEntryByHash(alias, nameHash(n.text.c_str())) : nullptr;
    // An entry that exists but has no page also counts as missing.
    r.check(ref && ref->page, s.kind, n);
  }
  atlasShutdown();
  textureManagerShutdown();
}

// The machine's buffers (the emulator keeps pointers to them while it runs).
struct Machine {
  std::vector<uint8_t> rom;
  std::vector<uint8_t> picture = std::vector<uint8_t>(emu::EMU_FRAME_BUFFER_BYTES);
  std::vector<int16_t> samples = std::vector<int16_t>(size_t(emu::EMU_MAX_FRAME_SAMPLES) * 2);
  emu::EmuInitArgs args{};
  // The body runs before the vectors are destroyed, so the emulator stops while its buffers still
  // exist.
  ~Machine() { emu::emuStop(); }
};

// Work RAM is 64 KiB with the two bytes of each 16-bit word swapped. The mask wraps the address
// into it and ^ 1 picks the other byte of the pair: offset 0x10 is read at index 0x11.
uint32_t mailByte(uint32_t field) { return emu::emuGetWorkRam()[((MB_BASE + field) & 0xFFFF) ^ 1]; }

// Restores image into a machine running rom: play must begin for players within
// PKGCHECK_PLAY_FRAMES frames. Null when it does, else why not.
const char* playsFrom(Machine& m, const std::vector<uint8_t>& image, uint32_t players) {
  // args is a member, not a local, so the pointer given to emuLoadRom() stays valid as long as the
  // machine.
  m.args = emu::EmuInitArgs{0, m.picture.data(), m.samples.data(), m.rom.data(), int32_t(m.rom.size())};
  emu::emuSetInputCallback(nullptr);
  emu::emuSetSpriteLineCallback(nullptr);
  emu::emuSetLine0Callback(nullptr);
  emu::emuLoadRom(&m.args);
  // The outcome of the load is read from the running state, which must hold before an image can be
  // restored.
  if (!emu::emuIsRunning()) return "the ROM does not load";
  const char* why = nullptr;
  if (emu::emuLoadState(image.data(), uint32_t(image.size())) != 1) {
    why = "the machine refuses the image";
  } else {
    bool playing = false;
    for (uint32_t f = 0; f < PKGCHECK_PLAY_FRAMES && !playing; ++f) {
      int32_t w = 0, h = 0, n = 0;
      emu::emuRunFrame(&w, &h, &n);
      // Both bytes must be right after the same frame; play with the other number of players does
      // not count. The loop stops at the first frame that fits.
      playing = mailByte(MB_PHASE) == MB_PHASE_PLAY && mailByte(MB_PLAYERS) == players;
    }
    // The 10 is written out in the text and must be changed together with PKGCHECK_PLAY_FRAMES.
    if (!playing) why = "play does not begin within 10 frames (an image of another ROM?)";
  }
  // Stopped after each image, so the next one starts from a newly loaded ROM.
  emu::emuStop();
  return why;
}

void checkStartStates(const Section& s, Report& r) {
  // One machine serves the whole section: the ROM is read once and loaded again for each image.
  Machine m;
  const std::string romPath = "ROMs\\" + s.args[0] + ".bin";
  const bool rom = readEntry(romPath, m.rom) && !m.rom.empty();
  if (!rom) r.miss(s.kind, romPath, s.line, "missing or unreadable");
  for (const Name& n : s.names) {
    // "Stage 2" gives the name "Stage" and 2 players. The parser has already ensured two words,
    // the second being 1 or 2.
    const std::string name = n.text.substr(0, n.text.find_first_of(" \t"));
    const uint32_t players = n.text.back() == '2' ? 2 : 1;
    std::vector<uint8_t> image;
    // Tested even without a ROM, so a missing image is still reported as such.
    if (!readEntry("ROMs\\" + name, image) || image.empty()) {
      r.miss(s.kind, name, n.line, "missing or unreadable");
      continue;
    }
    const char* why = rom ? playsFrom(m, image, players) : "no ROM to restore it into";
    r.check(why == nullptr, s.kind, Name{name, n.line}, why);
  }
}

// The engine pieces the loaders stand on, for one run.
struct Engine {
  // True when this run started the memory system. If the caller already had it up, it is left
  // running at the end.
  bool memoryHere = false;
  bool start() {
    memoryHere = !memIsUp();
    if (memoryHere && !memStartUp(kArenaBytes, kAudioBytes)) return false;
    // The pools, lock and paths are set up before pkgcheckRun() mounts the archive, and after the
    // memory they may draw on.
    filePoolInit();
    fileLockCreate();
    pathsInit();
    archivePoolInit();
    archiveEntryPoolInit();
    archiveMountRequestPoolInit();
    locTablesInit();
    return true;
  }
  // Cached trees and tables go before the archives, and memory last, since the earlier steps may
  // still release blocks.
  ~Engine() {
    dataTreeCacheClear();
    locTablesInit();
    archiveUnmountAll();
    fileLockRelease();
    if (memoryHere) memShutDown();
  }
};

struct Folder {
  std::string previous;
  bool entered = false;
  bool enter(const std::string& path) {
    // The old folder must be known before leaving it; if it cannot be read, the folder is not
    // changed.
    char cwd[PATH_MAX] = "";
    if (!getcwd(cwd, sizeof cwd)) return false;
    previous = cwd;
    entered = chdir(path.c_str()) == 0;
    return entered;
  }
  ~Folder() {
    // A destructor cannot return an error, so a failed return is only printed.
    if (entered && chdir(previous.c_str()) != 0) std::perror("pkgcheck: cannot return to the working folder");
  }
};

} // namespace

int pkgcheckRun(const std::string& package, const std::string& checklistFile, const std::vector<Section>& sections,
                FILE* out) {
  // Declared first and so destroyed last: the engine is torn down while the package is still the
  // working folder.
  Folder folder;
  if (!folder.enter(package)) {
    std::fprintf(out, "pkgcheck: cannot enter the package folder %s\n", package.c_str());
    return 2;
  }
  // The checklist's path is only printed from here on, so the changed folder does not affect it.
  Report report{out, checklistFile};
  {
    // The inner block ends the engine before the summary is printed, which keeps the summary the
    // last line even if the teardown prints.
    Engine engine;
    if (!engine.start()) {
      std::fprintf(out, "pkgcheck: no memory for the engine\n");
      return 2;
    }
    // A package without an archive is all loose files.
    archiveMount();
    // Declared after engine, so it is destroyed first. It costs nothing until a shader or atlas
    // section calls start().
    Device device;
    for (const Section& s : sections) {
      // No default case, so a compiler can warn when a new Kind has no check.
      switch (s.kind) {
        case Kind::Entries: checkEntries(s, report); break;
        case Kind::Atlas: checkAtlas(s, report, device); break;
        case Kind::Widgets: checkWidgets(s, report); break;
        case Kind::Strings: checkStrings(s, report); break;
        case Kind::Events: checkEvents(s, report); break;
        case Kind::Trees: checkTrees(s, report); break;
        case Kind::Shaders: checkShaders(s, report, device); break;
        case Kind::StartStates: checkStartStates(s, report); break;
      }
    }
  }
  std::fprintf(out, "pkgcheck: %u names, %u missing\n", report.names, report.missing);
  return report.missing ? 1 : 0;
}

} // namespace pkgcheck
