/*
 * Converts text between a named charset, UTF-8 and zero-terminated arrays of code points, and
 * prepares Arabic text for output that draws strictly left to right. Charset conversions go
 * through iconv and the object's m_buffer, which holds the UTF-8 step in between; both charset
 * names must be set first, and one object must not convert in two threads at once. The Arabic path
 * decodes UTF-8, replaces letters with their joined forms in place, reverses the Arabic runs and
 * encodes the result again.
 */
#include "kernel/codecs/kuvencode.h"

#include "kernel/platform/kuviconv_p.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace Zarvik {

namespace {

// Letters that join to the letter after them. A letter preceded by one of these takes a final or
// medial form.
const unsigned long frontSet[] = {0x062C, 0x062D, 0x062E, 0x0647, 0x0639, 0x063A, 0x0641, 0x0642, 0x062B, 0x0635,
                                  0x0636, 0x0637, 0x0643, 0x0645, 0x0646, 0x062A, 0x0644, 0x0628, 0x064A, 0x0633,
                                  0x0634, 0x0638, 0x0626, 0x0640, 0x067E, 0x0686, 0x06A9, 0x06AF, 0x06CC};

// Letters that join to the letter before them: all of frontSet plus those that never join onward,
// such as alef 0x0627, dal 0x062F and waw 0x0648.
const unsigned long nextSet[] = {0x062C, 0x062D, 0x062E, 0x0647, 0x0639, 0x063A, 0x0641, 0x0642, 0x062B, 0x0635,
                                 0x0636, 0x0637, 0x0643, 0x0645, 0x0646, 0x062A, 0x0644, 0x0628, 0x064A, 0x0633,
                                 0x0634, 0x0638, 0x0626, 0x0627, 0x0623, 0x0625, 0x0622, 0x062F, 0x0630, 0x0631,
                                 0x0632, 0x0648, 0x0624, 0x0629, 0x0649, 0x0640, 0x067E, 0x0686, 0x06AF, 0x0698,
                                 0x06A9, 0x06CC};

// The values index FormRow::forms, so their order has to match the columns of formTable.
enum Form { Final = 0, Initial = 1, Medial = 2, Isolated = 3 };

struct FormRow {
    unsigned short letter;
    unsigned short forms[4];
};

// Columns are final, initial, medial, isolated. Letters that do not join onward repeat their
// forms: alef has FE8E as final and medial, FE8D as initial and isolated. CovertToUnicodeTable
// relies on this, because it picks a form from the neighbours alone.
const FormRow formTable[] = {
    {0x0621, {0xFE80, 0xFE80, 0xFE80, 0xFE80}}, {0x0622, {0xFE82, 0xFE81, 0xFE82, 0xFE81}},
    {0x0623, {0xFE84, 0xFE83, 0xFE84, 0xFE83}}, {0x0624, {0xFE86, 0xFE85, 0xFE86, 0xFE85}},
    {0x0625, {0xFE88, 0xFE87, 0xFE88, 0xFE87}}, {0x0626, {0xFE8A, 0xFE8B, 0xFE8C, 0xFE89}},
    {0x0627, {0xFE8E, 0xFE8D, 0xFE8E, 0xFE8D}}, {0x0628, {0xFE90, 0xFE91, 0xFE92, 0xFE8F}},
    {0x0629, {0xFE94, 0xFE93, 0xFE94, 0xFE93}}, {0x062A, {0xFE96, 0xFE97, 0xFE98, 0xFE95}},
    {0x062B, {0xFE9A, 0xFE9B, 0xFE9C, 0xFE99}}, {0x062C, {0xFE9E, 0xFE9F, 0xFEA0, 0xFE9D}},
    {0x062D, {0xFEA2, 0xFEA3, 0xFEA4, 0xFEA1}}, {0x062E, {0xFEA6, 0xFEA7, 0xFEA8, 0xFEA5}},
    {0x062F, {0xFEAA, 0xFEA9, 0xFEAA, 0xFEA9}}, {0x0630, {0xFEAC, 0xFEAB, 0xFEAC, 0xFEAB}},
    {0x0631, {0xFEAE, 0xFEAD, 0xFEAE, 0xFEAD}}, {0x0632, {0xFEB0, 0xFEAF, 0xFEB0, 0xFEAF}},
    {0x0633, {0xFEB2, 0xFEB3, 0xFEB4, 0xFEB1}}, {0x0634, {0xFEB6, 0xFEB7, 0xFEB8, 0xFEB5}},
    {0x0635, {0xFEBA, 0xFEBB, 0xFEBC, 0xFEB9}}, {0x0636, {0xFEBE, 0xFEBF, 0xFEC0, 0xFEBD}},
    {0x0637, {0xFEC2, 0xFEC3, 0xFEC4, 0xFEC1}}, {0x0638, {0xFEC6, 0xFEC7, 0xFEC8, 0xFEC5}},
    {0x0639, {0xFECA, 0xFECB, 0xFECC, 0xFEC9}}, {0x063A, {0xFECE, 0xFECF, 0xFED0, 0xFECD}},
    {0x0641, {0xFED2, 0xFED3, 0xFED4, 0xFED1}}, {0x0642, {0xFED6, 0xFED7, 0xFED8, 0xFED5}},
    {0x0643, {0xFEDA, 0xFEDB, 0xFEDC, 0xFED9}}, {0x0644, {0xFEDE, 0xFEDF, 0xFEE0, 0xFEDD}},
    {0x0645, {0xFEE2, 0xFEE3, 0xFEE4, 0xFEE1}}, {0x0646, {0xFEE6, 0xFEE7, 0xFEE8, 0xFEE5}},
    {0x0647, {0xFEEA, 0xFEEB, 0xFEEC, 0xFEE9}}, {0x0648, {0xFEEE, 0xFEED, 0xFEEE, 0xFEED}},
    {0x0649, {0xFEF0, 0xFEF3, 0xFEF4, 0xFEEF}}, {0x064A, {0xFEF2, 0xFEF3, 0xFEF4, 0xFEF1}},
    {0x067E, {0xFB57, 0xFB58, 0xFB59, 0xFB56}}, {0x0686, {0xFB7B, 0xFB7C, 0xFB7D, 0xFB7A}},
    {0x0698, {0xFB8B, 0xFB8A, 0xFB8B, 0xFB8A}}, {0x06A9, {0xFB8F, 0xFB90, 0xFB91, 0xFB8E}},
    {0x06AF, {0xFB93, 0xFB94, 0xFB95, 0xFB92}}, {0x06CC, {0xFBFD, 0xFBFE, 0xFBFF, 0xFBFC}},
};

template <size_t N>
bool inSet(const unsigned long (&set)[N], unsigned long c)
{
    for (unsigned long s : set)
        if (s == c)
            return true;
    return false;
}

// A code point without a row, such as 0x0640, comes back unchanged.
unsigned long formOf(unsigned long c, Form form)
{
    for (const FormRow &r : formTable)
        if (r.letter == c)
            return r.forms[form];
    return c;
}

// Isolated and final form of the lam-alef ligature for the alef, or 0.
bool lamAlef(unsigned long alef, unsigned long *isolated, unsigned long *final)
{
    // The outputs are written only when the result is true, so callers must not read them
    // otherwise.
    switch (alef) {
    case 0x0622: *isolated = 0xFEF5; *final = 0xFEF6; return true;
    case 0x0623: *isolated = 0xFEF7; *final = 0xFEF8; return true;
    case 0x0625: *isolated = 0xFEF9; *final = 0xFEFA; return true;
    case 0x0627: *isolated = 0xFEFB; *final = 0xFEFC; return true;
    default: return false;
    }
}

// Length of the sequence a lead byte starts, 0 for a byte that starts none.
int sequenceLength(unsigned char lead)
{
    // Each test looks at one more leading bit. 0xE2 & 0xF0 is 0xE0, so it starts three bytes; a
    // continuation byte such as 0xA4 matches no test and gives 0. Five and six bytes are the long
    // forms that enc_unicode_to_utf8_one also writes.
    if (lead < 0x80) return 1;
    if ((lead & 0xE0) == 0xC0) return 2;
    if ((lead & 0xF0) == 0xE0) return 3;
    if ((lead & 0xF8) == 0xF0) return 4;
    if ((lead & 0xFC) == 0xF8) return 5;
    if ((lead & 0xFE) == 0xFC) return 6;
    return 0;
}

char *copyName(const char *name)
{
    // Counts the terminator too. The copy comes from malloc because the setters and the destructor
    // release it with free.
    const size_t n = std::strlen(name) + 1;
    char *c = static_cast<char *>(std::malloc(n));
    std::memcpy(c, name, n);
    return c;
}

} // namespace

