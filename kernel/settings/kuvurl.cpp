/*
 * Splits URL text into its parts, lets callers read and change them, and joins them again as
 * encoded bytes, readable text or a normalized form for comparison. CkuvUrl is a counted handle to
 * a CkuvUrlPrivate, which keeps the text it was given and runs Parser over it when a part is first
 * needed. After a change the decoded fields are the source, and validity is checked by encoding
 * them and parsing the result. Setters of URL parts therefore parse first, then detach from other
 * copies, then drop the cached states. The rest handles percent escapes, Punycode host labels,
 * local file paths and variant hooks.
 */
#include "kernel/settings/kuvurl.h"

#include "kernel/variant/kuvtypeinfo.h"
#include "kernel/variant/kuvvariant.h"
#include "kernel/variant/kuvvariant_p.h"

#include <climits>
#include <cstring>
#include <new>

namespace Zarvik {

// Data shared by copies of a CkuvUrl. Until Parsed is set, only encodedOriginal counts and the URL
// parts hold their defaults. Afterwards the parts count, and encodedOriginal may lag behind them
// until isValid() writes it anew.
class CkuvUrlPrivate {
public:
    // Validated means that valid matches the current fields, Normalized that encodedNormalized
    // does. A setter clears these two but leaves Parsed, because another full parse would
    // overwrite the new value with the old text.
    enum State { Parsed = 0x1, Validated = 0x2, Normalized = 0x4 };
    // ValidateOnly runs the same grammar and sets valid, but leaves the fields alone.
    enum ParseOptions { ParseAndStore = 0, ValidateOnly = 1 };

    int ref = 1; // copies are used by one thread at a time
    CkuvString scheme;
    CkuvString userName;
    CkuvString password;
    CkuvString host;
    // -1 stands for no port, so port 0 is a real value and is written as ":0".
    int port = -1;
    CkuvString path;
    // Stays percent-encoded, unlike the other parts: only the escape tells a delimiter inside a
    // value from a separating one. Decoded early, "a=1%262" would split into two items.
    CkuvByteArray query;
    CkuvString fragment;
    CkuvByteArray encodedOriginal;
    bool valid = false;
    char valueDelimiter = '=';
    char pairDelimiter = '&';
    int stateFlags = 0;
    CkuvByteArray encodedNormalized;

