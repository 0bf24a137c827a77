#pragma once
// Binds native values to the parameters of a prepared statement, left to right.

#include "database/kuvsqlitetuple.h"

namespace Zarvik {

// Binds first to parameter index, the next to index + 1, ...; stops at the
// first failing bind and returns its code; 0 when every bind succeeds.
inline int bindSqliteParams(sqlite3_stmt *, int)
{
    return SQLITE_OK;
}

template <typename First, typename... Rest>
int bindSqliteParams(sqlite3_stmt *stmt, int index, First &&first, Rest &&...rest)
{
    const int rc = bindSqliteParam(stmt, index, first);
    if (rc != SQLITE_OK)
        return rc;
    return bindSqliteParams(stmt, index + 1, std::forward<Rest>(rest)...);
}

} // namespace Zarvik
