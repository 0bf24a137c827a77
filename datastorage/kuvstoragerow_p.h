#pragma once
// Reads one row of a storage table, as the mirror "kuvmem.db" and the
// dictionary databases hold them.

#include "datastorage/kuvabstractdatastorage.h"

#include <sqlite3.h>

namespace Zarvik {

// Columns ID, NameID, CommSource, [DBSource,] RW, Block, ValueT, Value,
// DefValue, Max, Min: the mirror has no DBSource column, a dictionary does.
// False for a value type the storage does not know (the row is reported).
bool kuvReadStorageRow(sqlite3_stmt *stmt, bool withDBSource, tagStorageData &row);

} // namespace Zarvik
