#include "database/kuvsqlitedboperator.h"
#include "kernel/text/kuvjsonreader.h"
#include "database/kuvsqlitedboperator_p.h"
#include "kernel/file/kuvfilegate.h"
#include "kernel/file/kuvutils.h"
#include "kernel/platform/kuvfileio.h"

#include <rapidjson/error/en.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace Zarvik {

namespace {

const char *const kFieldTypeWords[] = {nullptr,     " INT2 ", " INT8 ", " INT ",  " INTEGER ",
                                       " NUMERIC ", " REAL ", " TEXT ", " BLOB "};

// ASCII letters, digits and '_', not starting with a digit, and no keyword.
bool isPlainIdentifier(const std::string &name)
{
    if (name.empty() || (name[0] >= '0' && name[0] <= '9'))
        return false;
    for (char c : name)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_'))
            return false;
    return !sqlite3_keyword_check(name.data(), int(name.size()));
}

// Text between two quote characters, each quote character inside doubled.
std::string enclosed(const std::string &text, char quote)
{
    std::string result(1, quote);
    for (char c : text) {
        result += c;
        if (c == quote)
            result += quote;
    }
    return result + quote;
}

} // namespace

CkuvSqliteDBOperator::CkuvSqliteDBOperator(CkuvSqliteDB *db) : d_ptr(new CkuvSqliteDBOperatorPrivate(db)) {}

CkuvSqliteDBOperator::~CkuvSqliteDBOperator()
{
    finalizePrepared();
}

void CkuvSqliteDBOperator::setSqliteDB(CkuvSqliteDB *db)
{
    finalizePrepared();
    d_func()->db = db;
}

CkuvSqliteDB *CkuvSqliteDBOperator::sqliteDB() const
{
    return d_func()->db;
}

void CkuvSqliteDBOperator::selectTable(const std::string &name)
{
    d_func()->table = name;
}

std::string CkuvSqliteDBOperator::currentTable() const
{
    return d_func()->table;
}

bool CkuvSqliteDBOperator::hasSelectTable() const
{
    return !d_func()->table.empty();
}

bool CkuvSqliteDBOperator::isValid() const
{
    const CkuvSqliteDB *db = d_func()->db;
    return db && db->m_isOpen;
}

bool CkuvSqliteDBOperator::execute_helper(const std::string &sql) const
{
    return d_func()->db->exec(sql);
}

bool CkuvSqliteDBOperator::dropTable(const std::string &name)
{
    if (!isValid())
        return false;
    return execute_helper("DROP TABLE " + identifier(name));
}

std::string CkuvSqliteDBOperator::identifier(const std::string &name)
{
    return isPlainIdentifier(name) ? name : enclosed(name, '"');
}

std::string CkuvSqliteDBOperator::quoted(const std::string &value)
{
    return enclosed(value, '\'');
}

namespace {

// Reads number texts the way sqlite reads them in SQL text, which is not
// correctly rounded for every text. One private in-memory connection per
// thread, so no lock is needed.
class SqliteNumberReader {
public:
    SqliteNumberReader()
    {
        if (sqlite3_open_v2(":memory:", &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_MEMORY, nullptr) == SQLITE_OK)
            sqlite3_prepare_v2(m_db, "SELECT ?1", -1, &m_stmt, nullptr);
    }
    ~SqliteNumberReader()
    {
        sqlite3_finalize(m_stmt);
        sqlite3_close(m_db);
    }
    SqliteNumberReader(const SqliteNumberReader &) = delete;
    SqliteNumberReader &operator=(const SqliteNumberReader &) = delete;

    // True when sqlite reads text as value, bit for bit (or when it cannot be
    // asked, so that the text stays as it is).
    bool readsBack(const std::string &text, double value)
    {
        if (!m_stmt)
            return true;
        double back = 0.0;
        if (sqlite3_bind_text(m_stmt, 1, text.data(), int(text.size()), SQLITE_STATIC) == SQLITE_OK
            && sqlite3_step(m_stmt) == SQLITE_ROW)
            back = sqlite3_column_double(m_stmt, 0);
        sqlite3_reset(m_stmt);
        sqlite3_clear_bindings(m_stmt);
        return std::memcmp(&back, &value, sizeof value) == 0;
    }

private:
    sqlite3 *m_db = nullptr;
    sqlite3_stmt *m_stmt = nullptr;
};

// The value in scientific notation with `digits` significant digits, its
// last digit moved by `step` units; empty where that changes the digit count.
std::string digitsNear(double value, int digits, int step)
{
    char text[40];
    const std::to_chars_result r =
        std::to_chars(text, text + sizeof text, value, std::chars_format::scientific, digits - 1);
    const std::string whole(text, r.ptr);
    const size_t e = whole.find('e');
    const bool negative = whole[0] == '-';
    std::string mantissa;
    for (size_t i = negative ? 1 : 0; i < e; ++i)
        if (whole[i] != '.')
            mantissa += whole[i];
    if (step != 0) {
        const unsigned long long moved = std::stoull(mantissa) + (long long)step;
        const std::string movedText = std::to_string(moved);
        if (movedText.size() != mantissa.size())
            return std::string();
        mantissa = movedText;
    }
    return (negative ? "-" : "") + mantissa.substr(0, 1) + "." + mantissa.substr(1) + whole.substr(e);
}

} // namespace

