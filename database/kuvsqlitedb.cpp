/*
 * Runs SQL on one sqlite connection and turns result cells into typed values or JSON. query()
 * prepares a statement into m_stmt and readRows() steps it to the end, with a table of converters
 * chosen by the type of the cell. Statements form a stack: m_stmt is the top, m_replaced holds the
 * outer ones, and finalizing the top brings back the next live one. jsonTransaction() runs
 * whatever is on top, so the caller prepares first and keeps the lock across both calls. That lock
 * is recursive, which lets the locking methods call one another.
 */
#include "database/kuvsqlitedb.h"
#include "kernel/text/kuvbytearray.h"
#include "kernel/text/kuvjsonreader.h"
#include "kernel/text/kuvstring.h"

#include <stdexcept>

namespace Zarvik {

namespace {

// The blob is fetched before its size, the order sqlite recommends, so the size belongs to the
// bytes returned. A zero-length blob comes back as a null pointer and becomes an empty string.
std::string columnBytes(sqlite3_stmt *stmt, int column)
{
    const void *bytes = sqlite3_column_blob(stmt, column);
    const int size = sqlite3_column_bytes(stmt, column);
    return bytes && size > 0 ? std::string(static_cast<const char *>(bytes), size_t(size)) : std::string();
}

std::string columnText(sqlite3_stmt *stmt, int column)
{
    const unsigned char *text = sqlite3_column_text(stmt, column);
    // sqlite returns null for a NULL cell or when memory runs out, and a std::string must not be
    // built from null.
    return text ? std::string(reinterpret_cast<const char *>(text)) : std::string();
}

// Reads a lead byte, then checks the bytes it calls for. E2 82 AC passes: E2 asks for two more, 82
// lies within 80 to BF, and AC is a continuation byte. ED A0 80, a surrogate, fails because ED
// lowers the upper bound to 9F.
bool isUtf8(const std::string &bytes)
{
    const unsigned char *p = reinterpret_cast<const unsigned char *>(bytes.data());
    const unsigned char *end = p + bytes.size();
    while (p < end) {
        const unsigned char c = *p++;
        if (c < 0x80)
            continue;
        int more;
        unsigned char low = 0x80, high = 0xBF; // bounds of the second byte
        if (c >= 0xC2 && c <= 0xDF) {
            more = 1;
        } else if (c >= 0xE0 && c <= 0xEF) {
            more = 2;
            if (c == 0xE0)
                low = 0xA0; // no overlong forms
            else if (c == 0xED)
                high = 0x9F; // no surrogates
        } else if (c >= 0xF0 && c <= 0xF4) {
            more = 3;
            if (c == 0xF0)
                low = 0x90;
            else if (c == 0xF4)
                high = 0x8F; // nothing above U+10FFFF
        } else {
            // Stray continuation bytes, the overlong leads C0 and C1, and F5 to FF cannot start a
            // sequence.
            return false;
        }
        // The length test must come first: with a lead byte at the very end, p equals end and may
        // not be read.
        if (end - p < more || *p < low || *p > high)
            return false;
        // The second byte has passed its range check; the later ones only need the top bits 10.
        for (int i = 1; i < more; ++i)
            if ((p[i] & 0xC0) != 0x80)
                return false;
        p += more;
    }
    return true;
}

// JSON text is UTF-8: bytes that are none (blobs, text stored as raw bytes)
// become replacement characters, as decoding the text as UTF-8 makes them.
bool writeJsonString(rapidjson::Writer<rapidjson::StringBuffer> &w, const std::string &bytes)
{
    if (isUtf8(bytes))
        return w.String(bytes.data(), rapidjson::SizeType(bytes.size()));
    const CkuvByteArray valid = CkuvString::fromUtf8(bytes.data(), int(bytes.size())).toUtf8();
    return w.String(valid.constData(), rapidjson::SizeType(valid.size()));
}

} // namespace

// Keyed by the type of the cell, since sqlite lets rows of one column differ in type. Blobs arrive
// as std::string, not as the blob alternative, so text and blob cells are fetched with the same
// type.
std::unordered_map<int, CkuvSqliteCommonQueryHelper::Converter> CkuvSqliteCommonQueryHelper::m_valmap = {
    {SQLITE_INTEGER, [](sqlite3_stmt *s, int c) { return CkuvMultiAny(static_cast<long long>(sqlite3_column_int64(s, c))); }},
    {SQLITE_FLOAT, [](sqlite3_stmt *s, int c) { return CkuvMultiAny(sqlite3_column_double(s, c)); }},
    {SQLITE_TEXT, [](sqlite3_stmt *s, int c) { return CkuvMultiAny(columnText(s, c)); }},
    {SQLITE_BLOB, [](sqlite3_stmt *s, int c) { return CkuvMultiAny(columnBytes(s, c)); }},
    {SQLITE_NULL, [](sqlite3_stmt *, int) { return CkuvMultiAny(nullptr); }},
};

std::unordered_map<int, CkuvSqliteJsonHelper::Builder> CkuvSqliteJsonHelper::m_builderMap = {
    {SQLITE_INTEGER, [](rapidjson::Writer<rapidjson::StringBuffer> &w, sqlite3_stmt *s, int c) {
         return w.Int64(sqlite3_column_int64(s, c));
     }},
    {SQLITE_FLOAT, [](rapidjson::Writer<rapidjson::StringBuffer> &w, sqlite3_stmt *s, int c) {
         // The writer refuses infinity by default and returns false, so a caller has to check the
         // result.
         return w.Double(sqlite3_column_double(s, c));
     }},
    {SQLITE_TEXT, [](rapidjson::Writer<rapidjson::StringBuffer> &w, sqlite3_stmt *s, int c) {
         return writeJsonString(w, columnText(s, c));
     }},
    {SQLITE_BLOB, [](rapidjson::Writer<rapidjson::StringBuffer> &w, sqlite3_stmt *s, int c) {
         return writeJsonString(w, columnBytes(s, c));
     }},
    {SQLITE_NULL, [](rapidjson::Writer<rapidjson::StringBuffer> &w, sqlite3_stmt *, int) { return w.Null(); }},
};

CkuvJsonDocument::CkuvJsonDocument() = default;
CkuvJsonDocument::~CkuvJsonDocument() = default;

namespace {
// How long a write waits for another connection's lock on the same file.
const int BusyTimeoutMs = 2000;
} // namespace

// The writer keeps a pointer to m_buffer, so m_buffer must stay declared before m_writer.
CkuvSqliteDB::CkuvSqliteDB() : m_writer(m_buffer) {}

CkuvSqliteDB::~CkuvSqliteDB()
{
    close();
}

int CkuvSqliteDB::open(const std::string &path)
{
    return open(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
}

int CkuvSqliteDB::open(const std::string &path, int flags)
{
    CkuvSqliteDBLocker locker(*this);
    // Tests the handle rather than m_isOpen: a failed sqlite3_open_v2() usually leaves a handle
    // too, and it has to be released before being overwritten.
    if (m_db)
        close();
    m_result = sqlite3_open_v2(path.c_str(), &m_db, flags, nullptr);
    m_isOpen = m_result == SQLITE_OK;
    // Another connection (a second kind of control data, an export, a
    // reader of the file) may hold the file's lock for a moment: wait for it
    // rather than fail and lose the row being written.
    if (m_isOpen)
        sqlite3_busy_timeout(m_db, BusyTimeoutMs);
    return m_result;
}

int CkuvSqliteDB::open()
{
    return open(":memory:");
}

bool CkuvSqliteDB::close()
{
    CkuvSqliteDBLocker locker(*this);
    if (!m_db)
        return true;
    finalizeStatement();
    int rc = sqlite3_close(m_db);
    sqlite3_stmt *pending = nullptr;
    // sqlite3_close() answers SQLITE_BUSY while statements remain, and the call above finalized
    // only the current one. Each pass finalizes one more and tries again: with two left over, that
    // is busy, finalize, busy, finalize, closed.
    while (rc == SQLITE_BUSY) {
        pending = sqlite3_next_stmt(m_db, pending);
        if (!pending) {
            rc = SQLITE_OK; // nothing left to finalize
            break;
        }
        const int frc = sqlite3_finalize(pending);
        if (frc == SQLITE_OK) {
            pending = nullptr;
            rc = sqlite3_close(m_db);
        } else if (frc != SQLITE_BUSY) {
            // sqlite3_finalize() repeats the error of the statement's last run, so close() can
            // return false although the connection is let go below.
            rc = frc;
            break;
        }
    }
    if (rc != SQLITE_OK)
        sqlite3_close_v2(m_db); // the handle is released once its last statement goes
    m_result = rc;
    m_db = nullptr;
    m_stmt = nullptr;
    // These pointers belong to the closed connection and must not be restored into m_stmt of the
    // next one.
    m_replaced.clear();
    m_isOpen = false;
    return rc == SQLITE_OK;
}

bool CkuvSqliteDB::prepare(const std::string &sql)
{
    CkuvSqliteDBLocker locker(*this);
    sqlite3_stmt *made = nullptr;
    // With no tail pointer passed, only the first statement in sql is compiled.
    m_result = sqlite3_prepare_v2(m_db, sql.c_str(), -1, &made, nullptr);
    if (m_result != SQLITE_OK) {
        sqlite3_finalize(made);
        return false;
    }
    if (m_stmt)
        m_replaced.push_back(m_stmt);
    m_stmt = made;
    return true;
}

// Only compares addresses with the connection's own list, so stmt may already be finalized.
// Without a connection nothing is live.
bool CkuvSqliteDB::isLive(sqlite3_stmt *stmt) const
{
    for (sqlite3_stmt *s = m_db ? sqlite3_next_stmt(m_db, nullptr) : nullptr; s; s = sqlite3_next_stmt(m_db, s)) {
        if (s == stmt)
            return true;
    }
    return false;
}

// With A, B and C prepared in turn, m_stmt is C and m_replaced holds A and B. If B was finalized
// by hand, finalizing C pops B, finds it dead, and makes A current again.
void CkuvSqliteDB::finalizeStatement()
{
    CkuvSqliteDBLocker locker(*this);
    if (!m_stmt)
        return;
    sqlite3_finalize(m_stmt);
    m_stmt = nullptr;
    // Statements their owners finalized by hand meanwhile are skipped.
    while (!m_stmt && !m_replaced.empty()) {
        sqlite3_stmt *outer = m_replaced.back();
        m_replaced.pop_back();
        if (isLive(outer))
            m_stmt = outer;
    }
}

void CkuvSqliteDB::finalizeStatement(sqlite3_stmt *stmt)
{
    CkuvSqliteDBLocker locker(*this);
    if (!stmt)
        return;
    // The current statement takes the other overload, so that the one it replaced comes back.
    if (stmt == m_stmt) {
        finalizeStatement();
        return;
    }
    for (auto it = m_replaced.begin(); it != m_replaced.end(); ++it) {
        if (*it == stmt) {
            m_replaced.erase(it);
            // The entry is dropped either way, but only a live statement is finalized, as doing it
            // twice is undefined.
            if (isLive(stmt))
                sqlite3_finalize(stmt);
            return;
        }
    }
}

bool CkuvSqliteDB::exec(const std::string &sql)
{
    CkuvSqliteDBLocker locker(*this);
    m_result = sqlite3_exec(m_db, sql.c_str(), nullptr, nullptr, nullptr);
    return m_result == SQLITE_OK;
}

CkuvSqliteQueryResult CkuvSqliteDB::query(const std::string &sql)
{
    CkuvSqliteDBLocker locker(*this);
    if (!prepare(sql))
        return CkuvSqliteQueryResult();
    return readRows();
}

CkuvSqliteQueryResult CkuvSqliteDB::readRows()
{
    // Also runs when buildCommonQuery() throws, so an unknown cell type leaves no statement
    // behind.
    CkuvSqliteStatementFinalizer finalizer(this);
    int step = SQLITE_DONE;
    CkuvSqliteQueryResult rows = CkuvSqliteCommonQueryHelper::buildCommonQuery(m_stmt, &step);
    // On success m_result keeps the code it had; only a failed step overwrites it.
    if (!rows)
        m_result = step;
    return rows;
}

// A query that matches nothing gives an empty list behind a valid pointer. If a step fails, the
// rows read so far are dropped and the pointer is null.
CkuvSqliteQueryResult CkuvSqliteCommonQueryHelper::buildCommonQuery(sqlite3_stmt *stmt, int *stepResult)
{
    auto rows = std::make_shared<CkuvList<CkuvSqliteVariantVector>>();
    const int columns = sqlite3_column_count(stmt);
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        CkuvSqliteVariantVector row;
        row.reserve(columns);
        for (int column = 0; column < columns; ++column) {
            // The type is asked before the value is read, because a conversion by sqlite can make
            // it undefined afterwards.
            const auto converter = m_valmap.find(sqlite3_column_type(stmt, column));
            if (converter == m_valmap.end()) {
                sqlite3_reset(stmt);
                throw std::invalid_argument("can not find this type");
            }
            row.append(converter->second(stmt, column));
        }
        rows->append(row);
    }
    sqlite3_reset(stmt);
    if (stepResult)
        *stepResult = rc;
    if (rc != SQLITE_DONE)
        return CkuvSqliteQueryResult();
    return rows;
}

CkuvMultiAny CkuvSqliteDB::value(sqlite3_stmt *stmt, const int &column, unsigned int &out)
{
    const int type = sqlite3_column_type(stmt, column);
    if (type != SQLITE_INTEGER && type != SQLITE_NULL)
        throw std::invalid_argument("request data type error");
    // NULL reads as 0. The column is read as its low 32 bits and cast back, so a stored 3000000000
    // comes through as -1294967296 and ends as 3000000000 again.
    out = static_cast<unsigned int>(sqlite3_column_int(stmt, column));
    return CkuvMultiAny(out);
}

bool CkuvSqliteDB::jsonTransaction(const rapidjson::Document &document)
{
    CkuvSqliteDBLocker locker(*this);
    if (!m_stmt || !document.IsArray()) {
        kuvDebug("CkuvSqliteDB::jsonTransaction: %s", m_stmt ? "the document is no array" : "no prepared statement");
        return false;
    }
    CkuvSqliteTransaction transaction(this);
    if (!transaction.isActive())
        return false;
    for (const auto &element : document.GetArray()) {
        if (!element.IsObject()) {
            kuvDebug("CkuvSqliteDB::jsonTransaction: an element is no object");
            m_stepResult = SQLITE_MISMATCH;
            {
                transaction.rollback();
                return false;
            }
        }
        // A member missing from this element binds NULL, not the previous element's value.
        sqlite3_clear_bindings(m_stmt);
        // Members are bound by position, in the order kuvJsonMembers() gives them; their names are
        // not matched to columns. A member beyond the last parameter makes the bind fail and rolls
        // everything back.
        int slot = 1;
        for (const auto &member : kuvJsonMembers(element)) {
            const auto &value = element.FindMember(member.name)->value;
            if (value.IsNull()) {
                m_stepResult = sqlite3_bind_null(m_stmt, slot);
            } else if (value.IsString()) {
                // Bound without a copy, so the document must stay alive and unchanged until the
                // bindings are cleared.
                m_stepResult = sqlite3_bind_text(m_stmt, slot, value.GetString(), int(value.GetStringLength()),
                                                 SQLITE_STATIC);
            } else if (value.IsInt()) {
                m_stepResult = sqlite3_bind_int(m_stmt, slot, value.GetInt());
            } else if (value.IsInt64()) {
                m_stepResult = sqlite3_bind_int64(m_stmt, slot, value.GetInt64());
            } else if (value.IsNumber()) {
                // Takes fractions and integers beyond the signed 64-bit range:
                // 18446744073709551615 is bound as a double.
                m_stepResult = sqlite3_bind_double(m_stmt, slot, value.GetDouble());
            } else {
                kuvDebug("CkuvSqliteDB::jsonTransaction: can not find this type.");
                // Booleans, nested arrays and nested objects end here and undo the whole import.
                m_stepResult = SQLITE_MISMATCH;
            }
            if (m_stepResult != SQLITE_OK)
                {
                transaction.rollback();
                return false;
            }
            ++slot;
        }
        m_stepResult = sqlite3_step(m_stmt);
        // sqlite refuses new bindings on a statement that has been stepped and not reset, so the
        // next element depends on this.
        sqlite3_reset(m_stmt);
        if (m_stepResult != SQLITE_DONE)
            {
                transaction.rollback();
                return false;
            }
    }
    // Nothing may point into the document once it is gone.
    sqlite3_clear_bindings(m_stmt);
    return transaction.commit();
}

// The lock is taken before BEGIN and kept even if BEGIN fails, so callers check isActive(). sqlite
// does not nest BEGIN, so a second transaction on the connection is inactive. IMMEDIATE claims the
// write lock here, so the wait for other connections comes before any row is written.
CkuvSqliteTransaction::CkuvSqliteTransaction(CkuvSqliteDB *db) : m_db(db)
{
    m_db->lock();
    m_active = m_db->exec("BEGIN IMMEDIATE");
}

CkuvSqliteTransaction::~CkuvSqliteTransaction()
{
    // Rolled back before the unlock, so no other thread's statement can slip into the open
    // transaction.
    if (m_active)
        rollback();
    m_db->unlock();
}

bool CkuvSqliteTransaction::commit()
{
    if (!m_active)
        return false;
    if (m_db->exec("COMMIT")) {
        m_active = false;
        return true;
    }
    // rollback() runs through exec(), which overwrites m_result; the code of the failed COMMIT is
    // put back for the caller.
    const int commitResult = m_db->m_result;
    rollback();
    m_db->m_result = commitResult;
    return false;
}

bool CkuvSqliteTransaction::rollback()
{
    if (!m_active)
        return false;
    // Cleared before ROLLBACK runs, so the destructor does not try again if it fails, for example
    // because sqlite had already rolled back by itself.
    m_active = false;
    return m_db->exec("ROLLBACK");
}

} // namespace Zarvik
