/*
 * Stores bits behind a leading byte that holds the buffer's total bits minus the array's size; an
 * empty array has no bytes at all. The unused high bits of the last byte stay 0. Counting, growing
 * and merging rely on that, so the constructor, resize and inversion mask them off.
 */
#include "kernel/kuvbitarray.h"

#include <cstring>

namespace Zarvik {

namespace {
// Includes the leading byte: 10 bits need 1 + 17 / 8 = 3 bytes, and the leading byte then holds 24
// - 10 = 14.
int byteCount(int bits)
{
    return 1 + (bits + 7) / 8;
}
} // namespace

CkuvBitArray::CkuvBitArray(int size, bool value)
{
    if (size <= 0)
        return;
    d.resize(byteCount(size));
    kuint8 *c = reinterpret_cast<kuint8 *>(d.data());
    std::memset(c + 1, value ? 0xff : 0, d.size() - 1);
    *c = kuint8(d.size() * 8 - size);
    // For size 10 the mask is 3, which keeps the two used bits; a multiple of 8 has no spare bits
    // to clear.
    if (value && (size & 7))
        c[d.size() - 1] &= kuint8((1 << (size & 7)) - 1);
}

int CkuvBitArray::count(bool on) const
{
    int set = 0;
    const kuint8 *c = reinterpret_cast<const kuint8 *>(d.constData());
    for (int i = 1; i < d.size(); ++i)
        set += __builtin_popcount(c[i]);
    return on ? set : size() - set;
}

void CkuvBitArray::resize(int size)
{
    if (size <= 0) {
        d.resize(0);
        return;
    }
    const int oldBytes = d.size();
    const int newBytes = byteCount(size);
    d.resize(newBytes);
    kuint8 *c = reinterpret_cast<kuint8 *>(d.data());
    // Bits that become part of the array read 0: the old spare positions are
    // already 0, the new bytes are cleared here.
    if (newBytes > oldBytes)
        std::memset(c + oldBytes, 0, newBytes - oldBytes);
    // Shrinking from 16 to 10 clears the six dropped bits here, so growing again reads them as 0.
    if (size & 7)
        c[newBytes - 1] &= kuint8((1 << (size & 7)) - 1);
    *c = kuint8(newBytes * 8 - size);
}

// The end is exclusive. Filling 3 to 20 sets bits 3 to 7 singly, 8 to 15 with memset and 16 to 19
// singly.
void CkuvBitArray::fill(bool value, int begin, int end)
{
    KUV_ASSERT(begin >= 0 && end <= size());
    while (begin < end && (begin & 7))
        setBit(begin++, value);
    const int len = end - begin;
    if (len <= 0)
        return;
    const int whole = len & ~7;
    char *c = d.data();
    std::memset(c + 1 + (begin >> 3), value ? 0xff : 0, whole >> 3);
    begin += whole;
    while (begin < end)
        setBit(begin++, value);
}

namespace {
// Grows a to the larger size and merges b's data bytes into it with op;
// bytes of a beyond b stay as they are.
template <typename Op>
void mergeBytes(CkuvBitArray &a, CkuvByteArray &ad, const CkuvBitArray &b, const CkuvByteArray &bd, Op op)
{
    a.resize(a.size() > b.size() ? a.size() : b.size());
    if (ad.isEmpty())
        return;
    // The leading byte is skipped because resize has already set it for the merged size.
    kuint8 *a1 = reinterpret_cast<kuint8 *>(ad.data()) + 1;
    const kuint8 *a2 = reinterpret_cast<const kuint8 *>(bd.constData()) + 1;
    for (int i = 1; i < bd.size(); ++i, ++a1, ++a2)
        *a1 = op(*a1, *a2);
}
} // namespace

CkuvBitArray &CkuvBitArray::operator&=(const CkuvBitArray &other)
{
    mergeBytes(*this, d, other, other.d, [](kuint8 x, kuint8 y) { return kuint8(x & y); });
    // Bytes beyond other's end AND with nothing: they become 0.
    const int from = other.d.size() > 1 ? other.d.size() : 1;
    // Starting at 1 or later keeps the leading byte intact when other is empty.
    if (d.size() > from)
        std::memset(d.data() + from, 0, d.size() - from);
    return *this;
}

CkuvBitArray &CkuvBitArray::operator|=(const CkuvBitArray &other)
{
    mergeBytes(*this, d, other, other.d, [](kuint8 x, kuint8 y) { return kuint8(x | y); });
    return *this;
}

CkuvBitArray &CkuvBitArray::operator^=(const CkuvBitArray &other)
{
    mergeBytes(*this, d, other, other.d, [](kuint8 x, kuint8 y) { return kuint8(x ^ y); });
    return *this;
}

CkuvBitArray CkuvBitArray::operator~() const
{
    const int sz = size();
    CkuvBitArray a(sz);
    if (sz == 0)
        return a;
    const kuint8 *a1 = reinterpret_cast<const kuint8 *>(d.constData()) + 1;
    kuint8 *a2 = reinterpret_cast<kuint8 *>(a.d.data()) + 1;
    for (int i = 1; i < d.size(); ++i)
        *a2++ = kuint8(~*a1++);
    // Inversion turned the spare bits to 1, and count would include them.
    if (sz & 7)
        *(a2 - 1) &= kuint8((1 << (sz & 7)) - 1);
    return a;
}

// Works on a copy, so both operands stay unchanged and the result has the larger size.
CkuvBitArray operator&(const CkuvBitArray &a, const CkuvBitArray &b)
{
    CkuvBitArray tmp = a;
    tmp &= b;
    return tmp;
}

CkuvBitArray operator|(const CkuvBitArray &a, const CkuvBitArray &b)
{
    CkuvBitArray tmp = a;
    tmp |= b;
    return tmp;
}

CkuvBitArray operator^(const CkuvBitArray &a, const CkuvBitArray &b)
{
    CkuvBitArray tmp = a;
    tmp ^= b;
    return tmp;
}

} // namespace Zarvik
