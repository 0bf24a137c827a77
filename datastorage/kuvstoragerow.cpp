/*
 * Turns the current row of a storage query into a tagStorageData: the leading columns by position,
 * then the value columns in the form ValueT calls for.
 */
#include "datastorage/kuvstoragerow_p.h"

#include <string>

namespace Zarvik {

static std::string columnText(sqlite3_stmt *stmt, int column)
{
    const unsigned char *t = sqlite3_column_text(stmt, column);
    // The text call comes first, since it may convert the column and the byte count must be that
    // of the converted text. SQL NULL gives an empty string.
    return t ? std::string(reinterpret_cast<const char *>(t), size_t(sqlite3_column_bytes(stmt, column)))
             : std::string();
}

bool kuvReadStorageRow(sqlite3_stmt *stmt, bool withDBSource, tagStorageData &r)
{
    int c = 0;
    auto small = [&]() { return static_cast<unsigned char>(sqlite3_column_int64(stmt, c++)); };
    r.ID = static_cast<unsigned int>(sqlite3_column_int64(stmt, c++));
    r.NameID = columnText(stmt, c++);
    r.CommSource = small();
    // Without this column c does not move, so RW is read from column 3 instead of 4.
    if (withDBSource)
        r.DBSource = small();
    r.RW = small();
    r.Block = small();
    r.ValueT = small();
    CkuvVariant *values[] = {&r.Value, &r.DefValue, &r.Max, &r.Min};
    switch (r.ValueT) {
    case 1: case 2: case 3: case 4: case 5: case 6: case 7: case 12: case 14:
        for (int i = 0; i < 4; ++i)
            *values[i] = CkuvVariant(static_cast<long long>(sqlite3_column_int64(stmt, c + i)));
        return true;
    case 8: case 9:
        for (int i = 0; i < 4; ++i)
            *values[i] = CkuvVariant(sqlite3_column_double(stmt, c + i));
        return true;
    case 10:
        r.Value = CkuvVariant(columnText(stmt, c));
        r.DefValue = CkuvVariant(columnText(stmt, c + 1));
        return true;
    // A stored -1 becomes 18446744073709551615 here.
    case 11: case 13:
        for (int i = 0; i < 4; ++i)
            *values[i] = CkuvVariant(static_cast<unsigned long long>(sqlite3_column_int64(stmt, c + i)));
        return true;
    default:
        kuvDebug("CkuvMemoryDB::loadMemoryDB( id= %u ) : Unknown Type %u", r.ID, unsigned(r.ValueT));
        return false;
    }
}

} // namespace Zarvik
