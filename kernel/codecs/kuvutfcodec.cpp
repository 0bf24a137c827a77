#include "kernel/codecs/kuvutfcodec_p.h"

#include "kernel/codecs/kuvtextcodec_p.h"
#include "kernel/platform/kuvsystem_p.h"
#include "kernel/text/kuvbytearray_p.h"

#include <climits>
#include <cstddef>
#include <cstring>
#include <atomic>
#include <memory>
#include <new>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__SSE2__) && (defined(__GNUC__) || defined(__clang__))
#include <tmmintrin.h>
#define KUV_UTF8_SSSE3 1
#endif
#if defined(KUV_UTF8_SSSE3) && defined(__x86_64__) && KUV_WIDE_VECTORS
#include <immintrin.h>
#define KUV_UTF8_AVX2 1
#endif
// The 64-byte decoder needs the byte permutes and word compresses of the
// compilers that know them.
#if defined(KUV_UTF8_AVX2) && (defined(__clang__) ? __clang_major__ >= 8 : __GNUC__ >= 8)
#include <cpuid.h>
#define KUV_UTF8_AVX512 1
#endif

namespace Zarvik {

namespace {

typedef CkuvTextCodec::ConverterState State;

// The processor's paths the conversions take (the baseline, SSE2 where the
// target has it, is always taken): lowered by tests, so that each runs on a
// processor that has a faster one.
enum { PathsBaseline = 0, PathsSsse3 = 1, PathsAvx2 = 2, PathsAvx512 = 3 };
int processorPaths();
std::atomic<int> pathLevel{processorPaths()};

inline bool isHigh(kuint16 u) { return (u & 0xfc00) == 0xd800; }
inline bool isLow(kuint16 u) { return (u & 0xfc00) == 0xdc00; }
inline bool isSurrogate(kuint16 u) { return (u & 0xf800) == 0xd800; }

inline unsigned char *putUtf8(unsigned char *o, kuint32 c)
{
    if (c < 0x80) {
        *o++ = static_cast<unsigned char>(c);
    } else if (c < 0x800) {
        *o++ = static_cast<unsigned char>(0xc0 | (c >> 6));
        *o++ = static_cast<unsigned char>(0x80 | (c & 0x3f));
    } else if (c < 0x10000) {
        *o++ = static_cast<unsigned char>(0xe0 | (c >> 12));
        *o++ = static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3f));
        *o++ = static_cast<unsigned char>(0x80 | (c & 0x3f));
    } else {
        *o++ = static_cast<unsigned char>(0xf0 | (c >> 18));
        *o++ = static_cast<unsigned char>(0x80 | ((c >> 12) & 0x3f));
        *o++ = static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3f));
        *o++ = static_cast<unsigned char>(0x80 | (c & 0x3f));
    }
    return o;
}

inline kuint16 *putUcs4(kuint16 *o, kuint32 v)
{
    if (v >= 0x10000) {
        *o++ = CkuvChar::highSurrogate(v);
        *o++ = CkuvChar::lowSurrogate(v);
    } else {
        *o++ = kuint16(v);
    }
    return o;
}

// Widens the leading ASCII run of in[0..n) into o; returns its length.
inline int asciiToUnits(kuint16 *o, const unsigned char *in, int n)
{
    int i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    // Sixteen bytes at a time; the units behind a run's end are written too
    // (the output holds at least n units) and overwritten by the caller.
    for (; i + 16 <= n; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(in + i));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(o + i), _mm_unpacklo_epi8(v, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(o + i + 8), _mm_unpackhi_epi8(v, zero));
        if (const int mask = _mm_movemask_epi8(v))
            return i + __builtin_ctz(unsigned(mask));
    }
    // Then eight, so that short runs between other characters are not
    // taken a byte at a time.
    if (i + 8 <= n) {
        const __m128i v = _mm_loadl_epi64(reinterpret_cast<const __m128i *>(in + i));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(o + i), _mm_unpacklo_epi8(v, zero));
        if (const int mask = _mm_movemask_epi8(v) & 0xff)
            return i + __builtin_ctz(unsigned(mask));
        i += 8;
    }
#else
    for (; i + 8 <= n; i += 8) {
        kuint64 w;
        std::memcpy(&w, in + i, 8);
        if (w & 0x8080808080808080ULL)
            break;
        for (int k = 0; k < 8; ++k)
            o[i + k] = in[i + k];
    }
#endif
    while (i < n && in[i] < 0x80) {
        o[i] = in[i];
        ++i;
    }
    return i;
}

// An output buffer of n bytes, allocated at that size (not rounded up, so
// that the result need not shrink); empty when n cannot be held.
CkuvByteArray byteBuffer(long long n)
{
    if (n <= 0 || n > INT_MAX - 128)
        return CkuvByteArray();
    CkuvByteArray b;
    b.reserve(int(n) + 1); // room for n bytes behind which it need not grow
    b.resize(int(n));      // not initialised: every byte kept is written
    if (b.size() != n)
        return CkuvByteArray();
    return b;
}

CkuvString unitBuffer(long long n)
{
    if (n <= 0 || n > INT_MAX / 2 - 64)
        return CkuvString();
    CkuvString s;
    s.reserve(int(n));
    s.resize(int(n));
    return s;
}

// Small encodings are written to a buffer on the stack and copied into a
// result of their exact size: one allocation, no counting pass, no shrink.
const int SmallUnits = 1024;

} // namespace

// Results decoded straight into a string's own block.
struct CkuvUtfBlocks {
    // The string decode(units) writes (it returns the end, or null when out
    // of memory) into a block of maxUnits units (the upper bound, so the text
    // is written once and never copied); null when no block can be had. A
    // result much shorter than its block is copied out, not shrunk in place:
    // shrinking costs more than the copy and, for large blocks, keeps the
    // allocator mapping and unmapping pages on every conversion.
    template <typename Decode>
    static CkuvString decoded(long long maxUnits, Decode decode)
    {
        if (maxUnits <= 0 || maxUnits > INT_MAX / 2 - 64)
            return CkuvString();
        CkuvString::Data *x = CkuvString::allocateData(int(maxUnits));
        if (!x)
            return CkuvString();
        const kuint16 *end = decode(x->array);
        if (!end) {
            CkuvString::free(x);
            return CkuvString();
        }
        const int size = int(end - x->array);
        if (size >= maxUnits / 2) {
            x->size = size;
            x->array[size] = 0;
            return CkuvString(x);
        }
        // (Every return makes its value: a named one moved out would count
        // the shared null block up and down, two atomic operations a call.)
        CkuvString::Data *exact = size ? CkuvString::allocateData(size) : nullptr;
        if (exact) {
            std::memcpy(exact->array, x->array, std::size_t(size) * sizeof(kuint16));
            exact->size = size;
            exact->array[size] = 0;
        }
        CkuvString::free(x);
        if (!size)
            return CkuvString(&CkuvString::shared_empty, true);
        return exact ? CkuvString(exact) : CkuvString();
    }

    // The bytes encode(start, limit) writes from n units into a block of
    // 2n + extra bytes (it returns the end, or null when the text needs more
    // room: three-byte forms beyond what the one-byte ones save). The block
    // is kept when the text fills at least n bytes of it (so it is at most
    // about twice the text), else copied out at the exact size. Null when the
    // text did not fit or no memory could be had.
    static CkuvByteArray adopt(CkuvByteArray::Data *x) { return CkuvByteArray(x); }

    template <typename Encode>
    static CkuvByteArray::Data *encoded(int n, int extra, const Encode &encode)
    {
        const int cap = 2 * n + extra;
        CkuvByteArray::Data *x = kuvAllocateByteArrayData(cap);
        if (!x)
            return nullptr;
        unsigned char *start = reinterpret_cast<unsigned char *>(x->array);
        const unsigned char *end = encode(start, start + cap);
        if (!end) {
            CkuvByteArray::freeData(x);
            return nullptr;
        }
        const int size = int(end - start);
        if (size < n) {
            CkuvByteArray::Data *exact = kuvAllocateByteArrayData(size);
            if (exact)
                std::memcpy(exact->array, x->array, std::size_t(size));
            CkuvByteArray::freeData(x);
            if (!exact)
                return nullptr;
            x = exact;
        }
        x->size = size;
        x->array[size] = 0;
        return x;
    }
};

namespace {

long long utf8Bytes(const kuint16 *s, int n);

// Texts up to this many units are encoded into a scratch buffer of three
// bytes a unit and copied into a result of their exact size, which costs
// less than counting the bytes first; longer ones are counted, so that no
// passing buffer grows far beyond the result.
const int ScratchUnits = 1 << 18;

// Texts shorter than this are encoded straight into their result (the runs
// given a limit watch the room).
const int DirectUnits = 256;

// encodedBytes (below) for the texts not written straight into their result (apart,
// so that the short texts' way sets up little).
template <typename Encode>
__attribute__((noinline)) CkuvByteArray encodedTheLongWay(const kuint16 *s, int n, int extra, Encode encode)
{
    if (n <= SmallUnits / 2) {
        unsigned char buf[3 * SmallUnits / 2 + 8];
        const unsigned char *end = encode(buf, nullptr);
        return CkuvByteArray(reinterpret_cast<const char *>(buf), int(end - buf));
    }
    if (n <= ScratchUnits) {
        std::unique_ptr<unsigned char[]> scratch(new (std::nothrow) unsigned char[3 * std::size_t(n) + 8]);
        if (scratch) {
            const unsigned char *end = encode(scratch.get(), nullptr);
            return CkuvByteArray(reinterpret_cast<const char *>(scratch.get()), int(end - scratch.get()));
        }
    }
    CkuvByteArray out = byteBuffer(utf8Bytes(s, n) + extra);
    if (out.isNull())
        return out;
    unsigned char *start = reinterpret_cast<unsigned char *>(out.data());
    out.resize(int(encode(start, nullptr) - start));
    return out;
}

// The bytes encode(buffer, limit) writes (it returns the end) from the units
// s[0..n), with at most extra bytes (up to seven) beyond their UTF-8
// length. Short texts are written straight into their result when they fit
// in two bytes a unit (limit is then the block's end, and encode returns
// null when it would pass it); others, and those that did not fit, into a
// buffer on the stack for small texts (limit null: room for three bytes a
// unit), a scratch one copied out for mid-sized ones, or one allocated at
// the exact size after a counting pass. Null when the buffer cannot be had.
template <typename Encode>
inline CkuvByteArray encodedBytes(const kuint16 *s, int n, int extra, Encode encode)
{
    if (n < DirectUnits && n > 0) {
        if (CkuvByteArray::Data *x = CkuvUtfBlocks::encoded(n, extra, encode))
            return CkuvUtfBlocks::adopt(x);
    }
    return encodedTheLongWay(s, n, extra, encode);
}

// Output buffers are sized so that they need not shrink afterwards. A
// buffer sized for the worst case and shrunk once filled is given back to
// the allocator smaller than it was taken, and for large texts (above the
// allocator's mapping threshold) that keeps a fresh process mapping, shrinking
// and unmapping new pages on every conversion; a buffer freed as large as it
// was taken lets the allocator settle as it does for any repeated allocation.

#if defined(__SSE2__)
// Sum of the eight signed 16-bit lanes.
inline int laneSum16(__m128i v)
{
    const __m128i pairs = _mm_madd_epi16(v, _mm_set1_epi16(1));
    const __m128i folded = _mm_add_epi32(pairs, _mm_shuffle_epi32(pairs, _MM_SHUFFLE(1, 0, 3, 2)));
    return _mm_cvtsi128_si32(_mm_add_epi32(folded, _mm_shuffle_epi32(folded, _MM_SHUFFLE(2, 3, 0, 1))));
}

#endif

// Bytes of the UTF-8 form of UTF-16 text; a surrogate counts two (a pair
// four), which also covers the one byte a broken one becomes.
long long utf8Bytes(const kuint16 *s, int n)
{
    long long count = 0;
    int i = 0;
#if defined(__SSE2__)
    const __m128i below80 = _mm_set1_epi16(0x7f);
    const __m128i below800 = _mm_set1_epi16(0x7ff);
    const __m128i surrogateMask = _mm_set1_epi16(static_cast<short>(0xf800));
    const __m128i surrogate = _mm_set1_epi16(static_cast<short>(0xd800));
    const __m128i zero = _mm_setzero_si128();
    while (i + 8 <= n) {
        // per unit: 1 + (>= 0x80) + (>= 0x800) - (surrogate); the lanes
        // gather the compare results (0 or -1) of up to 8192 blocks
        __m128i extra = zero;
        int blocks = 0;
        for (; i + 8 <= n && blocks < 8192; i += 8, ++blocks) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s + i));
            extra = _mm_add_epi16(extra, _mm_cmpeq_epi16(_mm_subs_epu16(v, below80), zero));
            extra = _mm_add_epi16(extra, _mm_cmpeq_epi16(_mm_subs_epu16(v, below800), zero));
            extra = _mm_add_epi16(extra, _mm_cmpeq_epi16(_mm_and_si128(v, surrogateMask), surrogate));
        }
        // three bytes a unit, less one for each bound it is below and for a surrogate
        count += 3LL * 8 * blocks + laneSum16(extra);
    }