bool CheckInFrontSet(unsigned long c) { return inSet(frontSet, c); }
bool CheckInNextSet(unsigned long c) { return inSet(nextSet, c); }
// A plain range, wider than formTable; formOf passes through whatever has no row.
bool CheckInTransform(unsigned long c) { return c >= 0x0621 && c <= 0x06CC; }

bool CheckIsArabicSet(unsigned long c)
{
    // Covers the presentation forms as well as the basic letters, because word_converse runs after
    // shaping. Space and 0x200C are included so that several Arabic words form one run.
    return (c >= 0x0621 && c <= 0x06FF) || (c >= 0xFB00 && c <= 0xFDFF) || (c >= 0xFE70 && c <= 0xFEFF) ||
           c == 0x200C || c == 0x0020;
}

CkuvEncode::CkuvEncode() : m_fromCharset(nullptr), m_toCharset(nullptr) { std::memset(m_buffer, 0, sizeof m_buffer); }

// Delegating first sets both names to null, which the setters need because they free the old name
// before storing the new one.
CkuvEncode::CkuvEncode(const char *fromCharset, const char *toCharset) : CkuvEncode()
{
    SetCharset(fromCharset, toCharset);
}

CkuvEncode::~CkuvEncode()
{
    std::free(m_fromCharset);
    std::free(m_toCharset);
}