std::string CkuvSqliteDBOperator::doubleText(double value)
{
    std::string text = kuv_double_to_text(value);
    // Whole numbers and zeros are read exactly; infinities and NaN have no
    // number text sqlite would take anyway.
    if (text.find_first_of(".e") == std::string::npos || !std::isfinite(value))
        return text;
    thread_local SqliteNumberReader reader;
    if (reader.readsBack(text, value))
        return text;
    // Seventeen significant digits are read back where the shortest text is
    // not, mostly. Where sqlite misreads those too (some values below about
    // 1e-290, and more where it reads without extended precision, as on 32-bit
    // ARM), texts around the value of 17, then 19 digits are tried, nearest
    // first, for one that sqlite reads as the value; if none, the nearest is kept.
    for (int digits : {17, 19}) {
        for (int step = 0; step <= 300; ++step) {
            for (int sign : {-1, 1}) {
                if (step == 0 && sign > 0)
                    continue;
                const std::string candidate = digitsNear(value, digits, sign * step);
                if (!candidate.empty() && reader.readsBack(candidate, value))
                    return candidate;
            }
        }
    }
    return digitsNear(value, 17, 0);
}

std::string CkuvSqliteDBOperator::columnDefinition(const tagSqliteField &field)
{
    KUV_ASSERT_X(field.type >= SqliteInt2 && field.type <= SqliteBlob, "CkuvSqliteDBOperator::sub_combine_sqlstr_helper",
                 "field type out of range");
    std::string text = identifier(field.name) + kFieldTypeWords[field.type];
    if (field.flags & 2)
        text += " PRIMARY KEY ";
    if (field.flags & 1)
        text += " NOT NULL ";
    return text;
}

const char *CkuvSqliteDBOperator::expressText(SqliteExpress op)
{
    switch (op) {
    case SqliteNotEqual:
        return " != ";
    case SqliteLess:
        return " < ";
    case SqliteGreater:
        return " > ";
    case SqliteLessEqual:
        return " <= ";
    case SqliteGreaterEqual:
        return " >= ";
    default:
        return " = ";
    }
}

bool CkuvSqliteDBOperator::prepareText(const std::string &sql)
{
    KUV_D(CkuvSqliteDBOperator);
    m_sql = sql;
    if (!d->holdsLock) {
        d->db->lock();
        d->holdsLock = true;
    }
    // Preparing again replaces this operator's own statement.
    d->db->finalizeStatement(d->prepared);
    d->prepared = nullptr;
    const bool prepared = d->db->prepare(sql);
    if (prepared)
        d->prepared = d->db->m_stmt;
    return prepared;
}

void CkuvSqliteDBOperator::finalizePrepared()
{
    KUV_D(CkuvSqliteDBOperator);
    if (!d->db)
        return;
    // Current or replaced by a nested prepare, the statement is still ours;
    // one the caller finalized itself is no longer the connection's.
    d->db->finalizeStatement(d->prepared);
    d->prepared = nullptr;
    if (d->holdsLock) {
        d->holdsLock = false;
        d->db->unlock();
    }
}

bool CkuvSqliteDBOperator::writeRowText(const std::string &sql, const std::function<int(sqlite3_stmt *)> &bind)
{
    CkuvSqliteDB *db = sqliteDB();
    CkuvSqliteDBLocker locker(*db);
    if (!db->prepare(sql))
        return false;
    bool done = false;
    if (bind(db->m_stmt) == SQLITE_OK) {
        db->m_result = sqlite3_step(db->m_stmt);
        sqlite3_reset(db->m_stmt);
        done = db->m_result == SQLITE_DONE;
    }
    db->finalizeStatement();
    return done;
}