#endif
    for (; i < n; ++i)
        count += 1 + (s[i] >= 0x80) + (s[i] >= 0x800) - isSurrogate(s[i]);
    return count;
}

// Result of examining one strict UTF-8 sequence at in[0..n).
enum SeqResult { SeqOk, SeqBad, SeqIncomplete };

// Strict rules: no overlong forms, no surrogates, nothing above U+10FFFF.
// SeqIncomplete: the input ends inside a sequence that is valid so far.
SeqResult strictSequence(const unsigned char *in, int n, kuint32 *value, int *len)
{
    const unsigned char c = in[0];
    int need;
    kuint32 v, min;
    if (c >= 0xc2 && c <= 0xdf) {
        need = 1, v = c & 0x1f, min = 0x80;
    } else if (c >= 0xe0 && c <= 0xef) {
        need = 2, v = c & 0x0f, min = 0x800;
    } else if (c >= 0xf0 && c <= 0xf4) {
        need = 3, v = c & 0x07, min = 0x10000;
    } else {
        return SeqBad;
    }
    const int have = n - 1 < need ? n - 1 : need;
    for (int k = 1; k <= have; ++k) {
        if ((in[k] & 0xc0) != 0x80)
            return SeqBad;
        v = (v << 6) | (in[k] & 0x3f);
    }
    if (have < need) {
        // Reject prefixes that can only end overlong, as a surrogate or too large.
        if (have >= 1) {
            const unsigned char b = in[1];
            if ((c == 0xe0 && b < 0xa0) || (c == 0xed && b >= 0xa0) || (c == 0xf0 && b < 0x90)
                || (c == 0xf4 && b >= 0x90))
                return SeqBad;
        }
        return SeqIncomplete;
    }
    if (v < min || v > 0x10ffff || (v >= 0xd800 && v <= 0xdfff))
        return SeqBad;
    *value = v;
    *len = need + 1;
    return SeqOk;
}

// Decodes the one sequence at p, whose first byte is no ASCII one and which
// has four bytes behind it at least (so that none can pass the end); false,
// with nothing written, at one that needs the full rules. A byte is a
// continuation when it is below -64 as a signed char; the marks of a lead and
// its continuations are taken off by one subtraction.
__attribute__((always_inline)) inline bool decodeSequence(kuint16 *__restrict &o, const unsigned char *__restrict &p)
{
    const unsigned c = p[0];
    const int c1 = static_cast<signed char>(p[1]);
    if (c1 >= -64)
        return false;
    if (c - 0xc2 < 0x1e) {
        *o++ = kuint16((c << 6) + kuint8(c1) - 0x3080);
        p += 2;
        return true;
    }
    const int c2 = static_cast<signed char>(p[2]);
    if (c2 >= -64)
        return false;
    if (c - 0xe0 < 0x10) {
        const unsigned u = (c << 12) + (kuint8(c1) << 6) + kuint8(c2) - 0xe2080;
        // overlong, or a surrogate
        if (u < 0x800 || (u & 0xf800) == 0xd800)
            return false;
        *o++ = kuint16(u);
        p += 3;
        return true;
    }
    const int c3 = static_cast<signed char>(p[3]);
    if (c - 0xf0 >= 0x05 || c3 >= -64)
        return false;
    const kuint32 v = (c << 18) + (kuint8(c1) << 12) + (kuint8(c2) << 6) + kuint8(c3) - 0x3c82080;
    // overlong, or above U+10FFFF
    if (v - 0x10000 > 0xfffff)
        return false;
    o[0] = CkuvChar::highSurrogate(v);
    o[1] = CkuvChar::lowSurrogate(v);
    o += 2;
    p += 4;
    return true;
}

// Decodes the sequences at in + i up to the next ASCII byte while four bytes
// are left at least (i < fastEnd); false at one that needs the full rules.
inline bool decodeSequences(kuint16 *__restrict &o, const unsigned char *__restrict &p, const unsigned char *fast)
{
    while (p < fast) {
        if (*p < 0x80)
            break;
        if (!decodeSequence(o, p))
            return false;
    }
    return true;
}

inline bool decodeSequences(kuint16 *__restrict &o, const unsigned char *__restrict in, int &i, int fastEnd)
{
    const unsigned char *p = in + i;
    const bool ok = decodeSequences(o, p, in + fastEnd);
    i = int(p - in);
    return ok;
}

// decodeRun for short texts. One loop for both kinds of text, so that the
// short runs between the characters of mixed text cost no call and no set-up:
// a block of ASCII is widened whole (its units behind the first other byte
// are overwritten), then the sequences that follow are decoded in place.
// (In a frame of its own: inlined into the decoders, whose own loops keep
// more alive, its position and output went through the stack between steps.)
__attribute__((noinline, aligned(64))) int decodeRunShort(kuint16 *__restrict &out, const unsigned char *__restrict in, int n)
{
    kuint16 *__restrict o = out;
    int i = 0;
    const int fastEnd = n - 3;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    // While a block of sixteen fits, the sequences behind its ASCII are
    // decoded one by one up to the next ASCII byte, each checked against the
    // end only by the four bytes it may take.
    if (n >= 16) {
        const unsigned char *p = in;
        const unsigned char *const lastBlock = in + n - 16, *const fast = in + fastEnd;
        while (p <= lastBlock) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
            _mm_storeu_si128(reinterpret_cast<__m128i *>(o), _mm_unpacklo_epi8(v, zero));
            _mm_storeu_si128(reinterpret_cast<__m128i *>(o + 8), _mm_unpackhi_epi8(v, zero));
            const unsigned mask = unsigned(_mm_movemask_epi8(v));
            if (!mask) {
                p += 16;
                o += 16;
                continue;
            }
            const unsigned ascii = __builtin_ctz(mask);
            p += ascii;
            o += ascii;
            if (p >= fast)
                break;
            do {
                if (!decodeSequence(o, p)) {
                    out = o;
                    return int(p - in);
                }
            } while (p < fast && *p >= 0x80);
            if (p >= fast)
                break;
        }
        i = int(p - in);
    }
#endif
    while (i < n) {
        int ascii; // the ASCII bytes at in + i
#if defined(__SSE2__)
        if (n - i >= 8) {
            const __m128i v = _mm_loadl_epi64(reinterpret_cast<const __m128i *>(in + i));
            _mm_storeu_si128(reinterpret_cast<__m128i *>(o), _mm_unpacklo_epi8(v, zero));
            const int mask = _mm_movemask_epi8(v) & 0xff;
            if (!mask) {
                i += 8;
                o += 8;
                continue;
            }
            ascii = __builtin_ctz(unsigned(mask));
        } else if (n >= 8) {
            // Fewer than eight bytes left: the last eight of the input,
            // those already taken shifted out, and no unit written past
            // the ASCII ones.
            const int rest = n - i;
            kuint64 w;
            std::memcpy(&w, in + n - 8, 8);
            w >>= 8 * (8 - rest);
            const kuint64 high = w & 0x8080808080808080ULL;
            ascii = high ? __builtin_ctzll(high) >> 3 : rest;
            __m128i units = _mm_unpacklo_epi8(_mm_cvtsi64_si128(static_cast<long long>(w)), zero);
            kuint16 *p = o;
            if (ascii & 4) {
                _mm_storel_epi64(reinterpret_cast<__m128i *>(p), units);
                units = _mm_srli_si128(units, 8);
                p += 4;
            }
            if (ascii & 2) {
                const int two = _mm_cvtsi128_si32(units);
                std::memcpy(p, &two, 4);
                units = _mm_srli_si128(units, 4);
                p += 2;
            }
            if (ascii & 1)
                *p = kuint16(_mm_cvtsi128_si32(units));
        } else
#endif
        {
            ascii = 0;
            while (i + ascii < n && in[i + ascii] < 0x80) {
                o[ascii] = in[i + ascii];
                ++ascii;
            }
        }
        i += ascii;
        o += ascii;
        if (!decodeSequences(o, in, i, fastEnd))
            goto done;
        // the sequences of the last three bytes, each checked against the end
        while (i < n && in[i] >= 0x80) {
            const unsigned c = in[i];
            const int rest = n - i;
            if (c < 0xe0) {
                if (c < 0xc2 || rest < 2 || (in[i + 1] & 0xc0) != 0x80)
                    goto done;
                *o++ = kuint16(((c & 0x1f) << 6) | (in[i + 1] & 0x3f));
                i += 2;
            } else if (c < 0xf0) {
                if (rest < 3 || (in[i + 1] & 0xc0) != 0x80 || (in[i + 2] & 0xc0) != 0x80)
                    goto done;
                const unsigned u = ((c & 0x0f) << 12) | ((in[i + 1] & 0x3f) << 6) | (in[i + 2] & 0x3f);
                // overlong, or a surrogate
                if (u < 0x800 || (u & 0xf800) == 0xd800)
                    goto done;
                *o++ = kuint16(u);
                i += 3;
            } else {
                // (no four-byte sequence fits in three bytes)
                goto done;
            }
        }
    }
done:
    out = o;
    return i;
}

#if defined(__SSE2__)

// decodeRun for long texts. Where sequences are a few bytes apart, what the
// run above does at each of them (a load, its mask and a count before the
// next sequence is found) is most of the time a text takes.
// (On a 128-byte boundary: placed only 64 bytes in, its loop ran a few per
// cent slower on long mixed text.)
__attribute__((noinline, aligned(128))) int decodeRunLong(kuint16 *__restrict &out, const unsigned char *__restrict in, int n)
{
    kuint16 *__restrict o = out;
    const unsigned char *p = in;
    const unsigned char *const fast = in + n - 3;
    const __m128i zero = _mm_setzero_si128();
    // Blocks of sixteen while one fits. Where the block's sequences start is
    // read off the block's mask (each run of other bytes cleared once its
    // sequences are decoded), not from a load and a mask at each ASCII run:
    // with short runs, finding the next sequence then waits on no load, and
    // a block that does not end in a sequence is followed by the next one
    // sixteen bytes on.
    // (the last place a block can start: sixteen bytes are left behind it,
    // so that a run widened anywhere in it has its sixteen, and a sequence
    // starting in it has its four)
    const unsigned char *const last = in + n - 32;
    while (p <= last) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(o), _mm_unpacklo_epi8(v, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(o + 8), _mm_unpackhi_epi8(v, zero));
        unsigned bits = unsigned(_mm_movemask_epi8(v));
        if (!bits) {
            // A long ASCII run goes on in a loop of its own.
            for (p += 16, o += 16; p <= last; p += 16, o += 16) {
                const __m128i u = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
                _mm_storeu_si128(reinterpret_cast<__m128i *>(o), _mm_unpacklo_epi8(u, zero));
                _mm_storeu_si128(reinterpret_cast<__m128i *>(o + 8), _mm_unpackhi_epi8(u, zero));
                if ((bits = unsigned(_mm_movemask_epi8(u))))
                    break;
            }
            if (!bits)
                continue;
        }
        const unsigned char *const start = p, *const end = p + 16;
        for (;;) {
            // the ASCII up to the next other byte is written
            const unsigned char *const next = start + __builtin_ctz(bits);
            o += next - p;
            p = next;
            if (!decodeSequences(o, p, fast))
                goto done;
            if (p >= end)
                break; // (the sequences passed the block)
            // ASCII at p, the sequences having taken the block's lowest run
            const __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
            _mm_storeu_si128(reinterpret_cast<__m128i *>(o), _mm_unpacklo_epi8(w, zero));
            _mm_storeu_si128(reinterpret_cast<__m128i *>(o + 8), _mm_unpackhi_epi8(w, zero));
            bits &= bits + (bits & (0u - bits));
            if (!bits) {
                o += end - p;
                p = end;
                break;
            }
        }
    }
    p += decodeRunShort(o, p, int(in + n - p));
done:
    out = o;
    return int(p - in);
}


// Below this many bytes the run for short texts is the faster one.
const int LongRunBytes = 128;
#endif

#if defined(KUV_UTF8_AVX512)
#define KUV_WIDE512 __attribute__((target("avx512f,avx512bw,avx512vl,avx512vbmi,avx512vbmi2,bmi,bmi2,popcnt")))
// (The intrinsics fill unused lanes from a vector initialised from itself,
// which some compilers take for a read before a write.)
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wuninitialized"
#endif