void CkuvEncode::SetFromCharset(const char *charset)
{
    KUV_ASSERT_X(charset, "codecs/kuvencode", "fromcharset");
    // The old name is released before the new one is copied, so charset must not point to the name
    // held here.
    std::free(m_fromCharset);
    m_fromCharset = copyName(charset);
}

void CkuvEncode::SetToCharset(const char *charset)
{
    KUV_ASSERT_X(charset, "codecs/kuvencode", "tocharset");
    std::free(m_toCharset);
    m_toCharset = copyName(charset);
}

void CkuvEncode::SetCharset(const char *from, const char *to)
{
    SetFromCharset(from);
    SetToCharset(to);
}

int CkuvEncode::code_convert(const char *from, const char *to, const char *in, size_t inLength, char *out,
                             size_t outLength)
{
    KUV_ASSERT_X(from, "codecs/kuvencode", "fromcharset");
    KUV_ASSERT_X(to, "codecs/kuvencode", "tocharset");
    KUV_ASSERT_X(in, "codecs/kuvencode", "inbuf");
    KUV_ASSERT_X(out, "codecs/kuvencode", "pOutput != __null");
    KuvIconv::libiconv_t cd = KuvIconv::libiconv_open(to, from);
    // iconv reports a failed open as -1 cast to the handle type, not as null.
    if (cd == reinterpret_cast<KuvIconv::libiconv_t>(-1))
        return -1;
    // iconv writes no terminator and its result is not a length, so the zero fill is what marks
    // the end of a text shorter than outLength.
    std::memset(out, 0, outLength);
    char *inPtr = const_cast<char *>(in);
    size_t inLeft = inLength;
    char *outPtr = out;
    size_t outLeft = outLength;
    // The call advances the pointers and lowers the counts, hence the local copies. It returns the
    // number of irreversible conversions, normally 0, or -1 for invalid or incomplete input or a
    // full output.
    const size_t r = KuvIconv::libiconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
    KuvIconv::libiconv_close(cd);
    return r == size_t(-1) ? -1 : int(r);
}

