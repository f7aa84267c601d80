// String table internals, for the module and its tests.
#pragma once

#include "foundation/data/loc.h"

// Unloads every table, handing each kept entry to closeEntry (null: entries are not
// closed), and empties the pool.
void locResetTables(void (*closeEntry)(ArchiveOpenEntry*));
// The table at load position index, or null.
const StringTable* locTableAt(int32_t index);
