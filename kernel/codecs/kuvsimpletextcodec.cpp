// Threads: codecs are shared by every thread; the one reverse map (for the
// codec that encoded last) is rebuilt and read under its lock.

#include "kernel/codecs/kuv8bitcodecs_p.h"
#include "kernel/codecs/kuvsimpletextcodec_tables.h"
#include "kernel/codecs/kuvtextcodec_p.h"
#include "kernel/thread/kuvmutex.h"

#include <vector>

namespace Zarvik {

namespace {

// One reverse map (code point -> byte, 0 = none) for the table codec that
// encoded last. The lock keeps two encoding threads from rebuilding it under
// each other.
struct ReverseMap {
    CkuvMutex lock;
    std::vector<unsigned char> bytes;
    const CkuvSimpleTextCodec *owner = nullptr;
};

ReverseMap &reverseMap()
{
    static ReverseMap *map = new ReverseMap; // outlives every codec at exit
    return *map;
}

// The caller must hold map.lock. The old contents are discarded, so the map serves one codec at a
// time.
void buildLocked(ReverseMap &map, const CkuvSimpleTextCodec *codec, int index)
{
    const unsigned short *values = kuvCodecTables[index].values;
    // m becomes the largest table value below 0xFFFD and fixes the map's size. With a largest
    // value of 0x2122 the map gets 0x2123 entries; table values of 0xFFFD and up fail the later
    // test against m and get no entry.
    unsigned short m = 0;
    for (int j = 0; j < 128; ++j)
        if (values[j] < 0xFFFD && values[j] > m)
            m = values[j];
    map.bytes.assign(size_t(m) + 1, 0);
    for (int i = 0; i < 128 && i <= m; ++i)
        map.bytes[size_t(i)] = (unsigned char)i;
    for (int j = 0; j < 128; ++j)
        if (values[j] <= m)
            map.bytes[values[j]] = (unsigned char)(0x80 + j);
    map.owner = codec;
}

} // namespace

CkuvSimpleTextCodec::CkuvSimpleTextCodec(int index) : forwardIndex(index) {}

CkuvSimpleTextCodec::~CkuvSimpleTextCodec()
{
    ReverseMap &map = reverseMap();
    CkuvMutexLocker<CkuvMutex> guard(&map.lock);
    // Ownership is judged by address alone. Were the owner left set, a new codec allocated at the
    // same address would pass for it and encode with this codec's bytes.
    if (map.owner == this) {
        map.bytes.clear();
        map.owner = nullptr;
    }
}

CkuvByteArray CkuvSimpleTextCodec::name() const { return CkuvByteArray(kuvCodecTables[forwardIndex].name); }

CkuvList<CkuvByteArray> CkuvSimpleTextCodec::aliases() const
{
    CkuvList<CkuvByteArray> l;
    for (const char *const *a = kuvCodecTables[forwardIndex].aliases; *a; ++a)
        l << CkuvByteArray(*a);
    return l;
}

int CkuvSimpleTextCodec::mibEnum() const { return kuvCodecTables[forwardIndex].mib; }

CkuvString CkuvSimpleTextCodec::convertToUnicode(const char *in, int length, ConverterState *) const
{
    if (!in || length < 1)
        return CkuvString::fromLatin1("", 0);
    CkuvString s(length, CkuvChar(kuint16(0)));
    CkuvChar *out = s.data();
    const unsigned short *values = kuvCodecTables[forwardIndex].values;
    for (int i = 0; i < length; ++i) {
        const unsigned char b = (unsigned char)in[i];
        // The table covers only the upper half, so byte 0xA4 reads values[0x24].
        out[i] = CkuvChar(kuint16(b < 0x80 ? b : values[b - 0x80]));
    }
    return s;
}

// Rebuilds even when this codec already owns the map, unlike convertFromUnicode.
void CkuvSimpleTextCodec::buildReverseMap() const
{
    ReverseMap &map = reverseMap();
    CkuvMutexLocker<CkuvMutex> guard(&map.lock);
    buildLocked(map, this, forwardIndex);
}

CkuvByteArray CkuvSimpleTextCodec::convertFromUnicode(const CkuvChar *in, int length, ConverterState *state) const
{
    ReverseMap &map = reverseMap();
    // Held until the encoding is done, not just for the rebuild: the function below reads the
    // vector's storage through a raw pointer, and another codec's rebuild would replace it.
    CkuvMutexLocker<CkuvMutex> guard(&map.lock);
    if (map.owner != this)
        buildLocked(map, this, forwardIndex);
    const size_t size = map.bytes.size();
    const unsigned char *bytes = map.bytes.data();
    return kuvEncodeByteAUnit(in, length, state, [size, bytes](kuint16 u) {
        // ASCII bypasses the map, so unit 0 is not mistaken for a missing entry, whose mark is
        // also 0.
        if (u < 0x80)
            return int(u);
        // The size test must come first, since units above the codec's largest value lie outside
        // the map.
        return u >= size || bytes[u] == 0 ? -1 : int(bytes[u]);
    });
}

CkuvTextCodec *kuvCreateSimpleTextCodec(int table) { return new CkuvSimpleTextCodec(table); }

} // namespace Zarvik
