// String tables loaded through the archive from the language folder.

#include "foundation/data/loc.h"
#include "foundation/data/loc_internal.h"

#include "foundation/archive/archive.h"
#include "foundation/data/data_path_internal.h"
#include "foundation/files/paths.h"
#include "foundation/memory/heap.h"
#include "foundation/text/name_hash.h"

namespace {

// Adapts archiveCloseEntry to the callback type that locResetTables takes.
void closeTableEntry(ArchiveOpenEntry* entry) { archiveCloseEntry(entry); }

bool tableLoaded(int32_t hash) {
  for (int32_t i = 0; i < locTableCount(); ++i) {
    if (locTableAt(i)->nameHash == hash) return true;
  }
  return false;
}

} // namespace

void locTablesInit() { locResetTables(closeTableEntry); }

int32_t locLoadTable(const char* name) {
  // These refusals come before any archive work, so a refused call has nothing to release.
  if (!name || tableLoaded(nameHash(name)) || locTableCount() >= LOC_TABLE_COUNT) return 0;
  char path[PATHS_TEXT_CHARS] = {0};
  // A failed append ends the chain, so a partly built path is never opened. The name "menu" gives
  // the language folder followed by Strings/menu.lang.
  if (!dataPathAppend(path, sizeof path, pathsLanguageFolder()) || !dataPathAppend(path, sizeof path, "Strings/") ||
      !dataPathAppend(path, sizeof path, name) || !dataPathAppend(path, sizeof path, ".lang")) {
    return 0;
  }
  pathNormalise(path);
  uint32_t size = 0;
  ArchiveOpenEntry* entry = nullptr;
  if (archiveOpenEntry(path, &size, &entry) != FILE_OK) return 0;
  // From here until registration succeeds this function owns the open entry, so each failure path
  // has to close it.
  if (!archiveEntryPrepare(entry, size, 16, HEAP_SYSTEM_SLOW) || archiveEntryRead(entry, size) != FILE_OK) {
    archiveCloseEntry(entry);
    return 0;
  }
  // The entry stays open: it owns the image the table reads.
  archiveEntryCloseFile(entry);
  // Success hands the entry to the table, which closes it on reset; a refusal leaves it here to be
  // closed.
  if (!locRegisterTable(name, entry->data, size, entry)) {
    archiveCloseEntry(entry);
    return 0;
  }
  return 1;
}