// The byte permutes of decodeRunWide, one 64-byte vector each.
struct WideDecodeTables {
    // Word j of half h: byte 32h + j below, the one before it above.
    alignas(64) unsigned char pairs[2][64] = {};
    // Word j of half h: the byte two before 32h + j above (the low byte is
    // cleared by the permute's mask).
    alignas(64) unsigned char thirds[2][64] = {};
    // Byte j: byte j + 1.
    alignas(64) unsigned char next[64] = {};
    // By a lead's low six bits (those of 0xe0 to 0xf4 differ): the least and
    // the greatest byte after it that is neither overlong, a surrogate nor
    // above U+10FFFF.
    alignas(64) unsigned char least[64] = {};
    alignas(64) unsigned char greatest[64] = {};
    constexpr WideDecodeTables()
    {
        for (int h = 0; h < 2; ++h) {
            for (int j = 0; j < 32; ++j) {
                pairs[h][2 * j] = static_cast<unsigned char>(32 * h + j);
                pairs[h][2 * j + 1] = static_cast<unsigned char>((32 * h + j - 1) & 63);
                thirds[h][2 * j + 1] = static_cast<unsigned char>((32 * h + j - 2) & 63);
            }
        }
        for (int j = 0; j < 64; ++j) {
            next[j] = static_cast<unsigned char>((j + 1) & 63);
            least[j] = 0x80;
            greatest[j] = 0xbf;
        }
        least[0xe0 & 63] = 0xa0;
        greatest[0xed & 63] = 0x9f;
        least[0xf0 & 63] = 0x90;
        greatest[0xf4 & 63] = 0x8f;
    }
};
constexpr WideDecodeTables wideDecode{};

// Loaded where used: the compiler would otherwise load all of them before
// the first window, ASCII windows too.
KUV_WIDE512 inline __m512i wideTable(const unsigned char (&t)[64])
{
    __m512i c;
    __asm__ volatile("vmovdqa64 %1, %0" : "=v"(c) : "m"(t));
    return c;
}

template <kuint32 V>
struct WideSplat {
    static constexpr kuint32 value = V;
};

// V in every 32-bit lane, loaded where used (so not before the first window).
template <kuint32 V>
KUV_WIDE512 inline __m512i wideSplat()
{
    __m512i c;
    __asm__ volatile("vpbroadcastd %1, %0" : "=v"(c) : "m"(WideSplat<V>::value));
    return c;
}

// The units of the window positions 32h .. 32h + 31 of v that units marks,
// stored at o (their count is returned). A unit is worked out at every
// position from the byte there and the two before it, as if the position
// ended a character of the kind the masks give (two: of two bytes; three:
// of three, or the third byte of four, which four marks and which takes the
// high surrogate; low: the low surrogate at a four-byte one's last byte;
// none: ASCII).
KUV_WIDE512 __attribute__((always_inline)) inline int putWideHalf(kuint16 *o, __m512i v, int h, __mmask32 two, __mmask32 three,
                                                                 __mmask32 four, __mmask32 low, __mmask32 units)
{
    const __m512i pairs = _mm512_permutexvar_epi8(wideTable(wideDecode.pairs[h]), v);
    // the byte two before, shifted up by eight
    const __m512i third = _mm512_maskz_permutexvar_epi8(0xaaaaaaaaaaaaaaaaULL, wideTable(wideDecode.thirds[h]), v);
    // byte + (byte before << 6); then the marks of two continuations taken
    // off: the low twelve bits of a sequence ending here
    const __m512i sum = _mm512_maddubs_epi16(pairs, wideSplat<0x40014001>());
    const __m512i body = _mm512_sub_epi16(sum, wideSplat<0x20802080>());
    __m512i u = _mm512_and_si512(pairs, wideSplat<0x00ff00ff>());
    u = _mm512_mask_sub_epi16(u, two, sum, wideSplat<0x30803080>());
    // (the lead's mark falls off the top)
    u = _mm512_mask_add_epi16(u, three, body, _mm512_slli_epi16(third, 4));
    // 0xd800 + (code point >> 10) - 0x40, the lead's mark (0xf000) taken off
    u = _mm512_mask_add_epi16(u, four, _mm512_add_epi16(third, _mm512_srli_epi16(body, 4)), wideSplat<0xe7c0e7c0>());
    // (body & 0x3ff) | 0xdc00
    u = _mm512_mask_mov_epi16(u, low, _mm512_ternarylogic_epi32(body, wideSplat<0x03ff03ff>(), wideSplat<0xdc00dc00>(), 0xea));
    const int count = __builtin_popcount(units);
    _mm512_mask_storeu_epi16(o, _bzhi_u32(~0u, unsigned(count)), _mm512_maskz_compress_epi16(units, u));
    return count;
}

// Below this many bytes other than ASCII in a window (about four characters
// or five), the run for short texts takes it at less cost.
const int WideDecodeBytes = 12;

// One window of decodeRunWide that is not all ASCII: its bytes in v (those
// not valid cleared), high marking those other than ASCII. Its characters
// are checked whole by masks of their leads and continuations and decoded
// into o without a branch per character, up to the last one that ends in
// the window or the first that needs the full rules (then stopped is set);
// returns the bytes taken.
KUV_WIDE512 __attribute__((always_inline)) inline int decodeWideWindow(kuint16 *__restrict &o, __m512i v, kuint64 valid, kuint64 high,
                                                                      bool &stopped)
{
    const kuint64 cont = _mm512_cmplt_epi8_mask(v, wideSplat<0xc0c0c0c0>());
    const kuint64 lead = _mm512_cmpge_epu8_mask(v, wideSplat<0xc2c2c2c2>());
    const kuint64 lead3 = _mm512_cmpge_epu8_mask(v, wideSplat<0xe0e0e0e0>());
    const kuint64 lead4 = _mm512_cmpge_epu8_mask(v, wideSplat<0xf0f0f0f0>());
    // (0xc0, 0xc1 and 0xf5 and above start nothing)
    const kuint64 bad = (high & ~(cont | lead)) | _mm512_cmpge_epu8_mask(v, wideSplat<0xf5f5f5f5>());
    // The window is cut before the first lead whose sequence would run past
    // it.
    const kuint64 past = (lead & (valid ^ (valid >> 1))) | (lead3 & (valid ^ (valid >> 2))) | (lead4 & (valid ^ (valid >> 3)));
    kuint64 keep = valid & ((past & (0 - past)) - 1);
    kuint64 two = lead & keep, three = lead3 & keep, four = lead4 & keep;
    // Each lead's continuations exactly where the continuations are, and the
    // second bytes of three and four that are not overlong, no surrogate and
    // not above U+10FFFF.
    const kuint64 need = (two << 1) | (three << 2) | (four << 3);
    const __m512i second = _mm512_permutexvar_epi8(wideTable(wideDecode.next), v);
    const kuint64 wrong = (need ^ (cont & keep)) | (bad & keep)
                          | _mm512_mask_cmplt_epu8_mask(three, second, _mm512_permutexvar_epi8(v, wideTable(wideDecode.least)))
                          | _mm512_mask_cmpgt_epu8_mask(three, second, _mm512_permutexvar_epi8(v, wideTable(wideDecode.greatest)));
    stopped = wrong;
    if (wrong) {
        // The run ends at the character of the first fault: at the fault
        // itself, or where a continuation is missing, at its lead (the last
        // byte before it that is no continuation). No character before it
        // is cut by it or has a fault.
        const int fault = __builtin_ctzll(wrong);
        int end = fault;
        if ((need & ~cont) >> fault & 1)
            end = 63 - __builtin_clzll(_bzhi_u64(~cont, unsigned(fault)));
        keep = _bzhi_u64(~0ULL, unsigned(end));
        two = lead & keep, three = lead3 & keep, four = lead4 & keep;
    }
    // A unit at each character's last byte and a four-byte one's third.
    const kuint64 units = keep & ~two & ~(three << 1);
    const kuint64 ends2 = two << 1, ends3 = three << 2, highs = four << 2, lows = four << 3;
    o += putWideHalf(o, v, 0, __mmask32(ends2), __mmask32(ends3), __mmask32(highs), __mmask32(lows), __mmask32(units));
    o += putWideHalf(o, v, 1, __mmask32(ends2 >> 32), __mmask32(ends3 >> 32), __mmask32(highs >> 32), __mmask32(lows >> 32),
                     __mmask32(units >> 32));
    return __builtin_popcountll(keep);
}

// decodeRun for short texts on processors with 64-byte vectors: a window of
// 64 bytes at a time (those past the end masked off, so never read), taken
// whole when ASCII, else by decodeWideWindow where it has enough bytes other
// than ASCII. It stops before a window with few such bytes, and at the first
// byte that needs the full rules or a sequence the end cuts; the run for
// short texts goes on from there (and in the last two cases stops at once).
KUV_WIDE512 __attribute__((noinline, aligned(64))) int decodeRunWide(kuint16 *__restrict &out, const unsigned char *__restrict in, int n)
{
    kuint16 *__restrict o = out;
    int i = 0;
    while (i < n) {
        const int rest = n - i < 64 ? n - i : 64;
        const kuint64 valid = _bzhi_u64(~0ULL, unsigned(rest));
        const __m512i v = _mm512_maskz_loadu_epi8(valid, in + i);
        const kuint64 high = _mm512_movepi8_mask(v);
        if (!high) {
            _mm512_mask_storeu_epi16(o, __mmask32(valid), _mm512_cvtepu8_epi16(_mm512_castsi512_si256(v)));
            _mm512_mask_storeu_epi16(o + 32, __mmask32(valid >> 32), _mm512_cvtepu8_epi16(_mm512_extracti64x4_epi64(v, 1)));
            o += rest;
            i += rest;
            continue;
        }
        if (__builtin_popcountll(high) < WideDecodeBytes)
            break;
        bool stopped;
        const int taken = decodeWideWindow(o, v, valid, high, stopped);
        i += taken;
        // (nothing taken: the window starts with a sequence the end cuts)
        if (stopped || !taken)
            break;
    }
    out = o;
    // (Left in use, the upper halves of the registers would make every SSE
    // instruction after this wait on them; the compiler does not clear them
    // on every way out.)
    _mm256_zeroupper();
    return i;
}

// Whether the processor has what decodeRunWide uses and the system saves
// its registers (the mask, the upper halves of the first sixteen and the
// other sixteen: bits 5 to 7 of XCR0, with those of the SSE and AVX state).
bool wideDecodeUsable()
{
    __builtin_cpu_init();
    if (!__builtin_cpu_supports("avx512f") || !__builtin_cpu_supports("avx512bw") || !__builtin_cpu_supports("avx512vl")
        || !__builtin_cpu_supports("avx512vbmi") || !__builtin_cpu_supports("avx512vbmi2") || !__builtin_cpu_supports("bmi")
        || !__builtin_cpu_supports("bmi2") || !__builtin_cpu_supports("popcnt"))
        return false;
    unsigned a, b, c, d;
    if (!__get_cpuid(1, &a, &b, &c, &d) || !(c & bit_OSXSAVE))
        return false;
    unsigned xcr0, xcr0High;
    __asm__("xgetbv" : "=a"(xcr0), "=d"(xcr0High) : "c"(0));
    return (xcr0 & 0xe6) == 0xe6;
}

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
#endif

// Decodes ASCII runs and well-formed sequences from the start of in until
// the first byte that needs the full rules; returns the bytes taken. Every
// UTF-8 decoder runs through here, and each keeps only its own rules for the
// rest (replacements, a leading mark, sequences cut by the end of a piece).
// o holds at least n units. The run in 64-byte windows is tried once in a
// decoder's call (fresh: not yet; then cleared): the runs behind a fault go
// by the run for short texts, which costs less where faults come close
// together.
__attribute__((always_inline)) inline int decodeRun(kuint16 *__restrict &out, const unsigned char *__restrict in, int n, bool &fresh)
{
#if defined(__SSE2__)
    if (n >= LongRunBytes)
        return decodeRunLong(out, in, n);
#endif
#if defined(KUV_UTF8_AVX512)
    if (fresh && pathLevel.load(std::memory_order_relaxed) >= PathsAvx512) {
        fresh = false;
        const int wide = decodeRunWide(out, in, n);
        return wide < n ? wide + decodeRunShort(out, in + wide, n - wide) : wide;
    }
#else
    (void)fresh;
#endif
    return decodeRunShort(out, in, n);
}

