/*
 * Turns calls with C++ arguments into SQLite statements for the table that selectTable has named.
 * Values travel by two routes: updateData writes them into the SQL text as literals, while
 * insertData, replaceData and the prepared statements write ? marks and pass the values
 * separately. Prepared work needs an order: prepareUpdate or prepareInsertOrReplace, then
 * executePrepared, then finalizePrepared, with the connection's lock held from the prepare on. The
 * typed operations check the connection and the table before they build a text, and give false or
 * an empty result if either is missing.
 */
#pragma once
// Typed operations on one table of an open connection: SQL texts built from
// field names and native values, one-shot and prepared statements.

#include "database/kuvsqlitedb.h"
#include "kernel/kuvglobal.h"

#include <charconv>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

namespace Zarvik {

// Any int may be passed: an unknown comparison writes " = ", an unknown verb
// "INSERT INTO ".
enum SqliteExpress : int {
    SqliteEqual = 1,
    SqliteNotEqual = 2,
    SqliteLess = 3,
    SqliteGreater = 4,
    SqliteLessEqual = 5,
    SqliteGreaterEqual = 6
};

enum SqliteOperator : int { SqliteInsert = 0, SqliteReplace = 1 };

enum SqliteFieldType : unsigned int {
    SqliteOther = 0,
    SqliteInt2 = 1,
    SqliteInt8 = 2,
    SqliteInt = 3,
    SqliteInteger = 4,
    SqliteNumeric = 5,
    SqliteReal = 6,
    SqliteText = 7,
    SqliteBlob = 8
};

struct tagSqliteField {
    std::string name;
    unsigned int type = SqliteOther; // SqliteFieldType
    unsigned int flags = 0;          // bit 0 NOT NULL, bit 1 PRIMARY KEY
};

// Only declared here. The unique_ptr member needs the complete type where the destructor is
// defined, so the destructor cannot move inline into this header.
class CkuvSqliteDBOperatorPrivate;

class KUV_EXPORT CkuvSqliteDBOperator {
public:
    explicit CkuvSqliteDBOperator(CkuvSqliteDB *db);
    // Ends a prepared statement the caller has left open and gives back the lock, so the
    // connection has to outlive the operator.
    ~CkuvSqliteDBOperator();
    KUV_DISABLE_COPY(CkuvSqliteDBOperator)

    void setSqliteDB(CkuvSqliteDB *db);
    CkuvSqliteDB *sqliteDB() const;
    void selectTable(const std::string &name);
    std::string currentTable() const;
    bool hasSelectTable() const;
    bool isValid() const;

    bool execute_helper(const std::string &sql) const;
    bool dropTable(const std::string &name);

    std::vector<std::string> tables() const;
    std::vector<tagSqliteField> fields(const std::string &table) const;

    // Largest table file importTable reads.
    enum { MaxImportBytes = 256 * 1024 * 1024 };
    bool exportTable(const std::string &path);
    bool importTable(const std::string &path);

    // Finalizes the statement that prepareUpdate or prepareInsertOrReplace left
    // in the connection and releases the connection's lock.
    void finalizePrepared();

    // A table or column name as it goes into SQL text: a plain identifier as it
    // is, anything else in double quotes with embedded double quotes doubled.
    static std::string identifier(const std::string &name);
    // Text as an SQL string literal, single quotes doubled.
    static std::string quoted(const std::string &text);
    // A double in the shortest text that reads back as the same value.
    static std::string doubleText(double value);

    // ---- text builders

    template <typename T>
    std::string field_value_helper(T &&value) const
    {
        using V = std::decay_t<T>;
        if constexpr (std::is_same<V, std::nullptr_t>::value) {
            return "NULL";
        } else if constexpr (std::is_same<V, bool>::value) {
            return value ? "1" : "0";
        } else if constexpr (std::is_integral<V>::value) {
            // Character types count as integers here: 'A' is written as 65.
            return std::to_string(value);
        } else if constexpr (std::is_floating_point<V>::value) {
            return doubleText(double(value));
        } else if constexpr (std::is_same<V, char *>::value || std::is_same<V, const char *>::value) {
            // A null pointer becomes NULL, while an empty text stays an empty string literal.
            // CkuvSqliteBinder differs: it binds NULL for both.
            const char *text = value;
            return text ? quoted(text) : std::string("NULL");
        } else {
            static_assert(std::is_same<V, std::string>::value, "no SQL text for this type");
            return quoted(value);
        }
    }

