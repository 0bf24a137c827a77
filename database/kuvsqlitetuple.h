/*
 * Chooses at compile time which sqlite3_bind function carries a C++ value into a prepared
 * statement. bindSqliteParam reduces the argument to its plain type and calls the CkuvSqliteBinder
 * specialization for it, which hands back SQLite's own result code. A type without a
 * specialization, bool among them, stops the build.
 */
#pragma once
// Binding of one native value to one parameter of a prepared statement.

#include <sqlite3.h>

#include <cstdint>
#include <string>
#include <type_traits>

namespace Zarvik {

// The condition depends on T, so it fails only when an unsupported type is actually used.
template <typename T, typename Enable = void>
struct CkuvSqliteBinder {
    static_assert(sizeof(T) == 0, "this type cannot be bound to an sqlite parameter");
};

// Integers that always fit 32 signed bits.
template <typename T>
struct CkuvSqliteBinder<T, std::enable_if_t<std::is_integral<T>::value && !std::is_same<T, bool>::value &&
                                            (sizeof(T) < 4 || (sizeof(T) == 4 && std::is_signed<T>::value))>> {
    static int bind(sqlite3_stmt *stmt, int index, T value) { return sqlite3_bind_int(stmt, index, int(value)); }
};

// 32-bit unsigned values (data ids) keep their value; 64-bit values keep their bits.
template <typename T>
struct CkuvSqliteBinder<T, std::enable_if_t<std::is_integral<T>::value &&
                                            (sizeof(T) > 4 || (sizeof(T) == 4 && std::is_unsigned<T>::value))>> {
    static int bind(sqlite3_stmt *stmt, int index, T value)
    {
        // 4000000000u arrives unchanged, where a 32-bit bind would make it -294967296. The largest
        // unsigned 64-bit value is stored as -1.
        return sqlite3_bind_int64(stmt, index, sqlite3_int64(value));
    }
};

template <typename T>
struct CkuvSqliteBinder<T, std::enable_if_t<std::is_floating_point<T>::value>> {
    static int bind(sqlite3_stmt *stmt, int index, T value) { return sqlite3_bind_double(stmt, index, double(value)); }
};

// An empty text binds NULL.
template <>
struct CkuvSqliteBinder<std::string> {
    static int bind(sqlite3_stmt *stmt, int index, const std::string &value)
    {
        // A NOT NULL constraint therefore applies to an empty string too.
        if (value.empty())
            return sqlite3_bind_null(stmt, index);
        // SQLITE_TRANSIENT makes SQLite copy the text at once, so the string may go before the
        // statement is stepped.
        return sqlite3_bind_text(stmt, index, value.data(), int(value.size()), SQLITE_TRANSIENT);
    }
};

template <>
struct CkuvSqliteBinder<const char *> {
    static int bind(sqlite3_stmt *stmt, int index, const char *value)
    {
        if (!value || !*value)
            return sqlite3_bind_null(stmt, index);
        return sqlite3_bind_text(stmt, index, value, -1, SQLITE_TRANSIENT);
    }
};

// Needed for string literals as well: bindSqliteParam deduces char[4] for "abc", which decays to
// char * without the const.
template <>
struct CkuvSqliteBinder<char *> : CkuvSqliteBinder<const char *> {};

template <>
struct CkuvSqliteBinder<std::nullptr_t> {
    static int bind(sqlite3_stmt *stmt, int index, std::nullptr_t) { return sqlite3_bind_null(stmt, index); }
};

template <typename T>
int bindSqliteParam(sqlite3_stmt *stmt, int index, const T &value)
{
    return CkuvSqliteBinder<std::decay_t<T>>::bind(stmt, index, value);
}

} // namespace Zarvik