// Strict decoding of one buffer. With a state, an incomplete sequence at the
// end is saved in it; without, each of its bytes becomes a replacement.
// (fresh: as for decodeRun)
kuint16 *strictDecode(kuint16 *o, const unsigned char *in, int n, State *state, int *invalid, bool *headerDone,
                      kuint16 replacement, bool fresh)
{
    int i = 0;
    while (i < n) {
        // Past the first character a mark is text: the fast run decodes it.
        if (*headerDone || in[i] < 0x80) {
            if (const int len = decodeRun(o, in + i, n - i, fresh)) {
                i += len;
                *headerDone = true;
                continue;
            }
        }
        kuint32 v;
        int len;
        const SeqResult r = strictSequence(in + i, n - i, &v, &len);
        if (r == SeqOk) {
            if (!(v == 0xfeff && i == 0 && !*headerDone))
                o = putUcs4(o, v);
            *headerDone = true;
            i += len;
        } else if (r == SeqIncomplete && state) {
            state->remainingChars = n - i;
            state->stateData[0] = state->stateData[1] = 0;
            unsigned char *saved = reinterpret_cast<unsigned char *>(state->stateData);
            std::memcpy(saved, in + i, std::size_t(n - i));
            return o;
        } else {
            *o++ = replacement;
            ++*invalid;
            *headerDone = true;
            ++i;
        }
    }
    if (state)
        state->remainingChars = 0;
    return o;
}

// The UTF-8 byte-order mark at o.
inline unsigned char *putMark(unsigned char *o)
{
    o[0] = 0xef;
    o[1] = 0xbb;
    o[2] = 0xbf;
    return o + 3;
}

// What the encoders write for a broken surrogate.
inline unsigned char encodingReplacement(const State *state)
{
    return (state && (state->flags & CkuvTextCodec::InvalidToNull)) ? 0 : '?';
}

// Encodes one unit below 0x800 or outside the surrogates.
inline unsigned char *putBmp(unsigned char *o, kuint16 u)
{
    if (u < 0x800) {
        o[0] = static_cast<unsigned char>(0xc0 | (u >> 6));
        o[1] = static_cast<unsigned char>(0x80 | (u & 0x3f));
        return o + 2;
    }
    o[0] = static_cast<unsigned char>(0xe0 | (u >> 12));
    o[1] = static_cast<unsigned char>(0x80 | ((u >> 6) & 0x3f));
    o[2] = static_cast<unsigned char>(0x80 | (u & 0x3f));
    return o + 3;
}

// Encodes ASCII runs and the units of two- and three-byte sequences from the
// start of s[0..n) into o until the first surrogate; returns the units taken.
// o has room for at least a byte a unit of s. As the decoder does, a block of
// units is narrowed whole (the bytes behind its first other unit are
// overwritten) and the units up to the next ASCII one are encoded in place,
// so that mixed text pays no call or set-up per run. With a limit, o has room
// up to it for two bytes a unit, and the run stops before a three-byte form
// that would leave less than that for the units behind it (the unit it stops
// at is then no surrogate).
inline int encodeRunPlain(unsigned char *&out, const kuint16 *__restrict s, int n, const unsigned char *limit)
{
    // (a local copy: the bytes written could otherwise alias out itself)
    unsigned char *__restrict o = out;
    int i = 0;
    while (i < n) {
        int ascii; // the units below 0x80 at s + i
#if defined(__SSE2__)
        const __m128i high = _mm_set1_epi16(static_cast<short>(0xff80));
        const __m128i zero = _mm_setzero_si128();
        if (n - i >= 16) {
            __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s + i));
            __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s + i + 8));
            _mm_storeu_si128(reinterpret_cast<__m128i *>(o), _mm_packus_epi16(a, b));
            int mask = _mm_movemask_epi8(
                _mm_packs_epi16(_mm_cmpeq_epi16(_mm_and_si128(a, high), zero), _mm_cmpeq_epi16(_mm_and_si128(b, high), zero)));
            if (mask == 0xffff) {
                // A long ASCII run goes on in a loop of its own.
                const kuint16 *p = s + i + 16, *const last = s + n - 16;
                for (o += 16; p <= last; p += 16, o += 16) {
                    a = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
                    b = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + 8));
                    _mm_storeu_si128(reinterpret_cast<__m128i *>(o), _mm_packus_epi16(a, b));
                    mask = _mm_movemask_epi8(_mm_packs_epi16(_mm_cmpeq_epi16(_mm_and_si128(a, high), zero),
                                                             _mm_cmpeq_epi16(_mm_and_si128(b, high), zero)));
                    if (mask != 0xffff)
                        break;
                }
                i = int(p - s);
                if (mask == 0xffff)
                    continue;
            }
            ascii = __builtin_ctz(unsigned(~mask));
        } else if (n - i >= 8) {
            const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s + i));
            _mm_storel_epi64(reinterpret_cast<__m128i *>(o), _mm_packus_epi16(a, a));
            const int mask = _mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(a, high), zero));
            if (mask == 0xffff) {
                i += 8;
                o += 8;
                continue;
            }
            ascii = __builtin_ctz(unsigned(~mask)) / 2;
        } else if (n - i >= 4) {
            kuint64 w;
            std::memcpy(&w, s + i, 8);
            const __m128i a = _mm_cvtsi64_si128(static_cast<long long>(w));
            const int four = _mm_cvtsi128_si32(_mm_packus_epi16(a, a));
            std::memcpy(o, &four, 4);
            const kuint64 other = w & 0xff80ff80ff80ff80ULL;
            if (!other) {
                i += 4;
                o += 4;
                continue;
            }
            ascii = __builtin_ctzll(other) >> 4;
        } else
#endif
        {
            ascii = 0;
            while (i + ascii < n && s[i + ascii] < 0x80) {
                o[ascii] = static_cast<unsigned char>(s[i + ascii]);
                ++ascii;
            }
        }
        i += ascii;
        o += ascii;
        // the units up to the next ASCII one; a well-formed pair is the same
        // four bytes for every encoder but the codec's, for the pairs of
        // U+10FC00 and above, which are left to it with the broken ones
        while (i < n && s[i] >= 0x80) {
            const kuint16 u = s[i];
            if (u < 0x800) {
                o[0] = static_cast<unsigned char>(0xc0 | (u >> 6));
                o[1] = static_cast<unsigned char>(0x80 | (u & 0x3f));
                o += 2;
                ++i;
            } else if (!isSurrogate(u)) {
                if (limit && limit - o <= 2 * (n - i))
                    goto done;
                o = putBmp(o, u);
                ++i;
            } else if (u < 0xdbff && i + 1 < n && isLow(s[i + 1])) {
                o = putUtf8(o, CkuvChar::surrogateToUcs4(u, s[i + 1]));
                i += 2;
            } else {
                goto done;
            }
        }
    }
done:
    out = o;
    return i;
}

#if defined(KUV_UTF8_SSSE3)
// Byte shuffles per mask of Units lanes Lane bytes wide: each lane's first
// BytesOf(mask, lane) bytes, in order, packed together; 0x80 clears the rest.
// Built at compile time so loading the library does no work for them.
template <int Units, int Lane, int (*BytesOf)(int, int)>
struct ShuffleTable {
    alignas(16) unsigned char entries[256][16] = {};
    unsigned char lengths[256] = {};
    constexpr ShuffleTable()
    {
        for (int m = 0; m < 256; ++m) {
            int k = 0;
            for (int unit = 0; unit < Units; ++unit)
                for (int b = 0; b < BytesOf(m, unit); ++b)
                    entries[m][k++] = static_cast<unsigned char>(Lane * unit + b);
            lengths[m] = static_cast<unsigned char>(k);
            while (k < 16)
                entries[m][k++] = 0x80;
        }
    }
};

// Eight units as two-byte forms (lead, trail); mask bit k: unit k is ASCII
// and keeps only its first byte.
constexpr int pairBytes(int mask, int unit) { return (mask >> unit & 1) ? 1 : 2; }
constexpr ShuffleTable<8, 2, pairBytes> pairShuffles{};

// Four units held in 32-bit lanes, their UTF-8 forms in the low bytes; mask
// bit k: unit k is not ASCII, bit 4 + k: it takes three bytes.
constexpr int tripleBytes(int mask, int unit) { return 1 + (mask >> unit & 1) + (mask >> (unit + 4) & 1); }
constexpr ShuffleTable<4, 4, tripleBytes> tripleShuffles{};

// Encodes four units below 0x10000 and outside the surrogates, one in each
// 32-bit lane of v, into o; sixteen bytes are stored, at most twelve kept.
__attribute__((target("ssse3"))) inline unsigned char *encodeFourShuffled(unsigned char *o, __m128i v)
{
    const __m128i low6 = _mm_set1_epi32(0x3f);
    const __m128i last = _mm_or_si128(_mm_and_si128(v, low6), _mm_set1_epi32(0x80));
    const __m128i middle = _mm_or_si128(_mm_and_si128(_mm_srli_epi32(v, 6), low6), _mm_set1_epi32(0x80));
    // three bytes: 0xe0 | u >> 12, 0x80 | (u >> 6) & 0x3f, 0x80 | u & 0x3f
    const __m128i three = _mm_or_si128(_mm_or_si128(_mm_srli_epi32(v, 12), _mm_set1_epi32(0xe0)),
                                       _mm_or_si128(_mm_slli_epi32(middle, 8), _mm_slli_epi32(last, 16)));
    // two bytes: 0xc0 | u >> 6, 0x80 | u & 0x3f
    const __m128i two = _mm_or_si128(_mm_or_si128(_mm_srli_epi32(v, 6), _mm_set1_epi32(0xc0)), _mm_slli_epi32(last, 8));
    const __m128i wide = _mm_cmpgt_epi32(v, _mm_set1_epi32(0x7f));
    const __m128i wider = _mm_cmpgt_epi32(v, _mm_set1_epi32(0x7ff));
    const __m128i bytes = _mm_or_si128(_mm_and_si128(wider, three),
                                       _mm_andnot_si128(wider, _mm_or_si128(_mm_and_si128(wide, two), _mm_andnot_si128(wide, v))));
    const int mask = _mm_movemask_ps(_mm_castsi128_ps(wide)) | _mm_movemask_ps(_mm_castsi128_ps(wider)) << 4;
    const __m128i order = _mm_load_si128(reinterpret_cast<const __m128i *>(tripleShuffles.entries[mask]));
    _mm_storeu_si128(reinterpret_cast<__m128i *>(o), _mm_shuffle_epi8(bytes, order));
    return o + tripleShuffles.lengths[mask];
}

// encodeRunPlain for processors with byte shuffles: eight units below 0x800
// at a time without a branch per character, the ASCII units one byte and the
// others two, packed together by a shuffle chosen by which are ASCII.
__attribute__((target("ssse3"))) int encodeRunShuffled(unsigned char *&out, const kuint16 *__restrict s, int n)
{
    unsigned char *__restrict o = out;
    const __m128i asciiBits = _mm_set1_epi16(static_cast<short>(0xff80));
    const __m128i pairBits = _mm_set1_epi16(static_cast<short>(0xf800));
    const __m128i low6 = _mm_set1_epi16(0x3f);
    const __m128i marks = _mm_set1_epi16(static_cast<short>(0x80c0));
    const __m128i zero = _mm_setzero_si128();
    int i = 0;
    bool asciiBlocks = false; // the last block was sixteen ASCII units
    // The sixteen-byte stores need sixteen units left: each takes a byte at least.
    while (i + 16 <= n) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s + i));
        const __m128i ascii = _mm_cmpeq_epi16(_mm_and_si128(a, asciiBits), zero);
        // Blocks of eight as a rule: mixed text seldom has sixteen ASCII
        // units in a row, and two such blocks running start a loop of
        // sixteen at a time up to the first block with another unit.
        if (_mm_movemask_epi8(ascii) == 0xffff) {
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s + i + 8));
            _mm_storeu_si128(reinterpret_cast<__m128i *>(o), _mm_packus_epi16(a, b));
            // (branches, not a select: the next load waits on i)
            if (_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(b, asciiBits), zero)) != 0xffff) {
                asciiBlocks = false;
                o += 8;
                i += 8;
                continue;
            }
            o += 16;
            i += 16;
            if (!asciiBlocks) {
                asciiBlocks = true;
                continue;
            }
            while (i + 16 <= n) {
                const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s + i));
                const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s + i + 8));
                if (_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(_mm_or_si128(c, d), asciiBits), zero)) != 0xffff)
                    break;
                _mm_storeu_si128(reinterpret_cast<__m128i *>(o), _mm_packus_epi16(c, d));
                o += 16;
                i += 16;
            }
            continue;
        }
        asciiBlocks = false;
        if (_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(a, pairBits), zero)) == 0xffff) {
            // lead 0xc0 | u >> 6 in the low byte, trail 0x80 | u & 0x3f in the high one
            const __m128i pair =
                _mm_or_si128(_mm_or_si128(_mm_srli_epi16(a, 6), marks), _mm_slli_epi16(_mm_and_si128(a, low6), 8));
            const __m128i units = _mm_or_si128(_mm_and_si128(ascii, a), _mm_andnot_si128(ascii, pair));
            const int mask = _mm_movemask_epi8(_mm_packs_epi16(ascii, zero));
            const __m128i order = _mm_load_si128(reinterpret_cast<const __m128i *>(pairShuffles.entries[mask]));
            _mm_storeu_si128(reinterpret_cast<__m128i *>(o), _mm_shuffle_epi8(units, order));
            o += pairShuffles.lengths[mask];
            i += 8;
            continue;
        }
        // Three-byte units but no surrogate among the eight: four at a time,
        // each store sixteen bytes (so twenty units left at least behind the
        // first four).
        const __m128i surrogates = _mm_cmpeq_epi16(_mm_and_si128(a, pairBits), _mm_set1_epi16(static_cast<short>(0xd800)));
        if (i + 24 <= n && !_mm_movemask_epi8(surrogates)) {
            o = encodeFourShuffled(o, _mm_unpacklo_epi16(a, zero));
            o = encodeFourShuffled(o, _mm_unpackhi_epi16(a, zero));
            i += 8;
            continue;
        }
        // A surrogate among the eight (or the end near): one at a time up
        // to the first pair, and blocks again behind it. A well-formed pair
        // is the same four bytes for every encoder (but the codec's, for the
        // pairs it keeps as one byte); anything else is the caller's.
        for (const int end = i + 8; i < end;) {
            const kuint16 u = s[i];
            if (u < 0x80) {
                *o++ = static_cast<unsigned char>(u);
                ++i;
            } else if (!isSurrogate(u)) {
                o = putBmp(o, u);
                ++i;
            } else if (isHigh(u) && isLow(s[i + 1]) && u != 0xdbff) {
                o = putUtf8(o, CkuvChar::surrogateToUcs4(u, s[i + 1]));
                i += 2;
                break;
            } else {
                out = o;
                return i;
            }
        }
    }
    out = o;
    return i + encodeRunPlain(out, s + i, n - i, nullptr);
}