    // Takes one name and one value per call and recurses on the rest, so the arguments must come
    // in pairs: "a", 1, "b", "x" give a = 1 , b = 'x'.
    template <typename N, typename V, typename... Rest>
    std::string do_upate_helper(N &&name, V &&value, Rest &&...rest) const
    {
        std::string text = identifier(name) + " = " + field_value_helper(std::forward<V>(value));
        if constexpr (sizeof...(Rest) > 0)
            text += " , " + do_upate_helper(std::forward<Rest>(rest)...);
        return text;
    }

    template <typename... V>
    std::string do_sqlstr_helper(V &&...) const
    {
        std::string text;
        // Only the number of arguments counts; their values are not read. Three of them give " ?,
        // ?,  ?".
        for (size_t i = 0; i < sizeof...(V); ++i)
            text += i ? ",  ?" : " ?";
        return text;
    }

    template <typename... N>
    std::string do_fields_helper(N &&...names) const
    {
        // A braced list is evaluated from left to right, which keeps the fields in the order of
        // the arguments.
        std::string text;
        (void)std::initializer_list<int>{(appendField(text, ", ", fieldName(names)), 0)...};
        return text;
    }

    template <typename... N>
    std::string prepare_update_helper(N &&...names) const
    {
        std::string text;
        (void)std::initializer_list<int>{(appendField(text, "", identifier(names) + "=?, "), 0)...};
        // For a and b the text is now "a=?, b=?, ", and replacing the last two characters leaves
        // "a=?, b=? ". Without names the text is empty and size() - 2 would wrap round, hence the
        // test.
        if (!text.empty())
            text.replace(text.size() - 2, 2, " "); // the last one ends in "=? "
        return text;
    }

    template <typename... F>
    std::string sub_combine_sqlstr_helper(F &&...fields) const
    {
        std::string text;
        (void)std::initializer_list<int>{(appendField(text, ", ", columnDefinition(fields)), 0)...};
        return text;
    }

    // Builds the clause that selectData and prepareUpdate accept. Values are written as quoted
    // strings, numbers included: SqliteEqual, "id" and 5 give " WHERE id = '5' ". It is the
    // affinity of a numeric column that makes SQLite compare such a text as a number.
    template <typename T>
    std::string where(SqliteExpress op, const std::string &field, T &&value) const
    {
        using V = std::decay_t<T>;
        std::string text;
        if constexpr (std::is_same<V, std::string>::value)
            text = value;
        else if constexpr (std::is_same<V, char *>::value || std::is_same<V, const char *>::value)
        {
            const char *chars = value;
            text = chars ? std::string(chars) : std::string();
        }
        else if constexpr (std::is_floating_point<V>::value)
            text = doubleText(double(value));
        else
            text = std::to_string(value);
        // A lone ? stays unquoted so that it acts as a parameter for executePrepared; in quotes it
        // would be a one-character text.
        return " WHERE " + identifier(field) + expressText(op) + (text == "?" ? text : quoted(text)) + " ";
    }

    // ---- typed operations

    template <typename K, typename... Pairs>
    bool updateData(const std::string &keyField, K &&key, Pairs &&...pairs)
    {
        static_assert(sizeof...(Pairs) % 2 == 0, "updateData takes pairs of name and value");
        if (!isValid() || !hasSelectTable() || sizeof...(Pairs) == 0)
            return false;
        const std::string set = do_upate_helper(std::forward<Pairs>(pairs)...);
        // A null key gives "= NULL", which is true for no row, so nothing is updated.
        return execute_helper("UPDATE " + identifier(currentTable()) + " SET " + set + " WHERE " +
                              identifier(keyField) + " = " + field_value_helper(std::forward<K>(key)) + " ;");
    }

    // No column list is written, so the values must match the table's columns in number and order.
    template <typename... V>
    bool insertData(V &&...values)
    {
        return writeRow("INSERT INTO ", std::forward<V>(values)...);
    }

    // Takes its values as insertData does, but rows that clash with the new one on a primary key
    // or unique index are deleted first.
    template <typename... V>
    bool replaceData(V &&...values)
    {
        return writeRow("REPLACE INTO ", std::forward<V>(values)...);
    }

