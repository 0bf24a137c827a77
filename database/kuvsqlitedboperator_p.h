#pragma once

#include "database/kuvsqlitedb.h"

#include <string>

namespace Zarvik {

class CkuvSqliteDBOperatorPrivate {
public:
    explicit CkuvSqliteDBOperatorPrivate(CkuvSqliteDB *db) : db(db) {}

    CkuvSqliteDB *db;
    std::string table;
    // The operator holds the connection's lock from a prepare until the
    // prepared statement is finalized or the operator goes.
    bool holdsLock = false;
    // The statement the last prepare left in the connection; finalized with
    // the operator when the caller has not done so.
    sqlite3_stmt *prepared = nullptr;
};

} // namespace Zarvik