#if defined(KUV_UTF8_AVX2)
// Byte shuffles per mask for four units held as 16-bit lanes of up to two
// bytes (bytes 2k and 2k + 1) followed by their third bytes (byte 8 + k):
// each unit's bytes, in order, packed together (a byte and one for each bit
// of the mask); 0x80 clears the rest. Mask bit k: unit k is not ASCII, bit
// 4 + k: it takes three bytes.
struct QuarterTable {
    alignas(16) unsigned char entries[256][16] = {};
    constexpr QuarterTable()
    {
        for (int m = 0; m < 256; ++m) {
            int k = 0;
            for (int unit = 0; unit < 4; ++unit) {
                entries[m][k++] = static_cast<unsigned char>(2 * unit);
                if (m >> unit & 1)
                    entries[m][k++] = static_cast<unsigned char>(2 * unit + 1);
                if (m >> (unit + 4) & 1)
                    entries[m][k++] = static_cast<unsigned char>(8 + unit);
            }
            while (k < 16)
                entries[m][k++] = 0x80;
        }
    }
};
constexpr QuarterTable quarterShuffles{};

// The bits of the quarter masks that belong to the first n units, n = 0..16.
struct QuarterBits {
    unsigned kept[17] = {};
    constexpr QuarterBits()
    {
        for (int n = 0; n <= 16; ++n) {
            for (int q = 0; q < 4; ++q) {
                const int units = n - 4 * q < 0 ? 0 : n - 4 * q > 4 ? 4 : n - 4 * q;
                const unsigned nibble = (1u << units) - 1;
                kept[n] |= (nibble | nibble << 4) << (8 * q);
            }
        }
    }
};
constexpr QuarterBits quarterBits{};

#define KUV_WIDE __attribute__((target("avx2,popcnt")))

template <kuint16 V>
struct WideLanes {
    alignas(32) static constexpr kuint16 lanes[16] = {V, V, V, V, V, V, V, V, V, V, V, V, V, V, V, V};
};

// Sixteen lanes of V, loaded where used: the compiler would otherwise build
// each from an integer register, three instructions a use once the
// registers run out.
template <kuint16 V>
KUV_WIDE inline __m256i wideConst()
{
    __m256i c;
    __asm__ volatile("vmovdqa %1, %0" : "=x"(c) : "m"(WideLanes<V>::lanes));
    return c;
}

// The bytes of high and low (the first lowest) in each half.
template <kuint64 High, kuint64 Low>
KUV_WIDE inline __m256i wideBytes()
{
    alignas(32) static constexpr kuint64 lanes[4] = {Low, High, Low, High};
    __m256i c;
    __asm__ volatile("vmovdqa %1, %0" : "=x"(c) : "m"(lanes));
    return c;
}

// Two 16-byte shuffles from a table, one for each half of a 32-byte one.
KUV_WIDE inline __m256i shuffleOrder(const unsigned char (*entries)[16], unsigned low, unsigned high)
{
    return _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i *>(entries[low]))),
                                   _mm_load_si128(reinterpret_cast<const __m128i *>(entries[high])), 1);
}

// How a block of encodeRunWide ended.
enum WideEnd { WideDone, WideToPlain, WideHandBack };

// One block of encodeRunWide: the units of v (Last: only the first lanes,
// the rest zeros, each a NUL byte that is not kept) from s + i.
template <bool Last>
KUV_WIDE __attribute__((always_inline)) inline WideEnd encodeWideBlock(unsigned char *__restrict &o, int &i, __m256i v, int lanes,
                                                                       const kuint16 *__restrict s, int n, const unsigned char *limit)
{
    const __m256i zero = _mm256_setzero_si256();
    const int pad = Last ? 16 - lanes : 0;
    // (a whole block has room for its 32-byte stores: two bytes a unit)
    const std::ptrdiff_t room = limit - o;
    // (a whole block of ASCII is the caller's)
    if (Last && _mm256_testz_si256(v, wideConst<0xff80>())) {
        if (room < 16)
            return WideToPlain;
        _mm_storeu_si128(reinterpret_cast<__m128i *>(o), _mm_packus_epi16(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1)));
        o += lanes;
        i += lanes;
        return WideDone;
    }
    const __m256i ascii = _mm256_cmpeq_epi16(_mm256_and_si256(v, wideConst<0xff80>()), zero);
    const __m256i trail = _mm256_or_si256(_mm256_and_si256(v, wideConst<0x3f>()), wideConst<0x80>());
    // lead 0xc0 | u >> 6 in the low byte, the trail in the high one
    const __m256i two = _mm256_or_si256(_mm256_or_si256(_mm256_srli_epi16(v, 6), wideConst<0xc0>()), _mm256_slli_epi16(trail, 8));
    const __m256i top = _mm256_and_si256(v, wideConst<0xf800>());
    if (_mm256_testz_si256(top, top)) {
        if (Last && room < 32)
            return WideToPlain;
        const __m256i units = _mm256_blendv_epi8(two, v, ascii);
        const unsigned mask = unsigned(_mm256_movemask_epi8(_mm256_packs_epi16(ascii, zero)));
        const unsigned first = mask & 0xff, second = mask >> 16;
        const __m256i packed = _mm256_shuffle_epi8(units, shuffleOrder(pairShuffles.entries, first, second));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(o), _mm256_castsi256_si128(packed));
        o += pairShuffles.lengths[first];
        _mm_storeu_si128(reinterpret_cast<__m128i *>(o), _mm256_extracti128_si256(packed, 1));
        o += pairShuffles.lengths[second] - pad;
        i += lanes;
        return WideDone;
    }
    int used = lanes;
    if (const unsigned surrogates = unsigned(_mm256_movemask_epi8(_mm256_cmpeq_epi16(top, wideConst<0xd800>()))))
        used = int(__builtin_ctz(surrogates) >> 1);
    if (used) {
        const __m256i upToTwo = _mm256_cmpeq_epi16(top, zero);
        // three bytes: 0xe0 | u >> 12 and 0x80 | (u >> 6) & 0x3f, the trail behind
        const __m256i middle = _mm256_or_si256(_mm256_and_si256(_mm256_srli_epi16(v, 6), wideConst<0x3f>()), wideConst<0x80>());
        const __m256i three = _mm256_or_si256(_mm256_or_si256(_mm256_srli_epi16(v, 12), wideConst<0xe0>()), _mm256_slli_epi16(middle, 8));
        const __m256i units = _mm256_blendv_epi8(three, _mm256_blendv_epi8(two, v, ascii), upToTwo);
        // Byte q of wide is quarter q's index: the bits of its four units
        // not ASCII, then those of three bytes (the dwords of the packed
        // masks reordered), kept for the units before the surrogate (or
        // the end); the others are taken for ASCII, a byte not kept.
        const unsigned wide = ~unsigned(_mm256_movemask_epi8(
            _mm256_shuffle_epi32(_mm256_packs_epi16(ascii, upToTwo), _MM_SHUFFLE(3, 1, 2, 0)))) & quarterBits.kept[used];
        // (a byte a unit and one for each bit: the ends of the first
        // quarters, and of the units before the cut)
        const int l0 = 4 + __builtin_popcount(wide & 0xff), l01 = 8 + __builtin_popcount(wide & 0xffff);
        const int l012 = 12 + __builtin_popcount(wide & 0xffffff), bytes = used + __builtin_popcount(wide);
        if (room < l012 + 16 || room - bytes < 2 * std::ptrdiff_t(n - i - used))
            return WideToPlain;
        // each lane's third byte behind the first two bytes of its quarter
        const __m256i thirds = _mm256_packus_epi16(trail, _mm256_srli_si256(trail, 8));
        const __m256i firstQuarters = _mm256_shuffle_epi8(_mm256_unpacklo_epi64(units, thirds),
                                                          shuffleOrder(quarterShuffles.entries, wide & 0xff, (wide >> 16) & 0xff));
        const __m256i otherQuarters = _mm256_shuffle_epi8(_mm256_unpackhi_epi64(units, thirds),
                                                          shuffleOrder(quarterShuffles.entries, (wide >> 8) & 0xff, wide >> 24));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(o), _mm256_castsi256_si128(firstQuarters));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(o + l0), _mm256_castsi256_si128(otherQuarters));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(o + l01), _mm256_extracti128_si256(firstQuarters, 1));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(o + l012), _mm256_extracti128_si256(otherQuarters, 1));
        o += bytes;
        i += used;
        if (used == lanes)
            return WideDone;
    }
    // A surrogate: a well-formed pair (but those of 0xdbff, left to the
    // codec) in four bytes, which keeps the room rule; else handed back.
    const kuint16 u = s[i];
    if (u >= 0xdbff || i + 1 >= n || !isLow(s[i + 1]))
        return WideHandBack;
    // (the four bytes in one store, the first lowest)
    const kuint32 c = CkuvChar::surrogateToUcs4(u, s[i + 1]);
    const kuint32 four = 0x808080f0 | (c >> 18) | ((c >> 4) & 0x3f00) | ((c << 10) & 0x3f0000) | ((c & 0x3f) << 24);
    std::memcpy(o, &four, 4);
    o += 4;
    i += 2;
    return WideDone;
}

// encodeRunPlain with a limit, for processors with AVX2: sixteen units a
// step and no branch per character. A block of ASCII is narrowed; one below
// 0x800 is packed by pair shuffles (ASCII units one byte, the others two);
// any other is split into 16-bit lanes of the first two bytes of each form
// and the third bytes, which quarter shuffles put together. A block ends
// before its first surrogate, and a well-formed pair there is written on its
// own. The room rule is kept per block: written when its stores fit and the
// room for two bytes a unit behind it stays; else the plain run goes on
// from there. The last units of the text are moved into a block of zeros.
// n >= 16.
KUV_WIDE __attribute__((aligned(64))) int encodeRunWide(unsigned char *&out, const kuint16 *__restrict s, int n, const unsigned char *limit)
{
    if (n < 16)
        __builtin_unreachable(); // (so that no caller's range need be proved for the first step)
    unsigned char *__restrict o = out;
    int i = 0;
    WideEnd end = WideDone;
    while (i < n) {
        if (n - i >= 16) {
            const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(s + i));
            if (_mm256_testz_si256(v, wideConst<0xff80>())) {
                _mm_storeu_si128(reinterpret_cast<__m128i *>(o), _mm_packus_epi16(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1)));
                o += 16;
                i += 16;
                continue;
            }
            end = encodeWideBlock<false>(o, i, v, 16, s, n, limit);
        } else {
            // The last sixteen units shifted down by those taken: each byte
            // from 2 * taken further on, in its half or (the low half) in
            // the high one, zero past the end (a selector with its top bit
            // set gives zero).
            const int lanes = n - i;
            const __m256i all = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(s + n - 16));
            const __m256i from = _mm256_add_epi8(wideBytes<0x0f0e0d0c0b0a0908, 0x0706050403020100>(), _mm256_set1_epi8(static_cast<char>(2 * (16 - lanes))));
            const __m256i here = _mm256_or_si256(from, _mm256_cmpgt_epi8(from, wideConst<0x0f0f>()));
            const __m256i next = _mm256_or_si256(_mm256_sub_epi8(from, wideConst<0x1010>()), _mm256_cmpgt_epi8(from, wideConst<0x1f1f>()));
            const __m256i v = _mm256_or_si256(_mm256_shuffle_epi8(all, here),
                                              _mm256_shuffle_epi8(_mm256_permute2x128_si256(all, all, 0x81), next));
            end = encodeWideBlock<true>(o, i, v, lanes, s, n, limit);
        }
        if (end != WideDone)
            break;
    }
    out = o;
    return end == WideToPlain ? i + encodeRunPlain(out, s + i, n - i, limit) : i;
}