std::vector<std::string> CkuvSqliteDBOperator::tables() const
{
    std::vector<std::string> names;
    if (!isValid())
        return names;
    const CkuvSqliteQueryResult rows = sqliteDB()->query("SELECT NAME FROM sqlite_master WHERE TYPE = 'table';");
    if (!rows)
        return names;
    for (int i = 0; i < rows->count(); ++i)
        names.push_back(rows->at(i).toValue<std::string>(0));
    return names;
}

std::vector<tagSqliteField> CkuvSqliteDBOperator::fields(const std::string &table) const
{
    std::vector<tagSqliteField> result;
    if (!isValid())
        return result;
    const CkuvSqliteQueryResult rows = sqliteDB()->query("PRAGMA table_info( " + identifier(table) + " );");
    if (!rows)
        return result;
    static const char *const words[] = {"INT2", "INT8", "INT", "INTEGER", "NUMERIC", "REAL", "TEXT", "BLOB"};
    for (int i = 0; i < rows->count(); ++i) {
        const CkuvSqliteVariantVector &row = rows->at(i);
        tagSqliteField field;
        field.name = row.toValue<std::string>(1);
        const std::string type = row.toValue<std::string>(2);
        for (unsigned code = 0; code < 8; ++code)
            if (type == words[code])
                field.type = code + 1;
        result.push_back(field);
    }
    return result;
}

