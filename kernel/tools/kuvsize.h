/*
 * Defines two parallel value types for a width and a height, one in int and one in double. An
 * integer size converts implicitly to the floating-point one, while the way back is the explicit
 * toSize, which rounds. Negative extents are allowed and mark a size as invalid.
 */
#pragma once
// Integer and floating-point sizes.

#include "kernel/kuvglobal.h"

namespace KUV {
// KeepAspectRatio gives the largest size that fits inside the target, KeepAspectRatioByExpanding
// the smallest that covers it.
enum AspectRatioMode { IgnoreAspectRatio = 0, KeepAspectRatio = 1, KeepAspectRatioByExpanding = 2 };
}

namespace Zarvik {

class KUV_EXPORT CkuvSize {
public:
    // A default size is -1 x -1, which is invalid and empty but not null.
    CkuvSize() noexcept : ht(-1), wd(-1) {}
    CkuvSize(int w, int h) noexcept : ht(h), wd(w) {}
    CkuvSize(const CkuvSize &) = default;
    CkuvSize &operator=(const CkuvSize &) = default;
    // The virtual destructor gives each object a vtable pointer, so a size is more than its two
    // ints in memory.
    virtual ~CkuvSize();

    bool isNull() const noexcept { return wd == 0 && ht == 0; }
    // 0 x 5 is empty and valid, yet not null, since isNull needs both extents to be 0.
    bool isEmpty() const noexcept { return wd < 1 || ht < 1; }
    bool isValid() const noexcept { return wd >= 0 && ht >= 0; }
    int width() const noexcept { return wd; }
    int height() const noexcept { return ht; }
    void setWidth(int w) noexcept { wd = w; }
    void setHeight(int h) noexcept { ht = h; }
    void transpose() noexcept;
    CkuvSize scaled(const CkuvSize &s, KUV::AspectRatioMode mode) const;
    // Takes the larger of each extent separately: 10 x 5 with 4 x 8 gives 10 x 8, where boundedTo
    // gives 4 x 5.
    CkuvSize expandedTo(const CkuvSize &s) const noexcept
    {
        return CkuvSize(wd > s.wd ? wd : s.wd, ht > s.ht ? ht : s.ht);
    }
    CkuvSize boundedTo(const CkuvSize &s) const noexcept
    {
        return CkuvSize(wd < s.wd ? wd : s.wd, ht < s.ht ? ht : s.ht);
    }

    CkuvSize &operator+=(const CkuvSize &s) noexcept { wd += s.wd; ht += s.ht; return *this; }
    CkuvSize &operator-=(const CkuvSize &s) noexcept { wd -= s.wd; ht -= s.ht; return *this; }
    friend bool operator==(const CkuvSize &a, const CkuvSize &b) noexcept { return a.wd == b.wd && a.ht == b.ht; }
    friend bool operator!=(const CkuvSize &a, const CkuvSize &b) noexcept { return !(a == b); }
    friend CkuvSize operator+(const CkuvSize &a, const CkuvSize &b) noexcept { return CkuvSize(a.wd + b.wd, a.ht + b.ht); }
    friend CkuvSize operator-(const CkuvSize &a, const CkuvSize &b) noexcept { return CkuvSize(a.wd - b.wd, a.ht - b.ht); }

private:
    int ht; // height first, as the value is laid out
    int wd;
};

class KUV_EXPORT CkuvSizeF {
public:
    CkuvSizeF() noexcept : wd(-1.0), ht(-1.0) {}
    CkuvSizeF(double w, double h) noexcept : wd(w), ht(h) {}
    CkuvSizeF(const CkuvSize &s) noexcept : wd(s.width()), ht(s.height()) {}
    CkuvSizeF(const CkuvSizeF &) = default;
    CkuvSizeF &operator=(const CkuvSizeF &) = default;
    virtual ~CkuvSizeF();

    bool isNull() const noexcept { return wd == 0.0 && ht == 0.0; }
    // The limit is 0 here and not 1, so a width of 0.5 does not make the size empty.
    bool isEmpty() const noexcept { return wd <= 0.0 || ht <= 0.0; }
    bool isValid() const noexcept { return wd >= 0.0 && ht >= 0.0; }
    double width() const noexcept { return wd; }
    double height() const noexcept { return ht; }
    void setWidth(double w) noexcept { wd = w; }
    void setHeight(double h) noexcept { ht = h; }
    void transpose() noexcept;
    CkuvSizeF scaled(const CkuvSizeF &s, KUV::AspectRatioMode mode) const;
    CkuvSize toSize() const;

    // Compares each extent through kuvFuzzyCompare, whereas the integer type compares exactly.
    friend KUV_EXPORT bool operator==(const CkuvSizeF &a, const CkuvSizeF &b) noexcept;
    friend bool operator!=(const CkuvSizeF &a, const CkuvSizeF &b) noexcept { return !(a == b); }

private:
    double wd; // width first, unlike the integer size
    double ht;
};

KUV_DECLARE_ELEMENT_KIND(CkuvSize, KUV_RELOCATABLE_TYPE)
KUV_DECLARE_ELEMENT_KIND(CkuvSizeF, KUV_RELOCATABLE_TYPE)

} // namespace Zarvik
