#include "kernel/platform/kuviconv_p.h"

#include "kernel/platform/kuvwin_p.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

// Windows has no iconv: the converter goes through UTF-16 with the system's
// code pages, named as iconv names them.

namespace Zarvik {
namespace KuvIconv {

namespace {

// The private-use characters a charset has, as iconv maps them: the code
// pages also map their user-defined ranges there, which iconv refuses.
struct PrivateUse {
    wchar_t first;
    wchar_t last; // below first: none
};

struct Converter {
    UINT from;
    UINT to;
    PrivateUse fromPrivate;
    PrivateUse toPrivate;
};

std::string normalName(const char *name)
{
    std::string n;
    for (const char *p = name; *p; ++p) {
        if (*p != '-' && *p != '_')
            n += char(std::toupper(static_cast<unsigned char>(*p)));
    }
    return n;
}

PrivateUse privateUse(const char *name, UINT page)
{
    const std::string n = normalName(name);
    if (page == CP_UTF8 || page == 1200 || page == 1201 || page == 54936)
        return {0xE000, 0xF8FF};
    if (page == 950)
        return {0xF6B1, 0xF848}; // the ETEN extensions
    if (n == "CP932" || n == "WINDOWS31J")
        return {0xE000, 0xE757};
    return {1, 0};
}

// Refused as iconv refuses it: a surrogate without its pair, a private-use
// character that either charset lacks.
bool acceptable(const std::vector<wchar_t> &text, const PrivateUse &a, const PrivateUse &b)
{
    for (size_t i = 0; i < text.size(); ++i) {
        const wchar_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF) {
            if (i + 1 == text.size() || text[i + 1] < 0xDC00 || text[i + 1] > 0xDFFF)
                return false;
            ++i;
        } else if (c >= 0xDC00 && c <= 0xDFFF) {
            return false;
        } else if (c >= 0xE000 && c <= 0xF8FF && (c < a.first || c > a.last || c < b.first || c > b.last)) {
            return false;
        }
    }
    return true;
}

// The code page of an iconv charset name; 0 when unknown.
UINT codePage(const char *name)
{
    const std::string n = normalName(name);
    static const struct {
        const char *name;
        UINT page;
    } table[] = {{"UTF8", CP_UTF8},    {"GBK", 936},        {"GB2312", 936},     {"GB18030", 54936},
                 {"CP936", 936},       {"BIG5", 950},       {"SHIFTJIS", 932},   {"SJIS", 932},
                 {"EUCKR", 949},       {"ASCII", 20127},    {"USASCII", 20127},  {"ISO88591", 28591},
                 {"LATIN1", 28591},    {"ISO88592", 28592}, {"ISO88595", 28595}, {"ISO88597", 28597},
                 {"ISO885915", 28605}, {"KOI8R", 20866},    {"UTF16LE", 1200},   {"UTF16BE", 1201}};
    for (const auto &e : table) {
        if (n == e.name)
            return e.page;
    }
    const char *digits = nullptr;
    if (n.compare(0, 2, "CP") == 0)
        digits = n.c_str() + 2;
    else if (n.compare(0, 7, "WINDOWS") == 0)
        digits = n.c_str() + 7;
    if (digits && *digits) {
        char *end = nullptr;
        const unsigned long page = std::strtoul(digits, &end, 10);
        if (*end == '\0' && IsValidCodePage(UINT(page)))
            return UINT(page);
    }
    return 0;
}

// The code pages whose conversions refuse every flag.
bool takesNoFlags(UINT page)
{
    return page == 42 || (page >= 50220 && page <= 50229) || page == 52936 || (page >= 57002 && page <= 57011) ||
           page == 65000;
}

// UTF-16 of the input; false on bytes that are not text in the code page.
bool toWide(UINT page, const char *in, size_t n, std::vector<wchar_t> &out)
{
    if (n == 0)
        return true;
    if (page == 1200 || page == 1201) {
        if (n % 2)
            return false;
        for (size_t i = 0; i < n; i += 2) {
            const unsigned char a = static_cast<unsigned char>(in[i]), b = static_cast<unsigned char>(in[i + 1]);
            out.push_back(wchar_t(page == 1200 ? (a | b << 8) : (b | a << 8)));
        }
        return true;
    }
    // ASCII is seven bits; the system would take the others as their low seven.
    if (page == 20127) {
        for (size_t i = 0; i < n; ++i) {
            if (static_cast<unsigned char>(in[i]) >= 0x80)
                return false;
        }
    }
    // Bytes that are no character of the page are refused, as iconv does,
    // except by the few pages that take no flags at all.
    const DWORD flags = takesNoFlags(page) ? 0 : MB_ERR_INVALID_CHARS;
    const int len = MultiByteToWideChar(page, flags, in, int(n), nullptr, 0);
    if (len <= 0)
        return false;
    out.resize(size_t(len));
    return MultiByteToWideChar(page, flags, in, int(n), out.data(), len) == len;
}

bool fromWide(UINT page, const std::vector<wchar_t> &in, std::string &out)
{
    if (in.empty())
        return true;
    if (page == 1200 || page == 1201) {
        for (wchar_t c : in) {
            const char lo = char(c & 0xff), hi = char((c >> 8) & 0xff);
            out += page == 1200 ? lo : hi;
            out += page == 1200 ? hi : lo;
        }
        return true;
    }
    BOOL lossy = FALSE;
    const bool askLoss = page != CP_UTF8 && page != 54936 && !takesNoFlags(page);
    // A character the page lacks is refused, never written as a look-alike.
    const DWORD flags = page == CP_UTF8 ? WC_ERR_INVALID_CHARS : askLoss ? WC_NO_BEST_FIT_CHARS : 0;
    const int len = WideCharToMultiByte(page, flags, in.data(), int(in.size()), nullptr, 0, nullptr,
                                        askLoss ? &lossy : nullptr);
    if (len <= 0 || lossy)
        return false;
    out.resize(size_t(len));
    return WideCharToMultiByte(page, flags, in.data(), int(in.size()), &out[0], len, nullptr, nullptr) == len;
}

} // namespace

libiconv_t libiconv_open(const char *tocode, const char *fromcode)
{
    const UINT to = codePage(tocode), from = codePage(fromcode);
    if (!to || !from) {
        errno = EINVAL;
        return reinterpret_cast<libiconv_t>(-1);
    }
    return new Converter{from, to, privateUse(fromcode, from), privateUse(tocode, to)};
}

size_t libiconv(libiconv_t cd, char **inbuf, size_t *inbytesleft, char **outbuf, size_t *outbytesleft)
{
    const Converter *c = static_cast<const Converter *>(cd);
    if (!inbuf || !*inbuf)
        return 0;
    std::vector<wchar_t> wide;
    std::string bytes;
    if (!toWide(c->from, *inbuf, *inbytesleft, wide) || !acceptable(wide, c->fromPrivate, c->toPrivate) ||
        !fromWide(c->to, wide, bytes)) {
        errno = EILSEQ;
        return size_t(-1);
    }
    if (bytes.size() > *outbytesleft) {
        errno = E2BIG;
        return size_t(-1);
    }
    std::memcpy(*outbuf, bytes.data(), bytes.size());
    *outbuf += bytes.size();
    *outbytesleft -= bytes.size();
    *inbuf += *inbytesleft;
    *inbytesleft = 0;
    return 0;
}

int libiconv_close(libiconv_t cd)
{
    delete static_cast<Converter *>(cd);
    return 0;
}

} // namespace KuvIconv
} // namespace Zarvik