namespace {

// Line layout of an exported table: a line break after every comma and every
// opening brace and before every "}," -- outside strings only, so that text
// values stay as they are and the file stays valid JSON.
std::string layoutJson(const char *json, size_t size)
{
    std::string text;
    text.reserve(size + size / 8);
    bool inString = false;
    for (size_t i = 0; i < size; ++i) {
        const char c = json[i];
        if (inString) {
            text += c;
            if (c == '\\' && i + 1 < size)
                text += json[++i];
            else if (c == '"')
                inString = false;
            continue;
        }
        if (c == '"')
            inString = true;
        else if (c == '}' && i + 1 < size && json[i + 1] == ',')
            text += '\n';
        text += c;
        if (c == ',' || c == '{')
            text += '\n';
    }
    return text;
}

std::string upperAscii(const char *name)
{
    std::string key = name ? name : "";
    for (char &c : key)
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
    return key;
}

// Writes the whole text; a short write or a failed close leaves no partial file.
bool writeWholeFile(const std::string &path, const std::string &text)
{
    FILE *file = kuv_fopen(path.c_str(), "wb");
    if (!file) {
        kuvDebug("CkuvSqliteDBOperator::exportTable: cannot open %s: %s", path.c_str(), std::strerror(errno));
        return false;
    }
    const size_t written = std::fwrite(text.data(), 1, text.size(), file);
    int error = written == text.size() ? 0 : errno;
    if (std::fclose(file) != 0 && !error)
        error = errno;
    if (written != text.size() || error) {
        kuvDebug("CkuvSqliteDBOperator::exportTable: short write to %s: %s", path.c_str(),
                 std::strerror(error ? error : EIO));
        if (kuv_is_regular_file(path.c_str()) == 1)
            kuv_unlink(path.c_str());
        return false;
    }
    return true;
}

// The whole regular file at path, of at most maxBytes, in a block of its own
// size (a growing array would reserve up to twice the file); refusals as
// the gate's, and a file that grows while it is read is refused too.
bool readWholeFile(const std::string &path, kint64 maxBytes, CkuvByteArray *data, std::string *why)
{
    const int fd = CkuvFileGate::openFile(path, maxBytes, nullptr, why);
    if (fd < 0)
        return false;
    struct stat st;
    bool ok = ::fstat(fd, &st) == 0;
    if (!ok)
        *why = std::strerror(errno);
    const int size = ok ? int(st.st_size) : 0;
    if (ok && size > 0) {
        data->reserve(size + 1); // resize() then stays within the block
        data->resize(size);
        if (data->size() != size) {
            ok = false;
            *why = "out of memory";
        }
    }
    int done = 0;
    while (ok) {
        char extra;
        const bool probe = done == size;
        const auto n = ::read(fd, probe ? &extra : data->data() + done, probe ? 1u : unsigned(size - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            ok = false;
            *why = std::strerror(errno);
        } else if (n == 0) {
            break;
        } else if (probe) {
            ok = false;
            *why = "grew while read";
        } else {
            done += int(n);
        }
    }
    ::close(fd);
    if (!ok) {
        *data = CkuvByteArray();
        return false;
    }
    data->resize(done);
    return true;
}

// The reader's error code for a refused text: a nesting past the limit ends
// the parse as a handler's stop, text after the root is a second root.
int jsonErrorCode(const tagJsonReadError &error)
{
    switch (error.kind) {
    case tagJsonReadError::None:
        return rapidjson::kParseErrorNone;
    case tagJsonReadError::TooDeep:
        return rapidjson::kParseErrorTermination;
    case tagJsonReadError::TrailingData:
        return rapidjson::kParseErrorDocumentRootNotSingular;
    case tagJsonReadError::Syntax:
        break;
    }
    for (int code = rapidjson::kParseErrorDocumentEmpty; code <= rapidjson::kParseErrorUnspecificSyntaxError; ++code)
        if (error.reason == rapidjson::GetParseError_En(rapidjson::ParseErrorCode(code)))
            return code;
    return rapidjson::kParseErrorTermination;
}

} // namespace

bool CkuvSqliteDBOperator::exportTable(const std::string &path)
{
    if (!isValid() || !hasSelectTable())
        return false;
    CkuvSqliteDB *db = sqliteDB();
    CkuvSqliteDBLocker locker(*db);
    if (!db->prepare("SELECT * FROM " + identifier(currentTable()) + " ;"))
        return false;
    CkuvSqliteStatementFinalizer finalizer(db);

    sqlite3_stmt *stmt = db->m_stmt;
    db->m_buffer.Clear();
    db->m_writer.Reset(db->m_buffer);
    db->m_writer.StartArray();
    const int columns = sqlite3_column_count(stmt);
    int rows = 0;
    while ((db->m_stepResult = sqlite3_step(stmt)) == SQLITE_ROW) {
        db->m_writer.StartObject();
        for (int column = 0; column < columns; ++column) {
            const std::string key = upperAscii(sqlite3_column_name(stmt, column));
            db->m_writer.Key(key.data(), rapidjson::SizeType(key.size()));
            const auto builder = CkuvSqliteJsonHelper::m_builderMap.find(sqlite3_column_type(stmt, column));
            if (builder == CkuvSqliteJsonHelper::m_builderMap.end())
                throw std::invalid_argument("can not find this type");
            if (!builder->second(db->m_writer, stmt, column)) {
                kuvDebug("CkuvSqliteDBOperator::exportTable: column %s of row %d cannot be written as JSON",
                         key.c_str(), rows + 1);
                sqlite3_reset(stmt);
                return false;
            }
        }
        db->m_writer.EndObject();
        ++rows;
    }
    sqlite3_reset(stmt);
    if (db->m_stepResult != SQLITE_DONE)
        return false;
    db->m_writer.EndArray();
    if (rows == 0)
        return false;
    return writeWholeFile(path, layoutJson(db->m_buffer.GetString(), db->m_buffer.GetSize()));
}

bool CkuvSqliteDBOperator::importTable(const std::string &path)
{
    if (!isValid() || !hasSelectTable())
        return false;
    // A pipe, device or oversized file named as the table's file is refused
    // at once instead of holding or exhausting the caller.
    CkuvByteArray data;
    std::string why;
    if (!readWholeFile(path, MaxImportBytes, &data, &why)) {
        if (!CkuvFileGate::missing(why))
            kuvDebug("CkuvSqliteDBOperator::importTable: cannot read %s: %s", path.c_str(), why.c_str());
        return false;
    }
    const std::vector<tagSqliteField> columns = fields(currentTable());
    if (columns.empty())
        return false;
    std::string sql = "REPLACE  INTO " + identifier(currentTable()) + " VALUES( ";
    for (size_t i = 1; i < columns.size(); ++i)
        sql += " ?,";
    sql += " ?);";

    // Parsed where it was read: near the size cap a second copy of the file
    // would not fit a 32-bit panel. The document's strings point into data,
    // which outlives it.
    CkuvJsonDocument document;
    tagJsonReadError error;
    if (!kuvReadJsonInPlace(document, data.data(), size_t(data.size()), &error)) {
        kuvDebug("%d", jsonErrorCode(error));
        kuvDebug("CkuvSqliteDBOperator::importTable: %s: %s", path.c_str(), error.text().c_str());
        return false;
    }
    CkuvSqliteDB *db = sqliteDB();
    CkuvSqliteDBLocker locker(*db);
    if (!db->prepare(sql))
        return false;
    const bool done = db->jsonTransaction(document);
    db->finalizeStatement();
    return done;
}

} // namespace Zarvik