int CkuvEncode::CodeChange(const unsigned char *in, unsigned long *codePoints)
{
    KUV_ASSERT_X(in, "codecs/kuvencode", "inbuf");
    KUV_ASSERT_X(codePoints, "codecs/kuvencode", "unicode");
    KUV_ASSERT_X(m_fromCharset, "codecs/kuvencode", "fromcharset");
    KUV_ASSERT_X(m_toCharset, "codecs/kuvencode", "tocharset");
    // The last byte stays 0, so the buffer is always a C string.
    if (code_convert(m_fromCharset, m_toCharset, reinterpret_cast<const char *>(in),
                     std::strlen(reinterpret_cast<const char *>(in)), reinterpret_cast<char *>(m_buffer),
                     BufferSize - 1) == -1)
        return -1;
    // The buffer is decoded as UTF-8, so m_toCharset has to name UTF-8. codePoints must have room
    // for every decoded code point and a closing 0.
    Utf8ConvertUnicode(m_buffer, BufferSize - 1, codePoints, BufferSize);
    return 0;
}

// The reverse direction: code points are written to m_buffer as UTF-8 and converted from
// m_toCharset to m_fromCharset, which is why the names appear swapped below.
int CkuvEncode::CodeChange(unsigned long *codePoints, unsigned char *out, size_t outSize)
{
    KUV_ASSERT_X(codePoints, "codecs/kuvencode", "unicode");
    KUV_ASSERT_X(out, "codecs/kuvencode", "pOutput != __null");
    KUV_ASSERT_X(m_fromCharset, "codecs/kuvencode", "fromcharset");
    KUV_ASSERT_X(m_toCharset, "codecs/kuvencode", "tocharset");
    // Without this test outSize - 1 would wrap round to a huge size.
    if (outSize == 0)
        return -1;
    UnicodeConvertUtf8(codePoints, m_buffer, BufferSize);
    // A text that does not fit fails rather than being cut.
    return code_convert(m_toCharset, m_fromCharset, reinterpret_cast<const char *>(m_buffer),
                        std::strlen(reinterpret_cast<const char *>(m_buffer)), reinterpret_cast<char *>(out),
                        outSize - 1) == -1
               ? -1
               : 0;
}

// No size is passed, so out must hold the whole converted text and its 0, at most BufferSize
// bytes.
int CkuvEncode::CodeChange(unsigned long *codePoints, unsigned char *out)
{
    KUV_ASSERT_X(out, "codecs/kuvencode", "pOutput != __null");
    // The conversion zeroes its whole output first: it runs in a scratch
    // buffer, and the caller's gets the text alone.
    unsigned char text[BufferSize];
    if (CodeChange(codePoints, text, BufferSize) == -1)
        return -1;
    std::memcpy(out, text, std::strlen(reinterpret_cast<const char *>(text)) + 1);
    return 0;
}

int CkuvEncode::enc_utf8_to_unicode_one(const unsigned char *in, unsigned long *codePoint, int length)
{
    KUV_ASSERT_X(in != nullptr && codePoint != nullptr, "codecs/kuvencode", "pInput != __null && Unic != __null");
    // Masks for the data bits of the lead byte, indexed by sequence length. The caller provides a
    // length that matches the lead byte and that many readable bytes; continuation bytes are not
    // checked here.
    static const unsigned char payload[] = {0, 0x7F, 0x1F, 0x0F, 0x07, 0x03, 0x01};
    if (length < 1 || length > 6)
        return 0;
    // For lam, D9 84: 0xD9 & 0x1F is 0x19, shifted by six 0x640, and with the 4 from the second
    // byte 0x644.
    unsigned long c = in[0] & payload[length];
    for (int i = 1; i < length; ++i)
        c = (c << 6) | (in[i] & 0x3F);
    *codePoint = c;
    return length;
}

int CkuvEncode::Utf8ConvertUnicode(const unsigned char *in, unsigned long *codePoints, int *width)
{
    KUV_ASSERT_X(in != nullptr && codePoints != nullptr, "codecs/kuvencode", "pInput != __null && Unic != __null");
    const size_t n = std::strlen(reinterpret_cast<const char *>(in));
    // Each code point uses at least one byte, so n + 1 entries always suffice; codePoints must be
    // that large.
    return Utf8ConvertUnicode(in, n, codePoints, n + 1, width);
}

