#pragma once
// Implicitly shared array of bits kept in one byte array: byte 0 holds the
// number of spare bit positions (8 to 15), bit i lies in byte 1 + i / 8 at
// position i % 8. Spare positions of the last byte stay 0, so equal bits
// mean equal bytes.

#include "kernel/text/kuvbytearray.h"
#include "kernel/kuvglobal.h"

namespace Zarvik {

class CkuvBitRef;

class KUV_EXPORT CkuvBitArray {
public:
    CkuvBitArray() {}
    explicit CkuvBitArray(int size, bool value = false);

    int size() const { return d.size() ? (d.size() << 3) - *reinterpret_cast<const kuint8 *>(d.constData()) : 0; }
    int count() const { return size(); }
    // The number of bits that are on (true) or off (false).
    int count(bool on) const;
    bool isEmpty() const { return d.isEmpty(); }

    void detach() { d.detach(); }
    bool isDetached() const { return d.isDetached(); }
    void clear() { d.clear(); }
    void resize(int size);
    void truncate(int pos)
    {
        if (pos < size())
            resize(pos);
    }

    bool testBit(int i) const
    {
        KUV_ASSERT(i >= 0 && i < size());
        return (byte(i) & (1 << (i & 7))) != 0;
    }
    void setBit(int i)
    {
        KUV_ASSERT(i >= 0 && i < size());
        mutableByte(i) |= kuint8(1 << (i & 7));
    }
    void setBit(int i, bool value)
    {
        if (value)
            setBit(i);
        else
            clearBit(i);
    }
    void clearBit(int i)
    {
        KUV_ASSERT(i >= 0 && i < size());
        mutableByte(i) &= kuint8(~(1 << (i & 7)));
    }
    bool toggleBit(int i)
    {
        KUV_ASSERT(i >= 0 && i < size());
        const kuint8 b = kuint8(1 << (i & 7));
        kuint8 &c = mutableByte(i);
        const bool was = (c & b) != 0;
        c ^= b;
        return was;
    }
    bool at(int i) const { return testBit(i); }
    CkuvBitRef operator[](int i);
    bool operator[](int i) const { return testBit(i); }

    // Sets every bit to value, after resizing to size when size >= 0.
    bool fill(bool value, int size = -1)
    {
        *this = CkuvBitArray(size < 0 ? this->size() : size, value);
        return true;
    }
    // Sets the bits begin .. end - 1.
    void fill(bool value, int begin, int end);

    CkuvBitArray &operator&=(const CkuvBitArray &other);
    CkuvBitArray &operator|=(const CkuvBitArray &other);
    CkuvBitArray &operator^=(const CkuvBitArray &other);
    CkuvBitArray operator~() const;

    bool operator==(const CkuvBitArray &other) const { return d == other.d; }
    bool operator!=(const CkuvBitArray &other) const { return !(d == other.d); }

    // The bytes as described above.
    const CkuvByteArray &bytes() const { return d; }

private:
    kuint8 byte(int i) const { return reinterpret_cast<const kuint8 *>(d.constData())[1 + (i >> 3)]; }
    kuint8 &mutableByte(int i) { return reinterpret_cast<kuint8 *>(d.data())[1 + (i >> 3)]; }

    CkuvByteArray d;
};

KUV_EXPORT CkuvBitArray operator&(const CkuvBitArray &a, const CkuvBitArray &b);
KUV_EXPORT CkuvBitArray operator|(const CkuvBitArray &a, const CkuvBitArray &b);
KUV_EXPORT CkuvBitArray operator^(const CkuvBitArray &a, const CkuvBitArray &b);

// One bit of a bit array: reading tests it, assigning a bool sets or clears it.
class CkuvBitRef {
public:
    operator bool() const { return a.testBit(i); }
    bool operator!() const { return !a.testBit(i); }
    CkuvBitRef &operator=(const CkuvBitRef &v)
    {
        a.setBit(i, bool(v));
        return *this;
    }
    CkuvBitRef &operator=(bool value)
    {
        a.setBit(i, value);
        return *this;
    }

private:
    friend class CkuvBitArray;
    CkuvBitRef(CkuvBitArray &array, int idx) : a(array), i(idx) {}
    CkuvBitArray &a;
    int i;
};

inline CkuvBitRef CkuvBitArray::operator[](int i)
{
    KUV_ASSERT(i >= 0 && i < size());
    return CkuvBitRef(*this, i);
}

} // namespace Zarvik