    template <typename... N>
    CkuvSqliteQueryResult selectData(std::string &&whereClause, N &&...names)
    {
        if (!isValid() || !hasSelectTable() || sizeof...(N) == 0)
            return CkuvSqliteQueryResult();
        // An empty clause selects all rows. A clause that is given must bring its own WHERE
        // keyword, as the text from where() does.
        const std::string text = "SELECT " + do_fields_helper(std::forward<N>(names)...) + " FROM " +
                                 identifier(currentTable()) + " " +
                                 (whereClause.empty() ? std::string(";") : whereClause + " ;");
        return sqliteDB()->query(text);
    }

    // SQLite numbers plain ? marks as they appear in the text, so the new column values come first
    // in executePrepared and the values for marks in the clause follow.
    template <typename... N>
    bool prepareUpdate(std::string &&whereClause, N &&...names)
    {
        if (!isValid() || !hasSelectTable() || sizeof...(N) == 0)
            return false;
        return prepareText("UPDATE " + identifier(currentTable()) + " SET " +
                           prepare_update_helper(std::forward<N>(names)...) +
                           (whereClause.empty() ? std::string(";") : whereClause + " ;"));
    }

    // Taking the first field apart from the pack makes at least one column obligatory.
    template <typename... N>
    bool prepareInsertOrReplace(SqliteOperator op, std::string &&firstField, N &&...names)
    {
        if (!isValid() || !hasSelectTable() || firstField.empty())
            return false;
        std::string fields = identifier(firstField);
        if constexpr (sizeof...(N) > 0)
            fields += ", " + do_fields_helper(std::forward<N>(names)...);
        // Passing names again after forwarding them does no harm, since do_sqlstr_helper merely
        // counts. For table t with id and name the text is "INSERT INTO t ( id, name )  VALUES (
        // ?,  ? );".
        return prepareText(std::string(op == SqliteReplace ? "REPLACE INTO " : "INSERT INTO ") +
                           identifier(currentTable()) + " ( " + fields + " ) " + " VALUES ( " +
                           do_sqlstr_helper(firstField, names...) + " );");
    }

    template <typename... V>
    bool executePrepared(V &&...values)
    {
        // An empty m_sql means that no prepare has built a statement yet.
        if (!isValid() || !hasSelectTable() || m_sql.empty())
            return false;
        return sqliteDB()->executeArgs(std::forward<V>(values)...);
    }

    // Text of the last statement built by prepareUpdate or prepareInsertOrReplace.
    const std::string &statementText() const { return m_sql; }

private:
    // The separator goes in front of a field, and an empty text marks the first one, which gets
    // none. prepare_update_helper passes an empty separator because its pieces carry their own
    // comma.
    static void appendField(std::string &text, const char *separator, const std::string &field)
    {
        if (!text.empty())
            text += separator;
        text += field;
    }
    // The star stays bare so that selectData can ask for all columns; in double quotes it would
    // name a single column called *.
    static std::string fieldName(const std::string &name) { return name == "*" ? name : identifier(name); }
    static std::string columnDefinition(const tagSqliteField &field);
    static const char *expressText(SqliteExpress op);

    // Both prepare calls end here with their finished text. The lock then stays with this operator
    // until the statement is finalized, so a prepare without finalizePrepared keeps it for the
    // operator's whole life.
    bool prepareText(const std::string &sql);
    // Prepares verb + table + VALUES, binds, steps once and finalizes.
    bool writeRowText(const std::string &sql, const std::function<int(sqlite3_stmt *)> &bind);

    template <typename... V>
    bool writeRow(const char *verb, V &&...values)
    {
        if (!isValid() || !hasSelectTable() || sizeof...(V) == 0)
            return false;
        // SQLite numbers parameters from 1. The lambda holds the values by reference, so it must
        // run before writeRowText returns and must not be kept.
        return writeRowText(verb + identifier(currentTable()) + " VALUES( " + do_sqlstr_helper(values...) + " );",
                            [&](sqlite3_stmt *stmt) { return bindSqliteParams(stmt, 1, values...); });
    }

    KUV_DECLARE_PRIVATE(CkuvSqliteDBOperator)
    std::unique_ptr<CkuvSqliteDBOperatorPrivate> d_ptr;
    std::string m_sql;
};

} // namespace Zarvik