#if defined(KUV_UTF8_AVX512)
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wuninitialized"
#endif
// The permutes of encodeRunWide512.
struct WideEncodeTables {
    // Unit k of half h of a block, and the one behind it in the upper 16 bits.
    alignas(64) kuint16 pairs[2][32] = {};
    // Byte k of a lane: the eight bits of its code point from bit 18 - 6k
    // on (in the odd lanes 32 more: the shifts count in 64 bits).
    alignas(64) kuint32 fields[16] = {};
    constexpr WideEncodeTables()
    {
        for (int j = 0; j < 16; ++j)
            fields[j] = (j & 1 ? 0x20202020 : 0) + 0x00060c12;
        for (int h = 0; h < 2; ++h) {
            for (int k = 0; k < 16; ++k) {
                pairs[h][2 * k] = kuint16(16 * h + k);
                pairs[h][2 * k + 1] = kuint16((16 * h + k + 1) & 31);
            }
        }
    }
};
constexpr WideEncodeTables wideEncode{};

// The constants of encodeRunWide512, set up once before its loop (the
// compiler would otherwise build each again in every block).
struct WideEncodeConstants {
    __m512i ascii, pairable, surrogates, first, surrogateRange, highRange, pairs0, pairs1, unit, madd, pairBase, fields, low6,
        marks, leadMarks, lacking, eight, ones, leadBits;
};

KUV_WIDE512 inline __m512i opaque(__m512i v)
{
    __asm__("" : "+v"(v));
    return v;
}

// Half h (units 16h .. 16h + 15) of a block of v: the forms of the units
// take marks (those of two or more bytes: more, three or more: big; pair:
// a high surrogate whose low one follows) packed from the first byte of
// packed; their byte count is returned. Every lane is worked out as the
// four bytes of a four-byte form, lead first (ASCII lanes: the unit in the
// last byte); a shorter form's lead is the byte as many bytes further on,
// where it takes its marks, and the bytes before it are left out.
KUV_WIDE512 __attribute__((always_inline)) inline int encodeWideHalf(__m512i &packed, __m512i v, const WideEncodeConstants &k, int h,
                                                                    __mmask16 take, __mmask16 more, __mmask16 big, __mmask16 pair)
{
    const __m512i both = _mm512_permutexvar_epi16(h ? k.pairs1 : k.pairs0, v);
    const __m512i u = _mm512_and_si512(both, k.unit);
    // a pair's code point, high * 1024 + low - (0xd800 << 10) - 0xdc00 +
    // 0x10000, from the sum of the products of the words taken as signed
    // (0x4010000 less)
    const __m512i c = _mm512_mask_add_epi32(u, pair, _mm512_madd_epi16(both, k.madd), k.pairBase);
    const __m512i fields = _mm512_multishift_epi64_epi8(k.fields, c);
    const __m512i bytes = _mm512_mask_ternarylogic_epi32(fields, more, k.low6, k.marks, 0xea);
    // 8 for each byte the form lacks: its bytes are the lane's last ones,
    // kept by the bits above as many, and its lead the first of them
    __m512i lacking = _mm512_mask_sub_epi32(k.lacking, more, k.lacking, k.eight);
    lacking = _mm512_mask_sub_epi32(lacking, big, lacking, k.eight);
    lacking = _mm512_mask_sub_epi32(lacking, pair, lacking, k.eight);
    const __m512i keep = _mm512_maskz_sllv_epi32(take, k.ones, lacking);
    const kuint64 kept = _mm512_test_epi8_mask(keep, keep);
    // (the lead's bits below its marks are clear)
    const __m512i marked = _mm512_ternarylogic_epi32(bytes, k.leadMarks, _mm512_sllv_epi32(k.leadBits, lacking), 0xf8);
    packed = _mm512_maskz_compress_epi8(kept, marked);
    return int(__builtin_popcountll(kept));
}

// encodeRunWide for processors with 64-byte vectors: 32 units a step, loaded
// masked (none read past the end). A block of ASCII is narrowed; one below
// 0x800 is built as 16-bit lanes of one or two bytes compressed together;
// any other as 32-bit lanes of each form, well-formed pairs (but those of
// 0xdbff, left to the codec) in four bytes in the high half's lane, up to
// its first other surrogate. Every store is masked to the bytes written; a
// block of three-byte forms that would break the room rule goes to the
// plain run from its start (limit null: the buffer holds the whole text).
// The masks of a block stay in mask registers up to the compress. From the
// first block that is not ASCII on (i), with the constants in registers.
KUV_WIDE512 __attribute__((noinline, aligned(64))) int encodeMixedWide512(unsigned char *&out, const kuint16 *__restrict s, int i, int n,
                                                                         const unsigned char *limit)
{
    WideEncodeConstants k;
    k.ascii = wideSplat<0xff80ff80>();
    k.first = wideSplat<0xf800f800>();
    k.surrogates = wideSplat<0xd800d800>();
    k.pairable = wideSplat<0x03ff03ff>();
    k.surrogateRange = wideSplat<0x08000800>();
    k.highRange = wideSplat<0x04000400>();
    k.pairs0 = opaque(_mm512_load_si512(wideEncode.pairs[0]));
    k.pairs1 = opaque(_mm512_load_si512(wideEncode.pairs[1]));
    k.unit = wideSplat<0xffff>();
    k.madd = wideSplat<0x00010400>();
    k.pairBase = wideSplat<0xa12400>();
    k.fields = opaque(_mm512_load_si512(wideEncode.fields));
    k.low6 = wideSplat<0x3f3f3f3f>();
    k.marks = wideSplat<0x80808080>();
    k.leadMarks = wideSplat<0x00406070>();
    k.lacking = wideSplat<24>();
    k.eight = wideSplat<8>();
    k.ones = wideSplat<0xffffffff>();
    k.leadBits = wideSplat<0xff>();
    const __m512i twoBits = wideSplat<0x3f003f00>(), twoMarks = wideSplat<0x80c080c0>(), oneLead = wideSplat<0x00010001>();
    unsigned char *__restrict o = out;
    bool toPlain = false;
    while (i < n) {
        const int lanes = n - i < 32 ? n - i : 32;
        const __mmask32 valid = _bzhi_u32(~0u, unsigned(lanes));
        const __m512i v = _mm512_maskz_loadu_epi16(valid, s + i);
        const __mmask32 more = _mm512_test_epi16_mask(v, k.ascii);
        if (!more) {
            _mm256_mask_storeu_epi8(o, valid, _mm512_cvtepi16_epi8(v));
            o += lanes;
            i += lanes;
            continue;
        }
        const __mmask32 big = _mm512_test_epi16_mask(v, k.first);
        if (!big) {
            // lead 0xc0 | u >> 6 below, 0x80 | (u & 0x3f) above; every
            // lead is kept, a NUL too (the leads are tested with 1 added,
            // which none of them carries out of: they are below 0xe0)
            const __m512i two = _mm512_or_si512(_mm512_ternarylogic_epi32(_mm512_srli_epi16(v, 6), _mm512_slli_epi16(v, 8), twoBits, 0xf8),
                                                twoMarks);
            const __m512i w = _mm512_mask_mov_epi16(v, more, two);
            const __m512i leads = _mm512_mask_add_epi16(w, valid, w, oneLead);
            const kuint64 bytes = _mm512_test_epi8_mask(leads, leads);
            const int count = int(__builtin_popcountll(bytes));
            _mm512_mask_storeu_epi8(o, _bzhi_u64(~0ULL, unsigned(count)), _mm512_maskz_compress_epi8(bytes, w));
            o += count;
            i += lanes;
            continue;
        }
        // pairs: a high half but 0xdbff (0xd800 to 0xdbfe) with a low one
        // behind it; by the distance from 0xd800
        const __m512i above = _mm512_sub_epi16(v, k.surrogates);
        const __mmask32 surrogate = _mm512_cmplt_epu16_mask(above, k.surrogateRange);
        const __mmask32 low = _kandn_mask32(_mm512_cmplt_epu16_mask(above, k.highRange), surrogate);
        const __mmask32 pair = _kand_mask32(_mm512_cmplt_epu16_mask(above, k.pairable), _kshiftri_mask32(low, 1));
        const __mmask32 paired = _kor_mask32(pair, _kshiftli_mask32(pair, 1));
        const __mmask32 stop = _kandn_mask32(paired, surrogate);
        int used = lanes;
        __mmask32 take = _kandn_mask32(_kshiftli_mask32(pair, 1), valid);
        if (!_kortestz_mask32_u8(stop, stop)) {
            used = __builtin_ctz(stop);
            take = _kand_mask32(take, _bzhi_u32(~0u, unsigned(used)));
        }
        __m512i low16, high16 = _mm512_setzero_si512();
        const int first = encodeWideHalf(low16, v, k, 0, __mmask16(take), __mmask16(more), __mmask16(big), __mmask16(pair));
        const __mmask32 upper = _kshiftri_mask32(take, 16);
        const int bytes = first + (!_kortestz_mask32_u8(upper, upper)
                                       ? encodeWideHalf(high16, v, k, 1, __mmask16(upper), __mmask16(_kshiftri_mask32(more, 16)),
                                                        __mmask16(_kshiftri_mask32(big, 16)), __mmask16(_kshiftri_mask32(pair, 16)))
                                       : 0);
        if (limit && limit - o - bytes < 2 * std::ptrdiff_t(n - i - used)) {
            toPlain = true;
            break;
        }
        _mm512_mask_storeu_epi8(o, _bzhi_u64(~0ULL, unsigned(first)), low16);
        _mm512_mask_storeu_epi8(o + first, _bzhi_u64(~0ULL, unsigned(bytes - first)), high16);
        o += bytes;
        i += used;
        // (a high half in the last lane meets its low one in the next block)
        if (used < lanes && !(used == 31 && isHigh(s[i])))
            break;
    }
    out = o;
    // (see decodeRunWide)
    _mm256_zeroupper();
    return toPlain ? i + encodeRunPlain(out, s + i, n - i, limit) : i;
}

// encodeRunWide512's way in: ASCII blocks, with nothing else set up (short
// ASCII texts are common), up to the first other one.
KUV_WIDE512 __attribute__((noinline, aligned(64))) int encodeRunWide512(unsigned char *&out, const kuint16 *__restrict s, int n,
                                                                       const unsigned char *limit)
{
    unsigned char *__restrict o = out;
    int i = 0;
    while (i < n) {
        const int lanes = n - i < 32 ? n - i : 32;
        const __mmask32 valid = _bzhi_u32(~0u, unsigned(lanes));
        const __m512i v = _mm512_maskz_loadu_epi16(valid, s + i);
        if (_mm512_test_epi16_mask(v, _mm512_set1_epi16(static_cast<short>(0xff80)))) {
            out = o;
            return encodeMixedWide512(out, s, i, n, limit);
        }
        _mm256_mask_storeu_epi8(o, valid, _mm512_cvtepi16_epi8(v));
        o += lanes;
        i += lanes;
    }
    out = o;
    _mm256_zeroupper();
    return i;
}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
#endif
#endif

// Below this many units the plain run is the faster one: mixed text has
// short runs, and the shuffles pay off only over long ones.
const int ShuffledUnits = 256;
#endif

// The fast run every UTF-8 encoder goes through; each keeps only its own
// rules for broken surrogates (and the codec for the pairs of U+10FC00 and
// above, which the run leaves to it).
inline int encodeRun(unsigned char *&o, const kuint16 *__restrict s, int n, const unsigned char *limit)
{
#if defined(KUV_UTF8_AVX512)
    // (also without a limit: on mixed text it beats the shuffles)
    if (n >= 16 && pathLevel.load(std::memory_order_relaxed) >= PathsAvx512)
        return encodeRunWide512(o, s, n, limit);
#endif
#if defined(KUV_UTF8_AVX2)
    if (limit && n >= 16 && pathLevel.load(std::memory_order_relaxed) >= PathsAvx2)
        return encodeRunWide(o, s, n, limit);
#endif
#if defined(KUV_UTF8_SSSE3)
    if (!limit && n >= ShuffledUnits && pathLevel.load(std::memory_order_relaxed) >= PathsSsse3)
        return encodeRunShuffled(o, s, n);
#endif
    return encodeRunPlain(o, s, n, limit);
}

