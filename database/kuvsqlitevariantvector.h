/*
 * Reads the cells of a result row as the C++ type the caller names. That type selects one of three
 * toValue forms; each fetches the cell through cellAt, looks at the kind it holds and converts it.
 * Nulls and missing columns come back as zero or an empty string. Column indexes start at 0.
 */
#pragma once
// One result row: a shared vector of cells, read column by column through toValue.

#include "database/kuvmultiany.h"
#include "kernel/kuvvector.h"

#include <charconv>
#include <string>
#include <type_traits>

namespace Zarvik {

class CkuvSqliteVariantVector : public CkuvVector<CkuvMultiAny> {
public:
    CkuvSqliteVariantVector() = default;
    CkuvSqliteVariantVector(const CkuvVector<CkuvMultiAny> &other) : CkuvVector<CkuvMultiAny>(other) {}

    // Integral form: every integral R reads as long long; the caller narrows.
    template <typename R>
    std::enable_if_t<std::is_integral<R>::value, long long> toValue(int index) const
    {
        CkuvMultiAny cell;
        // cellAt must come first, since the cell is filled only when it succeeds. Text is not
        // parsed: a cell holding "42" reads as 0.
        if (!cellAt(index, cell) || cell.is<std::nullptr_t>() || cell.is<std::string>())
            return 0;
        // The fraction is cut off, not rounded: 2.9 gives 2 and -2.9 gives -2.
        if (cell.is<double>())
            return static_cast<long long>(cell.get<double>());
        return cell.get<long long>();
    }

    template <typename R>
    std::enable_if_t<std::is_floating_point<R>::value, R> toValue(int index) const
    {
        CkuvMultiAny cell;
        if (!cellAt(index, cell) || cell.is<std::nullptr_t>() || cell.is<std::string>())
            return R(0);
        // Integers beyond the precision of R are rounded; a double is exact up to 2 to the power
        // of 53.
        if (cell.is<long long>())
            return R(cell.get<long long>());
        return R(cell.get<double>());
    }

    template <typename R>
    std::enable_if_t<std::is_same<R, std::string>::value, std::string> toValue(int index) const
    {
        CkuvMultiAny cell;
        if (!cellAt(index, cell) || cell.is<std::nullptr_t>())
            return std::string();
        if (cell.is<long long>())
            return std::to_string(cell.get<long long>());
        if (cell.is<double>()) {
            // Six significant digits are kept, so 0.1234567 reads as 0.123457 and 1234567.0 as
            // 1.23457e+06. Such texts fit well within 32 characters.
            char text[32];
            const auto end =
                std::to_chars(text, text + sizeof text, cell.get<double>(), std::chars_format::general, 6);
            return std::string(text, end.ptr);
        }
        return cell.get<std::string>();
    }

private:
    // A column outside the row reads as an empty value, with a diagnostic.
    bool cellAt(int index, CkuvMultiAny &cell) const
    {
        if (index < 0 || index >= count()) {
            kuvDebug("CkuvSqliteVariantVector::toValue: no column %d in a row of %d columns", index, int(count()));
            return false;
        }
        cell = value(index);
        return true;
    }
};

KUV_DECLARE_ELEMENT_KIND(CkuvSqliteVariantVector, KUV_RELOCATABLE_TYPE)

} // namespace Zarvik