int CkuvEncode::Utf8ConvertUnicode(const unsigned char *in, size_t inLength, unsigned long *codePoints,
                                   size_t outCount, int *width)
{
    KUV_ASSERT_X(in != nullptr && codePoints != nullptr, "codecs/kuvencode", "pInput != __null && Unic != __null");
    if (outCount == 0)
        return 0;
    size_t i = 0, count = 0;
    int w = 0;
    // count + 1 keeps one entry free for the closing 0. A zero byte ends the text even before
    // inLength.
    while (i < inLength && in[i] && count + 1 < outCount) {
        const int len = sequenceLength(in[i]);
        // A sequence cut short by the end of the text is dropped, not read past it.
        bool whole = len > 0 && size_t(len) <= inLength - i;
        for (int k = 1; whole && k < len; ++k)
            whole = in[i + k] != 0;
        if (!whole) {
            ++i; // a byte that starts nothing, or a cut sequence: skip it
            continue;
        }
        enc_utf8_to_unicode_one(in + i, &codePoints[count++], len);
        // Width grows by 1 for one or two bytes, by 2 for three and by 3 for four: a, 0x0644 and
        // 0x4E2D together give 1 + 1 + 2 = 4.
        w += len <= 2 ? 1 : len - 1;
        i += size_t(len);
    }
    codePoints[count] = 0;
    if (width)
        *width = w;
    // The count includes the closing 0, so empty text gives 1. CovertToUnicodeTable expects its
    // count in this form.
    return int(count) + 1;
}

int CkuvEncode::enc_unicode_to_utf8_one(unsigned long codePoint, unsigned char *out, int outSize)
{
    KUV_ASSERT_X(out, "codecs/kuvencode", "pOutput != __null");
    KUV_ASSERT_X(outSize >= 6, "codecs/kuvencode", "outSize >= 6");
    int len;
    unsigned char lead;
    if (codePoint < 0x80) {
        out[0] = static_cast<unsigned char>(codePoint);
        return 1;
    } else if (codePoint < 0x800) {
        len = 2; lead = 0xC0;
    } else if (codePoint <= 0xFFFF) {
        len = 3; lead = 0xE0;
    } else if (codePoint <= 0x1FFFFF) {
        len = 4; lead = 0xF0;
    } else if (codePoint <= 0x3FFFFFF) {
        len = 5; lead = 0xF8;
    } else if (codePoint <= 0x7FFFFFFF) {
        len = 6; lead = 0xFC;
    } else {
        // Nothing is written for a value beyond 31 bits; UnicodeConvertUtf8 then adds zero bytes
        // and so leaves it out.
        return 0;
    }
    // Fills from the last byte back, six bits at a time. For 0x644 the last byte is 0x80 | 4 =
    // 0x84, and the remaining 0x19 joins 0xC0 to make the lead 0xD9.
    for (int k = len - 1; k > 0; --k) {
        out[k] = static_cast<unsigned char>(0x80 | (codePoint & 0x3F));
        codePoint >>= 6;
    }
    out[0] = static_cast<unsigned char>(lead | codePoint);
    return len;
}

int CkuvEncode::UnicodeConvertUtf8(const unsigned long *codePoints, unsigned char *out)
{
    KUV_ASSERT_X(codePoints, "codecs/kuvencode", "unicode");
    size_t n = 0;
    while (codePoints[n])
        ++n;
    // Six bytes is the longest sequence, so this bound never cuts the text; out must have room for
    // what the text really needs.
    return UnicodeConvertUtf8(codePoints, out, n * 6 + 1);
}

int CkuvEncode::UnicodeConvertUtf8(const unsigned long *codePoints, unsigned char *out, size_t outSize)
{
    KUV_ASSERT_X(codePoints, "codecs/kuvencode", "unicode");
    KUV_ASSERT_X(out, "codecs/kuvencode", "pOutput != __null");
    if (outSize == 0)
        return 0;
    size_t pos = 0;
    unsigned char one[6];
    for (const unsigned long *c = codePoints; *c; ++c) {
        const int len = enc_unicode_to_utf8_one(*c, one, int(sizeof one));
        // The extra 1 reserves the terminator. Output stops before the first code point that does
        // not fit, so no sequence is split.
        if (pos + size_t(len) + 1 > outSize)
            break;
        std::memcpy(out + pos, one, size_t(len));
        pos += size_t(len);
    }
    out[pos] = 0;
    return 0;
}