    void parse(ParseOptions options);
    void ensureParsed()
    {
        if (!(stateFlags & Parsed))
            parse(ParseAndStore);
    }
    void setUserInfoSplit(const CkuvString &info);
    void setAuthoritySplit(const CkuvString &text);
    CkuvString authority(int options) const;
    CkuvByteArray toEncoded(int options) const;
    const CkuvByteArray &normalized();
    CkuvString mergePaths(const CkuvString &relativePath) const;
};

namespace {

// A flag made of several bits counts only when all of its bits are set.
bool has(int options, int flag)
{
    return (options & flag) == flag;
}

// ASCII letters only, whatever the locale; the bytes of a multi-byte UTF-8 character are 0x80 or
// above and fail.
bool isAlpha(unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool isDigit(unsigned char c)
{
    return c >= '0' && c <= '9';
}

int hexValue(unsigned char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool isUnreserved(unsigned char c)
{
    return isAlpha(c) || isDigit(c) || c == '-' || c == '.' || c == '_' || c == '~';
}

bool isSubDelim(unsigned char c)
{
    // strchr() also finds the terminator of its list, so a zero byte has to be ruled out first.
    return c && std::strchr("!$&'()*+,;=", c) != nullptr;
}

// The grammar runs over the bytes up to the end or the first zero byte.
class Parser {
public:
    Parser(const char *data, int size) : s(data), n(size)
    {
        const void *z = std::memchr(data, 0, std::size_t(size));
        if (z)
            n = int(static_cast<const char *>(z) - data);
    }

    // No byte before n is zero, so a 0 from here can only mean the end. That allows looking ahead
    // without a range check.
    unsigned char at(int i) const { return i < n ? static_cast<unsigned char>(s[i]) : 0; }
    bool atEnd(int i) const { return i >= n; }

    // Length of a percent escape at i (3), or 0.
    int escapeAt(int i) const
    {
        // A cut-off escape such as "%4" fails, since at() gives 0 past the end and 0 is no hex
        // digit.
        return at(i) == '%' && hexValue(at(i + 1)) >= 0 && hexValue(at(i + 2)) >= 0 && i + 2 < n ? 3 : 0;
    }

    // One pchar (or one of the extra characters) at i: its length, or 0.
    int pcharAt(int i, const char *extra = "") const
    {
        const unsigned char c = at(i);
        if (atEnd(i))
            return 0;
        if (isUnreserved(c) || isSubDelim(c) || c == ':' || c == '@' || (c && std::strchr(extra, c)))
            return 1;
        // A '%' gets here because none of the sets above holds it. Without two hex digits the
        // length is 0, which ends the run and in parse() makes the URL invalid.
        return escapeAt(i);
    }

    int pcharRun(int i, const char *extra = "") const
    {
        int k;
        while ((k = pcharAt(i, extra)) > 0)
            i += k;
        return i;
    }

    // Takes zero or more "/segment" parts. A segment may be empty, and a position that is not at a
    // '/' comes back unchanged, which gives an empty path.
    int segments(int i) const
    {
        while (at(i) == '/' && !atEnd(i))
            i = pcharRun(i + 1);
        return i;
    }

    // A decimal octet 0-255 without a leading zero; end position or -1.
    int decOctet(int i) const
    {
        if (!isDigit(at(i)) || atEnd(i))
            return -1;
        // A leading zero is an octet by itself: of "01" only the 0 is taken, and the '1' is left
        // for the caller to refuse.
        if (at(i) == '0')
            return i + 1;
        // The limit of three digits keeps v at 999 or below. "256" fails the range check; of
        // "1234" only "123" is taken.
        int v = 0, j = i;
        while (j < n && isDigit(at(j)) && j - i < 3)
            v = v * 10 + (at(j++) - '0');
        if (v > 255)
            return -1;
        return j;
    }

    // Returns the position after the fourth octet, which need not be the end of the text; ipv6()
    // compares it with the end of its address.
    int ipv4(int i) const
    {
        for (int part = 0; part < 4; ++part) {
            if (part > 0) {
                if (at(i) != '.' || atEnd(i))
                    return -1;
                ++i;
            }
            i = decOctet(i);
            if (i < 0)
                return -1;
        }
        return i;
    }

    bool ipv6(int i, int end) const
    {
        int groups = 0;
        bool compressed = false;
        if (at(i) == ':' && at(i + 1) == ':' && i + 1 < end) {
            compressed = true;
            i += 2;
        } else if (at(i) == ':') {
            return false;
        }
        while (i < end) {
            if (groups <= 6 && ipv4(i) == end) {
                groups += 2;
                i = end;
                break;
            }
            int j = i;
            while (j < end && j - i < 4 && hexValue(at(j)) >= 0)
                ++j;
            // No digit here means a stray colon, as in "1:::2"; one more hex digit after four
            // means the group is too long.
            if (j == i || (j < end && hexValue(at(j)) >= 0))
                return false;
            ++groups;
            i = j;
            if (i == end)
                break;
            if (at(i) != ':')
                return false;
            if (i + 1 < end && at(i + 1) == ':') {
                if (compressed)
                    return false;
                compressed = true;
                i += 2;
            } else {
                // A single colon needs a group after it, so "1:" fails while "1::" passes.
                ++i;
                if (i == end)
                    return false;
            }
        }
        return compressed ? groups <= 7 : groups == 8;
    }

    // Accepts 'v', hex digits, a dot and at least one address character, as in "v1.a:b", and only
    // if they reach end exactly.
    bool ipFuture(int i, int end) const
    {
        if ((at(i) != 'v' && at(i) != 'V') || i >= end)
            return false;
        int j = ++i;
        while (j < end && hexValue(at(j)) >= 0)
            ++j;
        if (j == i || at(j) != '.' || j >= end)
            return false;
        i = ++j;
        while (j < end && (isUnreserved(at(j)) || isSubDelim(at(j)) || at(j) == ':'))
            ++j;
        return j > i && j == end;
    }

    const char *s;
    int n;
};

} // namespace

void CkuvUrlPrivate::parse(ParseOptions options)
{
    // Set before any return, so that text which fails is not scanned again on each access.
    stateFlags |= Parsed | Validated;
    if (encodedOriginal.isEmpty()) {
        valid = false;
        return;
    }
    const Parser p(encodedOriginal.constData(), encodedOriginal.size());
    int i = 0;

    // 1. Scheme.
    int schemeBegin = 0, schemeEnd = 0;
    // A leading colon gives an empty scheme. Otherwise the run of scheme characters must end at a
    // colon: "localhost:80/x" has the scheme "localhost" and the path "80/x", while in "a/b:c" the
    // run stops at '/', i stays 0 and everything is path.
    if (p.at(0) == ':' && !p.atEnd(0)) {
        i = 1;
    } else if (isAlpha(p.at(0))) {
        int j = 1;
        while (!p.atEnd(j) && (isAlpha(p.at(j)) || isDigit(p.at(j)) || p.at(j) == '+' || p.at(j) == '-' || p.at(j) == '.'))
            ++j;
        if (p.at(j) == ':' && !p.atEnd(j)) {
            schemeEnd = j;
            i = j + 1;
        }
    }

    int userBegin = -1, userEnd = -1, hostBegin = -1, hostEnd = -1;
    long long portValue = -1;
    int pathBegin, pathEnd;
    if (p.at(i) == '/' && p.at(i + 1) == '/' && i + 1 < p.n) {
        // 2. Authority.
        i += 2;
        // User info is known only by the '@' that ends it, so j looks ahead. In "//h:80/x" the
        // scan stops at '/', i stays put and the same bytes are read again as host and port.
        int j = i, k;
        while (!p.atEnd(j)) {
            const unsigned char c = p.at(j);
            if (isUnreserved(c) || isSubDelim(c) || c == ':')
                ++j;
            else if ((k = p.escapeAt(j)) > 0)
                j += k;
            else
                break;
        }
        if (p.at(j) == '@' && !p.atEnd(j)) {
            userBegin = i;
            userEnd = j;
            i = j + 1;
        }
        hostBegin = i;
        bool hostDone = false;
        // The brackets stay part of the host. If they hold no address, the name scan below refuses
        // '[' at once, the host ends up empty and the unread bracket makes the URL invalid.
        if (p.at(i) == '[') {
            int close = i + 1;
            while (close < p.n && p.at(close) != ']')
                ++close;
            if (close < p.n && (p.ipv6(i + 1, close) || p.ipFuture(i + 1, close))) {
                i = close + 1;
                hostDone = true;
            }
        }
        if (!hostDone) {
            const int v4 = p.ipv4(i);
            if (v4 >= 0) {
                i = v4;
            } else {
                while (!p.atEnd(i)) {
                    const unsigned char c = p.at(i);
                    if (isUnreserved(c) || isSubDelim(c))
                        ++i;
                    else if ((k = p.escapeAt(i)) > 0)
                        i += k;
                    else
                        break;
                }
            }
        }
        hostEnd = i;
        if (p.at(i) == ':' && !p.atEnd(i)) {
            ++i;
            // A colon without digits is accepted and leaves the port absent.
            if (isDigit(p.at(i)) && !p.atEnd(i)) {
                portValue = 0;
                while (!p.atEnd(i) && isDigit(p.at(i))) {
                    portValue = portValue * 10 + (p.at(i++) - '0');
                    // Testing after each digit keeps the value within INT_MAX before the next
                    // multiplication, so long long cannot overflow and the later cast to int fits.
                    if (portValue > INT_MAX) {
                        // A port that does not fit is no URL.
                        valid = false;
                        return;
                    }
                }
            }
        }
        pathBegin = i;
        i = p.segments(i);
        pathEnd = i;
    } else {
        // 3. Path without authority.
        pathBegin = i;
        // Without an authority the first segment needs no slash, so both "a/b" and "/a" pass.
        i = p.segments(p.pcharRun(i));
        pathEnd = i;
    }

    int queryBegin = -1, queryEnd = -1;
    if (p.at(i) == '?' && !p.atEnd(i)) {
        queryBegin = ++i;
        // '#' is not among the extra characters, so it ends the query; inside the fragment a
        // further '#' is accepted.
        i = p.pcharRun(i, "/?");
        queryEnd = i;
    }
    int fragmentBegin = -1, fragmentEnd = -1;
    if (p.at(i) == '#' && !p.atEnd(i)) {
        fragmentBegin = ++i;
        i = p.pcharRun(i, "/?#");
        fragmentEnd = i;
    }
    // Each byte must belong to some part. A space, or a '%' without two hex digits, stops the scan
    // early and is found here.
    if (!p.atEnd(i)) {
        valid = false;
        return;
    }
    valid = true;
    if (options == ValidateOnly)
        return;

    const char *s = p.s;
    // Turns a range into text, with begin -1 for an absent part. Decoding comes after the ranges
    // are fixed, so "%3F" in a path becomes a '?' of the path and does not start a query.
    auto decoded = [s](int b, int e) {
        return b < 0 ? CkuvString() : CkuvUrl::fromPercentEncoding(CkuvByteArray(s + b, e - b));
    };
    scheme = decoded(schemeBegin, schemeEnd);
    userName.clear();
    password.clear();
    if (userBegin >= 0)
        setUserInfoSplit(decoded(userBegin, userEnd));
    host = decoded(hostBegin, hostEnd);
    port = int(portValue);
    path = decoded(pathBegin, pathEnd);
    query = queryBegin < 0 ? CkuvByteArray() : CkuvByteArray(s + queryBegin, queryEnd - queryBegin);
    fragment = decoded(fragmentBegin, fragmentEnd);
}

// Splits at the first colon, so "a:b:c" gives the user "a" and the password "b:c". Without a colon
// the old password is cleared and does not outlive the old user name.
void CkuvUrlPrivate::setUserInfoSplit(const CkuvString &info)
{
    const int colon = info.indexOf(CkuvChar(':'));
    if (colon < 0) {
        userName = info;
        password.clear();
    } else {
        userName = info.left(colon);
        password = info.mid(colon + 1);
    }
}

// Empty text changes nothing, and text without '@' keeps the user info already there. Host and
// port are replaced by any other text.
void CkuvUrlPrivate::setAuthoritySplit(const CkuvString &text)
{
    if (text.isEmpty())
        return;
    int start = 0;
    const int at = text.indexOf(CkuvChar('@'));
    if (at >= 0) {
        setUserInfoSplit(text.left(at));
        start = at + 1;
    }
    int end = text.size();
    int digits = end;
    while (digits > start && text.at(digits - 1).digitValue() >= 0 && text.at(digits - 1).unicode() < 128)
        --digits;
    port = -1;
    if (digits < end && digits > start && text.at(digits - 1) == CkuvChar(':')) {
        bool ok = false;
        const int value = text.mid(digits).toInt(&ok);
        port = ok ? value : -1;
        end = digits - 1;
    }
    host = text.mid(start, end - start).trimmed();
}

// Joins the decoded parts as "user:password@host:port", leaving out absent ones. With options 0
// nothing is omitted, and callers take an empty result to mean that the URL has no authority.
CkuvString CkuvUrlPrivate::authority(int options) const
{
    if (has(options, CkuvUrl::OmitAuthority))
        return CkuvString();
    CkuvString result;
    if (!has(options, CkuvUrl::OmitUserInfo)) {
        result = userName;
        if (!has(options, CkuvUrl::OmitPassword) && !password.isEmpty())
            result += CkuvChar(':') + password;
    }
    if (!result.isEmpty())
        result += CkuvChar('@');
    result += host;
    if (!has(options, CkuvUrl::OmitPort) && port != -1)
        result += CkuvChar(':') + CkuvString::number(port);
    return result;
}

// Builds the encoded form from the fields, not from encodedOriginal. User info, path and fragment
// each pass a list of characters that stay literal beside the unreserved ones. An empty query or
// fragment writes no '?' or '#'.
CkuvByteArray CkuvUrlPrivate::toEncoded(int options) const
{
    CkuvByteArray out;
    if (!has(options, CkuvUrl::OmitScheme) && !scheme.isEmpty()) {
        out += scheme.toAscii();
        out += ':';
    }
    const bool hasAuthority = !authority(0).isEmpty();
    if (!has(options, CkuvUrl::OmitAuthority) && hasAuthority) {
        out += "//";
        if (!has(options, CkuvUrl::OmitUserInfo) && !userName.isEmpty()) {
            out += CkuvUrl::toPercentEncoding(userName, "!$&'()*+,;=:");
            if (!has(options, CkuvUrl::OmitPassword) && !password.isEmpty()) {
                out += ':';
                out += CkuvUrl::toPercentEncoding(password, "!$&'()*+,;=:");
            }
            out += '@';
        }
        // Labels split at every full stop form, kept empty, each in Punycode.
        int start = 0;
        // Runs one step past the last character so that the final label is written too. For "a.b"
        // it writes "a" at i = 1 and ".b" at i = 3.
        for (int i = 0; i <= host.size(); ++i) {
            const kuint16 c = i < host.size() ? host.at(i).unicode() : 0;
            if (i < host.size() && c != '.' && c != 0x3002 && c != 0xFF0E && c != 0xFF61)
                continue;
            if (start > 0)
                out += '.';
            // Compatibility normalization comes first, so that full-width letters and their plain
            // forms end up as the same label. A pure ASCII label passes through toPunycode()
            // unchanged.
            const CkuvString label =
                host.mid(start, i - start).normalized(CkuvString::NormalizationForm_KC, CkuvChar::Unicode_3_1);
            out += CkuvUrl::toPunycode(label);
            start = i + 1;
        }
        if (!has(options, CkuvUrl::OmitPort) && port != -1) {
            out += ':';
            out += CkuvString::number(port).toLatin1();
        }
    }
    if (!has(options, CkuvUrl::OmitPath)) {
        // Without this slash the path "x" after the host "h" would come out as "//hx" and be read
        // as part of the host.
        if (!path.isEmpty() && path.at(0) != CkuvChar('/') && hasAuthority)
            out += '/';
        out += CkuvUrl::toPercentEncoding(path, "!$&'()*+,;=:@/");
    }
    if (!has(options, CkuvUrl::OmitQuery) && !query.isEmpty()) {
        out += '?';
        out += query;
    }
    if (!has(options, CkuvUrl::OmitFragment) && !fragment.isEmpty()) {
        out += '#';
        out += CkuvUrl::toPercentEncoding(fragment, "!$&'()*+,;=:@/?");
    }
    return out;
}

// Builds the form used for comparison on a copy, so the fields keep the case they were given. The
// returned reference points into the cache and holds only until the data is changed or freed.
const CkuvByteArray &CkuvUrlPrivate::normalized()
{
    if (stateFlags & Normalized)
        return encodedNormalized;
    CkuvUrlPrivate copy(*this);
    copy.ref = 1;
    copy.scheme = scheme.toLower();
    copy.host = host.toLower();
    // Dots stay in a URL without a scheme, because a leading "../" gets its meaning only from a
    // base.
    if (!scheme.isEmpty())
        copy.path = CkuvUrl::removeDotsFromPath(path);
    CkuvByteArray q = query;
    // The query keeps the escapes it was given, so their case can differ: "%2F" and "%2f" both
    // become "%2f" here. Path and fragment are escaped afresh with upper-case digits.
    for (int i = 0; i + 2 < q.size(); ++i) {
        if (q.at(i) != '%')
            continue;
        for (int k = 1; k <= 2; ++k) {
            const char c = q.at(i + k);
            if (c >= 'A' && c <= 'Z')
                q[i + k] = char(c - 'A' + 'a');
        }
    }
    copy.query = q;
    encodedNormalized = copy.toEncoded(0);
    stateFlags |= Normalized;
    return encodedNormalized;
}

// Puts the reference after the last slash of this path: "/a/b" with "c" gives "/a/c". With an
// authority and an empty path, a slash is added so that "c" does not join the host.
CkuvString CkuvUrlPrivate::mergePaths(const CkuvString &relativePath) const
{
    if (!authority(0).isEmpty() && path.isEmpty())
        return CkuvChar('/') + relativePath;
    const int slash = path.lastIndexOf(CkuvChar('/'));
    if (slash < 0)
        return relativePath;
    return path.left(slash + 1) + relativePath;
}

// ---------------------------------------------------------------------------

CkuvUrl::CkuvUrl() : d(new CkuvUrlPrivate) {}

// The text is only stored here; malformed text shows up later through isValid().
CkuvUrl::CkuvUrl(const CkuvString &url) : d(new CkuvUrlPrivate)
{
    if (!url.isEmpty())
        setUrl(url);
}

CkuvUrl::CkuvUrl(const char *url) : CkuvUrl(CkuvString(url)) {}

// Copies share the data until one of them is changed and detaches.
CkuvUrl::CkuvUrl(const CkuvUrl &other) : d(other.d)
{
    ++d->ref;
}

CkuvUrl::~CkuvUrl()
{
    if (--d->ref == 0)
        delete d;
}

CkuvUrl &CkuvUrl::operator=(const CkuvUrl &other)
{
    CkuvUrlPrivate *old = d;
    d = other.d;
    // The new data is counted before the old is released. In a self-assignment both are the same
    // object, and the other order would delete it while still in use.
    ++d->ref;
    if (--old->ref == 0)
        delete old;
    return *this;
}

// Has to run before a write that other handles must not see. Copying the struct copies the count
// as well, hence the reset to 1.
void CkuvUrl::detach()
{
    if (d->ref == 1)
        return;
    CkuvUrlPrivate *x = new CkuvUrlPrivate(*d);
    x->ref = 1;
    --d->ref;
    d = x;
}

bool CkuvUrl::isDetached() const
{
    return d->ref == 1;
}

// Takes readable text, in which '%' is a plain character: it is not in the list of kept ones, so
// "a%20b" is stored as "a%2520b" and its path reads back as "a%20b". Text that is already escaped
// belongs in setEncodedUrl().
void CkuvUrl::setUrl(const CkuvString &url)
{
    const CkuvByteArray encoded = toPercentEncoding(url, ":/?#[]@!$&'()*+,;=");
    clear();
    d->encodedOriginal = encoded;
}

void CkuvUrl::setEncodedUrl(const CkuvByteArray &encoded)
{
    clear();
    d->encodedOriginal = encoded;
}

CkuvUrl CkuvUrl::fromEncoded(const CkuvByteArray &encoded)
{
    CkuvUrl url;
    url.setEncodedUrl(encoded);
    return url;
}

CkuvByteArray CkuvUrl::toEncoded(FormattingOptions options) const
{
    d->ensureParsed();
    return d->toEncoded(int(options));
}

// Follows the layout of the encoded form with decoded parts, for reading. The query "a=1%262"
// appears as "a=1&2", so the result may not parse back to the same URL.
CkuvString CkuvUrl::toString(FormattingOptions options) const
{
    d->ensureParsed();
    const int o = int(options);
    CkuvString out;
    if (!has(o, OmitScheme) && !d->scheme.isEmpty())
        out += d->scheme + CkuvChar(':');
    if (!has(o, OmitAuthority)) {
        const CkuvString auth = d->authority(o);
        if (!auth.isEmpty())
            out += CkuvString("//") + auth;
        if (!has(o, OmitPath)) {
            if (!auth.isEmpty() && !d->path.isEmpty() && d->path.at(0) != CkuvChar('/'))
                out += CkuvChar('/');
            out += d->path;
        }
    } else if (!has(o, OmitPath)) {
        out += d->path;
    }
    if (!has(o, OmitQuery) && !d->query.isEmpty())
        out += CkuvChar('?') + fromPercentEncoding(d->query);
    if (!has(o, OmitFragment) && !d->fragment.isEmpty())
        out += CkuvChar('#') + d->fragment;
    return out;
}

// After a setter the fields are encoded again and only the grammar is run on the result. This also
// refreshes encodedOriginal, and since parse() sets Validated, later calls cost nothing until the
// next change.
bool CkuvUrl::isValid() const
{
    d->ensureParsed();
    if (!(d->stateFlags & CkuvUrlPrivate::Validated)) {
        d->encodedOriginal = d->toEncoded(0);
        d->parse(CkuvUrlPrivate::ValidateOnly);
    }
    return d->valid;
}

// Before the first parse the stored bytes answer the question, so no parse is started here.
bool CkuvUrl::isEmpty() const
{
    if (!(d->stateFlags & CkuvUrlPrivate::Parsed))
        return d->encodedOriginal.isEmpty();
    return d->scheme.isEmpty() && d->userName.isEmpty() && d->password.isEmpty() && d->host.isEmpty() &&
           d->port == -1 && d->path.isEmpty() && d->query.isEmpty() && d->fragment.isEmpty();
}

// Goes back to the unparsed state with empty text; the query delimiters return to '=' and '&' too.
// The count is carried over because the assignment copies ref along with the rest.
void CkuvUrl::clear()
{
    detach();
    CkuvUrlPrivate fresh;
    fresh.ref = d->ref;
    *d = fresh;
}

bool CkuvUrl::operator==(const CkuvUrl &other) const
{
    d->ensureParsed();
    other.d->ensureParsed();
    return d->normalized() == other.d->normalized();
}

bool CkuvUrl::operator<(const CkuvUrl &other) const
{
    d->ensureParsed();
    other.d->ensureParsed();
    return std::strcmp(d->normalized().constData(), other.d->normalized().constData()) < 0;
}

// Every setter parses first, makes the data its own and drops the caches.
#define KUV_URL_CHANGE()                                                              \
    d->ensureParsed();                                                                \
    detach();                                                                         \
    d->stateFlags &= ~(CkuvUrlPrivate::Validated | CkuvUrlPrivate::Normalized)

// Defines a getter that parses on demand and a setter that stores value, an expression over the
// parameter text. The setters take decoded text, which is escaped when the URL is encoded.
#define KUV_URL_FIELD(Getter, Setter, field, value)  \
    CkuvString CkuvUrl::Getter() const               \
    {                                                \
        d->ensureParsed();                           \
        return d->field;                             \
    }                                                \
    void CkuvUrl::Setter(const CkuvString &text)     \
    {                                                \
        KUV_URL_CHANGE();                            \
        d->field = value;                            \
    }

KUV_URL_FIELD(scheme, setScheme, scheme, text)
KUV_URL_FIELD(userName, setUserName, userName, text)
KUV_URL_FIELD(password, setPassword, password, text)
KUV_URL_FIELD(host, setHost, host, text.trimmed())
KUV_URL_FIELD(path, setPath, path, text)
KUV_URL_FIELD(fragment, setFragment, fragment, text)
#undef KUV_URL_FIELD

CkuvString CkuvUrl::userInfo() const
{
    d->ensureParsed();
    return d->password.isEmpty() ? d->userName : d->userName + CkuvChar(':') + d->password;
}

void CkuvUrl::setUserInfo(const CkuvString &userInfo)
{
    KUV_URL_CHANGE();
    d->setUserInfoSplit(userInfo.trimmed());
}

int CkuvUrl::port() const
{
    d->ensureParsed();
    return d->port;
}

// A value outside 0 to 65535 leaves the port as it was. That includes -1, so this setter cannot
// remove a port.
void CkuvUrl::setPort(int port)
{
    KUV_URL_CHANGE();
    if (port < 0 || port > 65535) {
        kuvDebug("CkuvUrl::setPort() called with out of range port");
        return;
    }
    d->port = port;
}

CkuvString CkuvUrl::authority(FormattingOptions options) const
{
    d->ensureParsed();
    return d->authority(int(options));
}

void CkuvUrl::setAuthority(const CkuvString &authority)
{
    KUV_URL_CHANGE();
    d->setAuthoritySplit(authority);
}

CkuvByteArray CkuvUrl::encodedQuery() const
{
    d->ensureParsed();
    return d->query;
}

// Stored as given, so the caller must have escaped it; a raw space, for example, is noticed only
// by the next isValid().
void CkuvUrl::setEncodedQuery(const CkuvByteArray &query)
{
    KUV_URL_CHANGE();
    d->query = query;
}

// Affects how items are split and written from now on and does not rewrite the stored query. The
// state flags stay, because the delimiters are no part of the encoded URL.
void CkuvUrl::setQueryDelimiters(char valueDelimiter, char pairDelimiter)
{
    detach();
    d->valueDelimiter = valueDelimiter;
    d->pairDelimiter = pairDelimiter;
}

char CkuvUrl::queryValueDelimiter() const
{
    return d->valueDelimiter;
}

char CkuvUrl::queryPairDelimiter() const
{
    return d->pairDelimiter;
}

// Splits the encoded query first and decodes each piece after that, so "a=1%262&b" gives the pairs
// ("a", "1&2") and ("b", "").
CkuvList<CkuvUrl::QueryItem> CkuvUrl::queryItems() const
{
    d->ensureParsed();
    CkuvList<QueryItem> items;
    // An empty query holds no items; a part without a value delimiter is a
    // key with an empty value.
    if (d->query.isEmpty())
        return items;
    const CkuvList<CkuvByteArray> parts = d->query.split(d->pairDelimiter);
    for (int i = 0; i < parts.count(); ++i) {
        const CkuvList<CkuvByteArray> kv = parts.at(i).split(d->valueDelimiter);
        items.append(QueryItem(fromPercentEncoding(kv.at(0)),
                               kv.count() > 1 ? fromPercentEncoding(kv.at(1)) : CkuvString()));
    }
    return items;
}

bool CkuvUrl::hasQueryItem(const CkuvString &key) const
{
    const CkuvList<QueryItem> items = queryItems();
    for (int i = 0; i < items.count(); ++i)
        if (items.at(i).first == key)
            return true;
    return false;
}

// The first match wins. A missing key and an empty value both give an empty string; hasQueryItem()
// tells them apart.
CkuvString CkuvUrl::queryItemValue(const CkuvString &key) const
{
    const CkuvList<QueryItem> items = queryItems();
    for (int i = 0; i < items.count(); ++i)
        if (items.at(i).first == key)
            return items.at(i).second;
    return CkuvString();
}

CkuvList<CkuvString> CkuvUrl::allQueryItemValues(const CkuvString &key) const
{
    const CkuvList<QueryItem> items = queryItems();
    CkuvList<CkuvString> values;
    for (int i = 0; i < items.count(); ++i)
        if (items.at(i).first == key)
            values.append(items.at(i).second);
    return values;
}

void CkuvUrl::setQueryItems(const CkuvList<QueryItem> &items)
{
    KUV_URL_CHANGE();
    // In toPercentEncoding() the include list wins over the kept characters, so the delimiters in
    // force are escaped inside keys and values: with the defaults, "1&2" is written as "1%262".
    // The final 0 ends the list.
    const char include[3] = {d->valueDelimiter, d->pairDelimiter, 0};
    CkuvByteArray q;
    for (int i = 0; i < items.count(); ++i) {
        if (i > 0)
            q += d->pairDelimiter;
        q += toPercentEncoding(items.at(i).first, "!$&'()*+,;=:@/?", include);
        q += d->valueDelimiter;
        q += toPercentEncoding(items.at(i).second, "!$&'()*+,;=:@/?", include);
    }
    d->query = q;
}

// Does not look for an existing key, so the same key can occur more than once.
void CkuvUrl::addQueryItem(const CkuvString &key, const CkuvString &value)
{
    KUV_URL_CHANGE();
    const char include[3] = {d->valueDelimiter, d->pairDelimiter, 0};
    if (!d->query.isEmpty())
        d->query += d->pairDelimiter;
    d->query += toPercentEncoding(key, "!$&'()*+,;=:@/?", include);
    d->query += d->valueDelimiter;
    d->query += toPercentEncoding(value, "!$&'()*+,;=:@/?", include);
}

// Removes the first match only. The whole query is written anew even if the key is not found, and
// a key without a delimiter gains one: removing "a" from "x&a=1" leaves "x=".
void CkuvUrl::removeQueryItem(const CkuvString &key)
{
    CkuvList<QueryItem> items = queryItems();
    for (int i = 0; i < items.count(); ++i)
        if (items.at(i).first == key) {
            items.removeAt(i);
            break;
        }
    setQueryItems(items);
}

void CkuvUrl::removeAllQueryItems(const CkuvString &key)
{
    CkuvList<QueryItem> items = queryItems();
    // Goes backwards so that a removal does not shift items still to be visited.
    for (int i = items.count() - 1; i >= 0; --i)
        if (items.at(i).first == key)
            items.removeAt(i);
    setQueryItems(items);
}

#undef KUV_URL_CHANGE

// Resolves a reference against this URL. The first part the reference has, in the order scheme,
// authority, path, decides how much is taken from the base: everything before that part comes from
// here, everything after it from the reference.
CkuvUrl CkuvUrl::resolved(const CkuvUrl &relative) const
{
    d->ensureParsed();
    CkuvUrl r(relative);
    // A reference that names the base's own scheme is treated as having none, so "http:c" resolves
    // like "c" against an http base. The setter detaches r, so relative itself keeps its scheme.
    if (r.scheme() == d->scheme)
        r.setScheme(CkuvString());

    CkuvUrl t;
    if (!r.scheme().isEmpty()) {
        t.setScheme(r.scheme());
        t.setAuthority(r.authority());
        t.setPath(removeDotsFromPath(r.path()));
        t.setEncodedQuery(r.encodedQuery());
    } else if (!r.authority().isEmpty()) {
        t.setAuthority(r.authority());
        t.setPath(removeDotsFromPath(r.path()));
        t.setEncodedQuery(r.encodedQuery());
        t.setScheme(d->scheme);
    } else {
        t.setScheme(d->scheme);
        t.setAuthority(authority());
        const CkuvString rp = r.path();
        // A reference without a path stays on the base document and keeps its query too, unless it
        // brings its own.
        if (rp.isEmpty()) {
            t.setPath(d->path);
            t.setEncodedQuery(r.encodedQuery().isEmpty() ? d->query : r.encodedQuery());
        } else {
            // With the base path "/a/b", the reference "../c" merges to "/a/../c" and ends up as
            // "/c".
            t.setPath(removeDotsFromPath(rp.at(0) == CkuvChar('/') ? rp : d->mergePaths(rp)));
            t.setEncodedQuery(r.encodedQuery());
        }
    }
    t.setFragment(r.fragment());
    return t;
}

bool CkuvUrl::isRelative() const
{
    d->ensureParsed();
    return d->scheme.isEmpty();
}

// An absent scheme or authority in the child counts as a match. The child's path must be longer
// and continue at a slash: "/a" is the parent of "/a/b", but not of "/ab" or of "/a" itself.
bool CkuvUrl::isParentOf(const CkuvUrl &child) const
{
    d->ensureParsed();
    const CkuvString childScheme = child.scheme();
    if (!childScheme.isEmpty() && childScheme != d->scheme)
        return false;
    const CkuvString childAuthority = child.authority();
    if (!childAuthority.isEmpty() && childAuthority != d->authority(0))
        return false;
    const CkuvString childPath = child.path();
    const CkuvString &ownPath = d->path;
    if (!childPath.startsWith(ownPath) || childPath.size() <= ownPath.size())
        return false;
    return ownPath.endsWith(CkuvChar('/')) || childPath.at(ownPath.size()) == CkuvChar('/');
}

// Moves segments from in to out and resolves "." and ".." on the way. For "/a/b/../c", out grows
// to "/a/b", "/../" cuts it back to "/a" and leaves "/c", and the result is "/a/c".
CkuvString CkuvUrl::removeDotsFromPath(const CkuvString &path)
{
    CkuvString in = path;
    CkuvString out;
    // With out still empty there is nothing to cut, so "/../a" gives "/a" and cannot climb above
    // the root.
    auto removeLastSegment = [&out]() {
        const int slash = out.lastIndexOf(CkuvChar('/'));
        if (slash >= 0)
            out.truncate(slash);
    };
    while (!in.isEmpty()) {
        if (in.startsWith(CkuvLatin1String("../"))) {
            in.remove(0, 3);
        } else if (in.startsWith(CkuvLatin1String("./"))) {
            in.remove(0, 2);
        } else if (in.startsWith(CkuvLatin1String("/./"))) {
            in.remove(0, 2);
        } else if (in == CkuvLatin1String("/.")) {
            in = CkuvString("/");
        } else if (in.startsWith(CkuvLatin1String("/../"))) {
            in.remove(0, 3);
            removeLastSegment();
        } else if (in == CkuvLatin1String("/..")) {
            in = CkuvString("/");
            removeLastSegment();
        } else if (in == CkuvLatin1String(".") || in == CkuvLatin1String("..")) {
            in.clear();
        } else {
            // The search starts at 1 so that a leading slash moves together with its segment. At
            // least one character is moved each time, which keeps the loop finite.
            const int next = in.indexOf(CkuvChar('/'), 1);
            const int n = next < 0 ? in.size() : next;
            out += in.left(n);
            in.remove(0, n);
        }
    }
    return out;
}

// Backslashes become slashes first, so the tests below need one form only. "C:\x" gets the path
// "/C:/x", and "//server/share/f" gets the host "server" and the path "/share/f".
CkuvUrl CkuvUrl::fromLocalFile(const CkuvString &localFile)
{
    CkuvUrl url;
    url.setScheme(CkuvString("file"));
    CkuvString f = localFile;
    f.replace(CkuvChar('\\'), CkuvChar('/'));
    if (f.size() >= 2 && f.at(1) == CkuvChar(':') && f.at(0) != CkuvChar('/')) {
        url.setPath(CkuvChar('/') + f);
    } else if (f.startsWith(CkuvLatin1String("//"))) {
        const int slash = f.indexOf(CkuvChar('/'), 2);
        url.setHost(slash < 0 ? f.mid(2) : f.mid(2, slash - 2));
        if (slash > 2)
            url.setPath(f.mid(slash));
    } else {
        url.setPath(f);
    }
    return url;
}

// Reverses fromLocalFile(): a host comes back as "//host/path", and "/C:/x" loses its first slash.
// A URL without a scheme is accepted as local; any scheme but "file" gives an empty string.
CkuvString CkuvUrl::toLocalFile() const
{
    d->ensureParsed();
    if (!d->scheme.isEmpty() && d->scheme.toLower() != CkuvLatin1String("file"))
        return CkuvString();
    if (!d->host.isEmpty()) {
        CkuvString out = CkuvString("//") + d->host;
        if (!d->path.isEmpty() && d->path.at(0) != CkuvChar('/'))
            out += CkuvChar('/');
        return out + d->path;
    }
    if (d->path.size() > 2 && d->path.at(0) == CkuvChar('/') && d->path.at(2) == CkuvChar(':'))
        return d->path.mid(1);
    return d->path;
}

// Works on UTF-8 bytes, so "é" becomes "%C3%A9". Unreserved characters and those in exclude stay
// literal, unless include names them.
CkuvByteArray CkuvUrl::toPercentEncoding(const CkuvString &input, const CkuvByteArray &exclude,
                                          const CkuvByteArray &include)
{
    static const char hexDigits[] = "0123456789ABCDEF";
    const CkuvByteArray utf8 = input.toUtf8();
    const char *ex = exclude.constData();
    const char *in = include.constData();
    CkuvByteArray out;
    // The worst case turns each byte into three; the surplus is cut off at the end.
    out.resize(utf8.size() * 3);
    char *o = out.data();
    for (int i = 0; i < utf8.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(utf8.at(i));
        const bool excluded = c && std::strchr(ex, c);
        const bool included = c && std::strchr(in, c);
        if ((!isUnreserved(c) && !excluded) || included) {
            *o++ = '%';
            *o++ = hexDigits[c >> 4];
            *o++ = hexDigits[c & 0xF];
        } else {
            *o++ = char(c);
        }
    }
    out.truncate(int(o - out.constData()));
    return out;
}

// Decodes to bytes first and then reads them as UTF-8, since one character may span several
// escapes. "%41" gives 4 << 4 | 1 = 0x41, the letter A. A '%' with fewer than two characters after
// it stays as it is.
CkuvString CkuvUrl::fromPercentEncoding(const CkuvByteArray &input)
{
    auto value = [](unsigned char c) {
        const int h = hexValue(c);
        return h >= 0 ? h : int(c);
    };
    const int n = input.size();
    CkuvByteArray out;
    out.resize(n + 1);
    char *o = out.data();
    const char *s = input.constData();
    for (int i = 0; i < n; ++i) {
        if (s[i] == '%' && i + 2 < n) {
            *o++ = char(((value(static_cast<unsigned char>(s[i + 1])) << 4) & 0xFF) |
                        value(static_cast<unsigned char>(s[i + 2])));
            i += 2;
        } else {
            *o++ = s[i];
        }
    }
    const int len = int(o - out.constData());
    // The text ends at the first zero byte, so an escaped "%00" cuts off whatever follows it.
    const void *zero = std::memchr(out.constData(), 0, std::size_t(len));
    return CkuvString::fromUtf8(out.constData(),
                                zero ? int(static_cast<const char *>(zero) - out.constData()) : len);
}

namespace {

const unsigned punyBase = 36, punyTMin = 1, punyTMax = 26, punySkew = 38, punyDamp = 700;
const unsigned punyInitialBias = 72, punyInitialN = 128;
const unsigned punyMax = 0x7FFFFFFF;

// Computes the Punycode bias for the next number from the size of the last one. The first delta is
// damped much more, as it spans the gap from ASCII. With delta 745 and 6 points, 745 / 700 = 1,
// and 36 * 1 / 39 gives the bias 0.
unsigned adapt(unsigned delta, unsigned numPoints, bool firstTime)
{
    delta = firstTime ? delta / punyDamp : delta / 2;
    delta += delta / numPoints;
    unsigned k = 0;
    while (delta > ((punyBase - punyTMin) * punyTMax) / 2) {
        delta /= punyBase - punyTMin;
        k += punyBase;
    }
    return k + (punyBase - punyTMin + 1) * delta / (delta + punySkew);
}

// Digits 0 to 25 become 'a' to 'z', and 26 to 35 become '0' to '9'.
char encodeDigit(unsigned d)
{
    return char(d < 26 ? 'a' + d : '0' + (d - 26));
}

} // namespace

// Copies the ASCII characters first, then encodes where each other character goes, in order of
// code value. "bücher" gives "bcher", a hyphen and "kva", so "xn--bcher-kva". Overflow gives an
// empty result.
CkuvByteArray CkuvUrl::toPunycode(const CkuvString &label)
{
    const int len = label.size();
    CkuvByteArray out;
    for (int i = 0; i < len; ++i)
        if (label.at(i).unicode() < 0x80)
            out += char(label.at(i).unicode());
    const unsigned basic = unsigned(out.size());
    if (basic == unsigned(len))
        return out;
    if (basic > 0)
        out += '-';

    unsigned n = punyInitialN, delta = 0, bias = punyInitialBias, h = basic;
    while (h < unsigned(len)) {
        // Looks for the smallest value not yet handled. While h < len at least one is left, so m
        // is always replaced.
        unsigned m = 0xFFFFFFFF;
        for (int i = 0; i < len; ++i) {
            const unsigned c = label.at(i).unicode();
            if (c >= n && c < m)
                m = c;
        }
        // Each of the h + 1 insert positions counts for every code value skipped. For "bücher"
        // that is (252 - 128) * 6 = 744, and the 'b' before the "ü" makes it 745. The product is
        // tested in 64 bits before the 32-bit sum is made.
        if ((unsigned long long)(m - n) * (h + 1) + delta > punyMax)
            return CkuvByteArray();
        delta += (m - n) * (h + 1);
        n = m;
        for (int i = 0; i < len; ++i) {
            const unsigned c = label.at(i).unicode();
            if (c < n && ++delta > punyMax)
                return CkuvByteArray();
            if (c != n)
                continue;
            unsigned q = delta;
            for (unsigned k = punyBase;; k += punyBase) {
                // The threshold is kept between 1 and 26. A digit below it ends the number, so the
                // numbers need no separator between them.
                const unsigned t = k <= bias ? punyTMin : k >= bias + punyTMax ? punyTMax : k - bias;
                if (q < t)
                    break;
                out += encodeDigit(t + (q - t) % (punyBase - t));
                q = (q - t) / (punyBase - t);
            }
            out += encodeDigit(q);
            bias = adapt(delta, h + 1, h == basic);
            delta = 0;
            ++h;
        }
        ++delta;
        ++n;
    }
    return CkuvByteArray("xn--") + out;
}

CkuvString CkuvUrl::fromPunycode(const CkuvByteArray &label)
{
    CkuvByteArray in = label;
    if (in.startsWith("xn--"))
        in = in.mid(4);
    // The last hyphen separates the ASCII characters from the numbers, since earlier hyphens may
    // belong to the label itself.
    const int hyphen = in.lastIndexOf('-');
    CkuvString out = hyphen > 0 ? CkuvString::fromLatin1(in.constData(), hyphen) : CkuvString();
    int pos = hyphen > 0 ? hyphen + 1 : 0;

    unsigned n = punyInitialN, i = 0, bias = punyInitialBias;
    while (pos < in.size()) {
        const unsigned oldi = i;
        unsigned w = 1;
        for (unsigned k = punyBase;; k += punyBase) {
            if (pos >= in.size())
                break; // input that ends inside a number ends it
            const unsigned char c = static_cast<unsigned char>(in.at(pos++));
            unsigned digit;
            if (c >= 'a' && c <= 'z')
                digit = c - 'a';
            else if (c >= 'A' && c <= 'Z')
                digit = c - 'A';
            else if (c >= '0' && c <= '9')
                digit = c - '0' + 26;
            else
                return CkuvString();
            // Tested in 64 bits, so that i and w stay within 31 bits and the unsigned steps below
            // cannot wrap.
            if ((unsigned long long)digit * w + i > punyMax)
                return CkuvString();
            i += digit * w;
            const unsigned t = k <= bias ? punyTMin : k >= bias + punyTMax ? punyTMax : k - bias;
            if (digit < t)
                break;
            if ((unsigned long long)w * (punyBase - t) > punyMax)
                return CkuvString();
            w *= punyBase - t;
        }
        // One number holds both the code value and the position. For "kva" i is 745 with 6 points:
        // 745 / 6 = 124 gives 128 + 124 = 252, "ü", and the remainder 1 puts it after the 'b'.
        const unsigned points = unsigned(out.size()) + 1;
        bias = adapt(i - oldi, points, oldi == 0);
        if (i / points > punyMax - n)
            return CkuvString();
        n += i / points;
        i %= points;
        // Code points above 0xFFFF keep only their low 16 bits.
        const CkuvChar ch(kuint16(n & 0xFFFF));
        out.insert(int(i), &ch, 1);
        ++i;
    }
    return out;
}

// ---------------------------------------------------------------------------
// Variant support: a URL is one pointer and lives in the variant's payload.

void construct_url(CkuvVariant::Private *d, const void *copy)
{
    new (d->data.raw) CkuvUrl(copy ? *static_cast<const CkuvUrl *>(copy) : CkuvUrl());
}

// Only the destructor runs, which gives up the count on the shared data. The storage belongs to
// the variant and is not freed here.
void clear_url(CkuvVariant::Private *d)
{
    reinterpret_cast<CkuvUrl *>(d->data.raw)->~CkuvUrl();
}

// A variant holding an empty URL counts as null.
bool isnull_url(const CkuvVariant::Private *d)
{
    return reinterpret_cast<const CkuvUrl *>(d->data.raw)->isEmpty();
}

bool compare_url(const CkuvVariant::Private *a, const CkuvVariant::Private *b)
{
    return *reinterpret_cast<const CkuvUrl *>(a->data.raw) == *reinterpret_cast<const CkuvUrl *>(b->data.raw);
}

namespace {

// The static local registers the type on first use and keeps the id for later calls.
int urlTypeId()
{
    static const int id = CkuvTypeInfo::registerType("CkuvUrl", kuvTypeInfoDeleteHelper<CkuvUrl>,
                                                     kuvTypeInfoConstructHelper<CkuvUrl>);
    return id;
}

} // namespace

CkuvVariant::CkuvVariant(const CkuvUrl &url) : CkuvVariant(urlTypeId(), &url) {}

// Does no conversion: a variant of another type, text included, gives an empty URL.
CkuvUrl CkuvVariant::toUrl() const
{
    if (userType() == CkuvVariant::Url)
        return *static_cast<const CkuvUrl *>(constData());
    return CkuvUrl();
}

} // namespace Zarvik