int processorPaths()
{
#if defined(KUV_UTF8_SSSE3)
    __builtin_cpu_init();
#if defined(KUV_UTF8_AVX512)
    if (wideDecodeUsable())
        return PathsAvx512;
#endif
#if defined(KUV_UTF8_AVX2)
    if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt"))
        return PathsAvx2;
#endif
    if (__builtin_cpu_supports("ssse3"))
        return PathsSsse3;
#endif
    return PathsBaseline;
}

} // namespace

int kuvCapUtf8Paths(int level)
{
    const int most = processorPaths();
    pathLevel.store(level < most ? (level > 0 ? level : 0) : most, std::memory_order_relaxed);
    return pathLevel.load(std::memory_order_relaxed);
}

// ---- CkuvUtf8 ----------------------------------------------------------------

__attribute__((aligned(64))) CkuvByteArray CkuvUtf8::convertFromUnicode(const CkuvChar *in, int length)
{
    const kuint16 *s = reinterpret_cast<const kuint16 *>(in);
    if (length <= 0 || !s)
        return CkuvByteArray("");
    // (inlined, so that the short texts' way makes no call for it)
    return encodedBytes(s, length, 0, [s, length](unsigned char *o, const unsigned char *limit) __attribute__((always_inline)) -> unsigned char * {
        int i = 0;
        while (i < length) {
            i += encodeRun(o, s + i, length - i, limit);
            if (i >= length)
                break;
            const kuint16 u = s[i];
            if (!isSurrogate(u))
                return nullptr; // out of room
            if (isHigh(u) && i + 1 < length && isLow(s[i + 1])) {
                o = putUtf8(o, CkuvChar::surrogateToUcs4(u, s[i + 1]));
                i += 2;
            } else {
                *o++ = '?';
                ++i;
            }
        }
        return o;
    });
}

CkuvByteArray CkuvUtf8::convertFromUnicode(const CkuvChar *in, int length, State *state)
{
    const unsigned char replacement = encodingReplacement(state);
    const bool writeBom = state && !(state->flags & CkuvTextCodec::HeaderDone);
    const bool pending = state && state->remainingChars;
    const kuint16 *s = reinterpret_cast<const kuint16 *>(in);
    if (!s && length > 0)
        length = 0;
    int invalid = 0;
    bool keep = false;
    kuint16 kept = 0;
    // Sized as the stateless encoding is, plus the mark and a unit carried
    // from the last chunk. (A negative length gives the null array; every
    // return is of out, so that it is built in place.)
    CkuvByteArray out = length < 0 ? CkuvByteArray() : encodedBytes(s, length, 3 + (pending ? 4 : 0), [&](unsigned char *o, const unsigned char *limit) -> unsigned char * {
        int k = 0;
        invalid = 0;
        keep = false;
        if (writeBom)
            o = putMark(o);
        if (pending) {
            // The unit the last chunk ended with: a surrogate waiting for its pair.
            const kuint16 u = kuint16(state->stateData[0]);
            if (length == 0) {
                keep = true;
                kept = u;
            } else if (isHigh(u) && isLow(s[0])) {
                o = putUtf8(o, CkuvChar::surrogateToUcs4(u, s[0]));
                k = 1;
            } else {
                *o++ = replacement;
                ++invalid;
            }
        }
        while (!keep && k < length) {
            k += encodeRun(o, s + k, length - k, limit);
            if (k >= length)
                break;
            // a surrogate, or no room left
            const kuint16 u = s[k];
            if (!isSurrogate(u))
                return nullptr;
            if (k == length - 1) {
                keep = true; // completed by the next chunk
                kept = u;
                break;
            }
            const kuint16 next = s[k + 1];
            if (isHigh(u) && isLow(next)) {
                o = putUtf8(o, CkuvChar::surrogateToUcs4(u, next));
                k += 2;
            } else {
                *o++ = replacement;
                ++invalid;
                ++k;
            }
        }
        return o;
    });
    if (out.isNull())
        return out;
    if (state) {
        if (keep) {
            state->stateData[0] = kept;
            state->remainingChars = 1;
        } else {
            state->remainingChars = 0;
        }
        state->flags |= CkuvTextCodec::HeaderDone;
        state->invalidChars += invalid;
    }
    return out;
}

namespace {

// Strict decoding into o, which holds at least length units.
__attribute__((always_inline)) inline kuint16 *decodeUtf8(kuint16 *__restrict o, const unsigned char *__restrict in,
                                                           int length)
{
    int i = 0;
    if (length >= 3 && in[0] == 0xef && in[1] == 0xbb && in[2] == 0xbf)
        i = 3;
    bool fresh = true;
    while (i < length) {
        // What the fast run refuses goes by the full rules, which also pick
        // the replacements.
        i += decodeRun(o, in + i, length - i, fresh);
        if (i >= length)
            break;
        kuint32 v;
        int len;
        if (strictSequence(in + i, length - i, &v, &len) == SeqOk) {
            o = putUcs4(o, v);
            i += len;
        } else {
            *o++ = 0xfffd;
            ++i;
        }
    }
    return o;
}

} // namespace

CkuvChar *CkuvUtf8::convertToUnicode(CkuvChar *out, const char *chars, int length)
{
    return reinterpret_cast<CkuvChar *>(
        decodeUtf8(reinterpret_cast<kuint16 *>(out), reinterpret_cast<const unsigned char *>(chars), length));
}

CkuvString CkuvUtf8::convertToUnicode(const char *in, int length)
{
    if (length <= 0 || length > INT_MAX / 2 - 64)
        return length > 0 ? CkuvString() : CkuvString("");
    // One unit a byte at most.
    return CkuvUtfBlocks::decoded(length, [in, length](kuint16 *o) {
        return decodeUtf8(o, reinterpret_cast<const unsigned char *>(in), length);
    });
}

namespace {

// Strict decoding of one chunk of a stream into o (or of a whole buffer
// without a state), the state brought up to date.
__attribute__((always_inline)) inline kuint16 *decodeChunk(kuint16 *o, const unsigned char *in, int length, State *state)
{
    bool headerDone = state && (state->flags & CkuvTextCodec::HeaderDone);
    // What strictDecode does first, and with a well-formed chunk all it does.
    int i = 0;
    bool fresh = true;
    if (length > 0 && (headerDone || in[0] < 0x80)) {
        i = decodeRun(o, in, length, fresh);
        headerDone = headerDone || i;
        if (i == length) {
            if (state) {
                state->remainingChars = 0;
                state->flags |= CkuvTextCodec::HeaderDone;
            }
            return o;
        }
    }
    const kuint16 replacement = (state && (state->flags & CkuvTextCodec::InvalidToNull)) ? 0 : 0xfffd;
    int invalid = 0;
    // (past the run a mark is text: headerDone is set)
    kuint16 *end = strictDecode(o, in + i, length - i, state, &invalid, &headerDone, replacement, fresh);
    if (state) {
        state->invalidChars += invalid;
        if (headerDone)
            state->flags |= CkuvTextCodec::HeaderDone;
    }
    return end;
}

// decodeChunk for a chunk behind bytes carried over from the previous one
// (one to three), decoded together with it, so that chunked decoding equals
// decoding the whole input at once. (Kept out of the common path: its
// buffer would make every call set up a large frame.)
__attribute__((noinline)) kuint16 *decodeJoined(kuint16 *o, const unsigned char *in, int length, State *state)
{
    const int saved = state->remainingChars;
    unsigned char joined[3 + 4096];
    std::unique_ptr<unsigned char[]> joinedHeap;
    unsigned char *buf = joined;
    if (length > 4096) {
        joinedHeap.reset(new (std::nothrow) unsigned char[std::size_t(length) + 3]);
        if (!joinedHeap)
            return nullptr;
        buf = joinedHeap.get();
    }
    std::memcpy(buf, state->stateData, std::size_t(saved));
    if (length)
        std::memcpy(buf + saved, in, std::size_t(length));
    return decodeChunk(o, buf, length + saved, state);
}

} // namespace

CkuvChar *CkuvUtf8::convertToUnicode(CkuvChar *out, const char *chars, int length, State *state)
{
    const unsigned char *in = reinterpret_cast<const unsigned char *>(chars);
    if (length < 0 || (!in && length))
        length = 0;
    kuint16 *o = reinterpret_cast<kuint16 *>(out);
    const int saved = state ? state->remainingChars : 0;
    return reinterpret_cast<CkuvChar *>(saved > 0 && saved <= 3 ? decodeJoined(o, in, length, state)
                                                                : decodeChunk(o, in, length, state));
}

CkuvString CkuvUtf8::convertToUnicode(const char *chars, int length, State *state)
{
    const int saved = state && state->remainingChars > 0 && state->remainingChars <= 3 ? state->remainingChars : 0;
    if (length < 0 || !chars)
        length = 0;
    if (length + saved <= 0)
        return CkuvString("");
    const unsigned char *in = reinterpret_cast<const unsigned char *>(chars);
    return CkuvUtfBlocks::decoded(length + saved, [in, length, saved, state](kuint16 *o) {
        return saved ? decodeJoined(o, in, length, state) : decodeChunk(o, in, length, state);
    });
}

// ---- CkuvUtf16 ----------------------------------------------------------------

CkuvByteArray CkuvUtf16::convertFromUnicode(const CkuvChar *in, int length, State *state, CkuvDataEndianness order)
{
    const bool writeBom = !(state && (state->flags & CkuvTextCodec::HeaderDone));
    const bool big = order == BigEndianness;
    CkuvByteArray out = byteBuffer(2LL * length + (writeBom ? 2 : 0));
    if (out.isNull())
        return out;
    unsigned char *o = reinterpret_cast<unsigned char *>(out.data());
    if (writeBom) {
        *o++ = big ? 0xfe : 0xff;
        *o++ = big ? 0xff : 0xfe;
    }
    const kuint16 *s = reinterpret_cast<const kuint16 *>(in);
    for (int i = 0; i < length; ++i) {
        const kuint16 u = s[i];
        *o++ = static_cast<unsigned char>(big ? u >> 8 : u & 0xff);
        *o++ = static_cast<unsigned char>(big ? u & 0xff : u >> 8);
    }
    if (state) {
        state->remainingChars = 0;
        state->flags |= CkuvTextCodec::HeaderDone;
    }
    return out;
}

namespace {

// dropGivenBom: a leading U+FEFF is dropped also when the order is given.
CkuvString utf16Decode(const char *chars, int length, State *state, int order, bool dropGivenBom)
{
    const unsigned char *in = reinterpret_cast<const unsigned char *>(chars);
    if (length < 0 || (!in && length))
        length = 0;
    int o = order;
    if (state && o == DetectEndianness) {
        o = int(state->stateData[0]);
        if (o == DetectEndianness && (state->flags & CkuvTextCodec::HeaderDone)) {
            o = LittleEndianness;
            state->stateData[0] = LittleEndianness;
        }
    }
    bool haveFirst = state && state->remainingChars;
    unsigned char b1 = haveFirst ? static_cast<unsigned char>(state->stateData[1] & 0xff) : 0;
    bool headerDone = state && (state->flags & CkuvTextCodec::HeaderDone);
    CkuvString s = unitBuffer(length / 2 + 1);
    if (s.isNull())
        return CkuvString("");
    kuint16 *start = reinterpret_cast<kuint16 *>(s.data());
    kuint16 *out = start;
    for (int i = 0; i < length; ++i) {
        if (!haveFirst) {
            b1 = in[i];
            haveFirst = true;
            continue;
        }
        const unsigned char b2 = in[i];
        haveFirst = false;
        if (o == LittleEndianness) {
            const kuint16 u = kuint16(b1 | (b2 << 8));
            if (!(dropGivenBom && !headerDone && u == 0xfeff))
                *out++ = u;
        } else {
            const kuint16 u = kuint16((b1 << 8) | b2);
            if (o == DetectEndianness) {
                if (u == 0xfffe) {
                    o = LittleEndianness;
                } else if (u == 0xfeff) {
                    o = BigEndianness;
                } else {
                    o = LittleEndianness;
                    *out++ = kuint16(b1 | (b2 << 8));
                }
            } else if (!(dropGivenBom && !headerDone && u == 0xfeff)) {
                *out++ = u;
            }
        }
        headerDone = true;
    }
    if (state) {
        if (o != DetectEndianness) {
            state->stateData[0] = kuint32(o);
            state->flags |= CkuvTextCodec::HeaderDone;
        } else {
            state->stateData[0] = 0;
        }
        state->remainingChars = haveFirst ? 1 : 0;
        state->stateData[1] = haveFirst ? b1 : 0;
    }
    s.truncate(int(out - start));
    return s;
}

} // namespace