void CkuvEncode::CovertToUnicodeTable(unsigned long *codePoints, int count)
{
    if (count < 1 || !codePoints)
        return;
    // Shaping reads only the count - 1 code points and writes no more than it reads.
    const int n = count - 1;
    std::vector<unsigned long> out(size_t(count), 0);
    int w = 0;
    for (int i = 0; i < n; ++i) {
        const unsigned long c = codePoints[i];
        if (c == 0x20 || !CheckInTransform(c)) {
            out[size_t(w++)] = c;
            continue;
        }
        // Neighbours are read from the input, which stays unchanged until the copy at the end; the
        // sets hold base letters and would not match the forms in out. For 0628 0627, beh sees a
        // joining letter after it and becomes FE91, alef sees one before it and becomes FE8E.
        const bool f = i > 0 && CheckInFrontSet(codePoints[i - 1]);
        const bool x = i + 1 < n && CheckInNextSet(codePoints[i + 1]);
        unsigned long isolated, final;
        // Lam and alef merge into one sign, so the alef is skipped and w falls behind i. The
        // letter after it still sees the alef as its predecessor and rightly does not join.
        if (c == 0x0644 && i + 1 < n && lamAlef(codePoints[i + 1], &isolated, &final)) {
            out[size_t(w++)] = f ? final : isolated;
            ++i;
            continue;
        }
        const Form form = f && x ? Medial : f ? Final : x ? Initial : Isolated;
        out[size_t(w++)] = formOf(c, form);
    }
    out[size_t(w)] = 0;
    // w is at most count - 1, so the text and its 0 fit the caller's array.
    std::memcpy(codePoints, out.data(), sizeof(unsigned long) * size_t(w + 1));
    // Reversal comes last because the choice of forms depends on the reading order.
    word_converse(codePoints);
}

void CkuvEncode::unicode_converse(unsigned long *codePoints, int first, int last)
{
    while (first < last) {
        const unsigned long t = codePoints[first];
        codePoints[first++] = codePoints[last];
        codePoints[last--] = t;
    }
}

// Reverses each Arabic run in place, words and inner spaces together, and leaves other text where
// it is. The array must end with 0.
void CkuvEncode::word_converse(unsigned long *codePoints)
{
    int i = 0;
    while (codePoints[i] == 0x20)
        ++i;
    while (codePoints[i]) {
        if (!CheckIsArabicSet(codePoints[i])) {
            ++i;
            continue;
        }
        const int runStart = i;
        while (codePoints[i] && CheckIsArabicSet(codePoints[i]))
            ++i;
        int first = runStart, last = i - 1;
        // Spaces at the edges of a run stay put, so the gap to neighbouring text is kept: A,
        // space, X, Y, space, B becomes A, space, Y, X, space, B.
        while (first <= last && codePoints[first] == 0x20)
            ++first;
        while (last >= first && codePoints[last] == 0x20)
            --last;
        if (first < last)
            unicode_converse(codePoints, first, last);
    }
}

std::string CkuvEncode::toArabic(const std::string &utf8)
{
    const size_t n = utf8.size();
    if (n == 0)
        return std::string();
    std::vector<unsigned long> codePoints(n + 1, 0);
    const int count = Utf8ConvertUnicode(reinterpret_cast<const unsigned char *>(utf8.data()), n, codePoints.data(),
                                         n + 1);
    CovertToUnicodeTable(codePoints.data(), count);
    // Shaping turns a two-byte letter into a three-byte form and never adds code points, so the
    // text grows by half at most: two letters go from 4 bytes to 6, within the 9 reserved.
    std::vector<unsigned char> out(2 * n + 1, 0);
    UnicodeConvertUtf8(codePoints.data(), out.data(), out.size());
    return std::string(reinterpret_cast<const char *>(out.data()));
}

} // namespace Zarvik