CkuvString CkuvUtf16::convertToUnicode(const char *in, int length, State *state, CkuvDataEndianness order)
{
    return utf16Decode(in, length, state, order, true);
}

// ---- codecs ----------------------------------------------------------------

CkuvByteArray CkuvUtf8Codec::name() const { return "UTF-8"; }
int CkuvUtf8Codec::mibEnum() const { return 106; }

namespace {

// What the codec's encoding leaves: a high surrogate waiting, the replacements.
struct CodecLeft {
    kuint16 high;
    int invalid;
};

// The codec's encoding of s[i..length) from o, h a high surrogate waiting
// for s[i] (or 0); null when the text does not fit before limit.
__attribute__((always_inline)) inline unsigned char *codecUnits(unsigned char *o, const kuint16 *s, int i, int length, const unsigned char *limit,
                                                                 kuint16 h, unsigned char replacement, CodecLeft &left)
{
    int bad = 0;
    for (;;) {
        if (h) {
            // the unit after a high surrogate goes with it
            if (i >= length)
                break;
            const kuint16 u = s[i++];
            if (isLow(u)) {
                const kuint32 c = CkuvChar::surrogateToUcs4(h, u);
                if (c >= 0x10fe01 && c <= 0x10feff)
                    *o++ = static_cast<unsigned char>(c & 0xff); // a byte kept in the private-use plane
                else
                    o = putUtf8(o, c);
            } else {
                *o++ = replacement;
                ++bad;
            }
            h = 0;
        }
        if (i >= length)
            break;
        i += encodeRun(o, s + i, length - i, limit);
        if (i >= length)
            break;
        const kuint16 u = s[i++];
        if (!isSurrogate(u))
            return nullptr; // out of room
        if (isHigh(u)) {
            h = u;
        } else {
            *o++ = replacement; // a lone low surrogate
            ++bad;
        }
    }
    left = {h, bad};
    return o;
}

// codecUnits from the surrogate s[i] where a first run stopped, nothing
// carried (not run again from there: the run would stop at once).
__attribute__((noinline)) unsigned char *codecUnitsAfterRun(unsigned char *o, const kuint16 *s, int i, int length, const unsigned char *limit,
                                                             const State *state, CodecLeft &left)
{
    const unsigned char replacement = encodingReplacement(state);
    const kuint16 u = s[i++];
    if (isHigh(u))
        return codecUnits(o, s, i, length, limit, u, replacement, left);
    *o++ = replacement; // a lone low surrogate
    o = codecUnits(o, s, i, length, limit, 0, replacement, left);
    ++left.invalid;
    return o;
}

inline void leaveCodecState(State *state, CodecLeft left)
{
    state->stateData[0] = left.high;
    state->remainingChars = left.high ? 1 : 0;
    state->flags |= CkuvTextCodec::HeaderDone;
    state->invalidChars += left.invalid;
}

// The codec's encoding in every case; direct false when the text is known
// not to fit straight into a block of its result's size.
__attribute__((noinline)) CkuvByteArray codecEncoded(const kuint16 *s, int length, State *state, bool direct)
{
    const unsigned char replacement = encodingReplacement(state);
    const bool writeBom = state && !(state->flags & CkuvTextCodec::HeaderDone);
    const kuint16 carried = (state && state->remainingChars) ? kuint16(state->stateData[0]) : 0;
    CodecLeft left = {carried, 0};
    const auto encode = [s, length, writeBom, carried, replacement, &left](unsigned char *o, const unsigned char *limit) __attribute__((always_inline)) -> unsigned char * {
        // (left is written at the end: the text may be run again when it did not fit)
        if (writeBom)
            o = putMark(o);
        return codecUnits(o, s, 0, length, limit, carried, replacement, left);
    };
    // (A negative length gives the null array; every return is of out, so
    // that it is built in place.)
    CkuvByteArray out = length < 0 ? CkuvByteArray() : direct ? encodedBytes(s, length, 3 + 2, encode) : encodedTheLongWay(s, length, 3 + 2, encode);
    if (!out.isNull() && state)
        leaveCodecState(state, left);
    return out;
}

} // namespace

CkuvByteArray CkuvUtf8Codec::convertFromUnicode(const CkuvChar *in, int length, ConverterState *state) const
{
    const kuint16 *s = reinterpret_cast<const kuint16 *>(in);
    // The common case, a short text and nothing carried, written straight
    // into its result as the stateless encoding does, the state set after.
    // The one sizing rule of the encoders: the length of the text (a
    // surrogate counted as two bytes covers what it becomes here), the mark
    // and the pair a carried high surrogate completes.
    if (length > 0 && length < DirectUnits && !(state && state->remainingChars)) {
        const bool writeBom = state && !(state->flags & HeaderDone);
        CodecLeft left; // (set by codecUnitsAfterRun, read only when it ran)
        bool oneRun = true;
        CkuvByteArray::Data *x = CkuvUtfBlocks::encoded(length, 3 + 2, [s, length, writeBom, state, &left, &oneRun](unsigned char *o, const unsigned char *limit) __attribute__((always_inline)) -> unsigned char * {
            if (writeBom)
                o = putMark(o);
            const int i = encodeRun(o, s, length, limit);
            if (i >= length)
                return o;
            if (!isSurrogate(s[i]))
                return nullptr; // out of room
            oneRun = false;
            return codecUnitsAfterRun(o, s, i, length, limit, state, left);
        });
        if (!x)
            return codecEncoded(s, length, state, false);
        if (state)
            leaveCodecState(state, oneRun ? CodecLeft{0, 0} : left);
        return CkuvUtfBlocks::adopt(x);
    }
    return codecEncoded(s, length, state, true);
}

namespace {

// Where the codec's lenient decoding stands between two bytes: need
// continuation bytes still to come for the character uc (at least min).
struct Lenient {
    int need;
    kuint32 uc, min;
    bool headerDone;
    int invalid;
};

// The codec's lenient rules from in[i] to the end.
__attribute__((noinline)) kuint16 *decodeLenient(kuint16 *o, const unsigned char *in, int i, int length, Lenient &st, bool fresh)
{
    int need = st.need, invalid = st.invalid;
    kuint32 uc = st.uc, min = st.min;
    bool headerDone = st.headerDone;
    for (; i < length; ++i) {
        const unsigned char ch = in[i];
        if (need) {
            if ((ch & 0xc0) == 0x80) {
                uc = (uc << 6) | (ch & 0x3f);
                if (--need == 0) {
                    // Overlong forms would smuggle ASCII (a slash, a NUL) past
                    // filters that look at the decoded text: replace them.
                    if (uc < min || uc > 0x10ffff) {
                        *o++ = 0xfffd;
                        ++invalid;
                    } else if (uc != 0xfeff || headerDone) {
                        o = putUcs4(o, uc);
                    }
                    headerDone = true;
                }
            } else {
                *o++ = 0xfffd; // the interrupting byte goes with the broken sequence
                ++invalid;
                need = 0;
                headerDone = true;
            }
            continue;
        }
        if (headerDone || ch < 0x80) {
            if (const int len = decodeRun(o, in + i, length - i, fresh)) {
                headerDone = true;
                i += len - 1;
                continue;
            }
        }
        if (ch < 0x80 || (ch & 0xc0) == 0x80 || ch >= 0xf8)
            headerDone = true;
        if (ch < 0x80) {
            const int run = asciiToUnits(o, in + i, length - i);
            o += run;
            i += run - 1;
        } else if ((ch & 0xe0) == 0xc0) {
            uc = ch & 0x1f, need = 1, min = 0x80;
        } else if ((ch & 0xf0) == 0xe0) {
            uc = ch & 0x0f, need = 2, min = 0x800;
        } else if ((ch & 0xf8) == 0xf0) {
            uc = ch & 0x07, need = 3, min = 0x10000;
        }
        // stray continuation bytes and 0xf8..0xff are skipped
    }
    st.need = need, st.uc = uc, st.min = min, st.headerDone = headerDone, st.invalid = invalid;
    return o;
}

} // namespace

namespace {

// The end of CkuvUtf8Codec::convertToUnicode: the state brought up to date,
// or the empty text when no result could be made. (s is the one named
// result of its caller, returned everywhere so that it is built in place.)
inline void leaveLenient(CkuvString &s, CkuvTextCodec::ConverterState *state, const Lenient &st)
{
    if (s.isNull()) {
        s = CkuvString("");
    } else if (state) {
        if (st.headerDone)
            state->flags |= CkuvTextCodec::HeaderDone;
        state->remainingChars = st.need;
        state->stateData[0] = st.need ? st.uc : 0;
        state->stateData[1] = st.need ? st.min : 0;
        state->invalidChars += st.invalid;
    }
}

// CkuvUtf8Codec::convertToUnicode for a text that starts with a character of
// its own (nothing carried) and cannot start with a mark to skip: the strict
// run first, the lenient rules only from the first byte it refuses, and the
// state written once at the end.
CkuvString decodeFresh(const unsigned char *in, int length, CkuvTextCodec::ConverterState *state)
{
    Lenient st = {0, 0, 0, true, 0};
    CkuvString s = CkuvUtfBlocks::decoded(length + 2, [in, length, &st](kuint16 *o) {
        bool fresh = true;
        const int len = decodeRun(o, in, length, fresh);
        return len < length ? decodeLenient(o, in, len, length, st, fresh) : o;
    });
    leaveLenient(s, state, st);
    return s;
}

} // namespace

CkuvString CkuvUtf8Codec::convertToUnicode(const char *chars, int length, ConverterState *state) const
{
    const unsigned char *in = reinterpret_cast<const unsigned char *>(chars);
    // An ASCII first byte is a character of its own and no mark; after the
    // first character a mark is text.
    if (length > 0 && in && (!state || !state->remainingChars)
        && (in[0] < 0x80 || (state && (state->flags & HeaderDone))))
        return decodeFresh(in, length, state);
    if (length < 0 || (!in && length))
        length = 0;
    Lenient st;
    st.need = state ? state->remainingChars : 0;
    st.uc = state ? state->stateData[0] : 0;
    st.min = state ? state->stateData[1] : 0;
    st.invalid = 0;
    int i = 0;
    // Without a state the call is the whole input, and a mark alone is kept
    // as a character. With one, the mark is the first character of the
    // stream, however the stream is cut: until that character is known,
    // HeaderDone stays clear.
    st.headerDone = !state || (state->flags & HeaderDone);
    if (!state && length > 3 && in[0] == 0xef && in[1] == 0xbb && in[2] == 0xbf)
        i = 3;
    bool fresh = true;
    CkuvString s = CkuvUtfBlocks::decoded(length + 2, [&](kuint16 *o) {
        // What the lenient rules do first, and with well-formed text all
        // they do: the strict run.
        if (!st.need && i < length && (st.headerDone || in[i] < 0x80)) {
            if (const int len = decodeRun(o, in + i, length - i, fresh)) {
                st.headerDone = true;
                i += len;
            }
        }
        return i < length ? decodeLenient(o, in, i, length, st, fresh) : o;
    });
    leaveLenient(s, state, st);
    return s;
}

CkuvByteArray CkuvUtf16Codec::name() const { return "UTF-16"; }
CkuvList<CkuvByteArray> CkuvUtf16Codec::aliases() const
{
    CkuvList<CkuvByteArray> list;
    list.append("ISO-10646-UCS-2");
    return list;
}
int CkuvUtf16Codec::mibEnum() const { return 1015; }

CkuvString CkuvUtf16Codec::convertToUnicode(const char *in, int length, ConverterState *state) const
{
    return utf16Decode(in, length, state, e, false);
}

CkuvByteArray CkuvUtf16Codec::convertFromUnicode(const CkuvChar *in, int length, ConverterState *state) const
{
    return CkuvUtf16::convertFromUnicode(in, length, state, CkuvDataEndianness(e));
}

CkuvByteArray CkuvUtf16BECodec::name() const { return "UTF-16BE"; }
CkuvList<CkuvByteArray> CkuvUtf16BECodec::aliases() const { return CkuvList<CkuvByteArray>(); }
int CkuvUtf16BECodec::mibEnum() const { return 1013; }

CkuvByteArray CkuvUtf16LECodec::name() const { return "UTF-16LE"; }
CkuvList<CkuvByteArray> CkuvUtf16LECodec::aliases() const { return CkuvList<CkuvByteArray>(); }
int CkuvUtf16LECodec::mibEnum() const { return 1014; }

CkuvTextCodec *kuvCreateUtf16Codec() { return new CkuvUtf16Codec; }
CkuvTextCodec *kuvCreateUtf16BECodec() { return new CkuvUtf16BECodec; }
CkuvTextCodec *kuvCreateUtf16LECodec() { return new CkuvUtf16LECodec; }
CkuvTextCodec *kuvCreateUtf8Codec() { return new CkuvUtf8Codec; }

} // namespace Zarvik
