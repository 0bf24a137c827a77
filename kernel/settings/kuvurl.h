/*
 * Declares a value type that takes a URL apart and puts it together again. Data comes in whole
 * through the constructors, setUrl or setEncodedUrl, or piece by piece through the setters, and
 * leaves through toEncoded, toString or the getters. The signatures keep two forms of text apart:
 * percent-encoded data travels as CkuvByteArray, while CkuvString carries the rest. Whatever an
 * object holds sits behind the one pointer d.
 */
#pragma once
// A URL in the generic syntax: scheme, user, password, host, port, path,
// query and fragment, parsed lazily from its percent-encoded text.

#include "kernel/text/kuvbytearray.h"
#include "kernel/kuvflags.h"
#include "kernel/kuvglobal.h"
#include "kernel/kuvlist.h"
#include "kernel/text/kuvstring.h"

#include <utility>

namespace Zarvik {

// Only declared here, so code that uses d must be compiled where the full definition is visible.
class CkuvUrlPrivate;

class KUV_EXPORT CkuvUrl {
public:
    // These are bit masks that overlap. OmitUserInfo (0x06) contains OmitPassword (0x02), and
    // OmitAuthority (0x1E) contains both of them plus OmitPort (0x08) and a bit 0x10 with no name
    // of its own. Testing for a wide option therefore needs a comparison with its whole mask:
    // OmitPort & OmitAuthority is 0x08, which is not zero.
    enum FormattingOption {
        None = 0x00,
        OmitScheme = 0x01,
        OmitPassword = 0x02,
        OmitUserInfo = 0x06,
        OmitPort = 0x08,
        OmitAuthority = 0x1E,
        OmitPath = 0x20,
        OmitQuery = 0x40,
        OmitFragment = 0x80
    };
    typedef CkuvFlags<FormattingOption> FormattingOptions;
    typedef std::pair<CkuvString, CkuvString> QueryItem;

    CkuvUrl();
    // Not explicit, so a string converts silently wherever a CkuvUrl is expected, including the
    // right-hand side of ==.
    CkuvUrl(const CkuvString &url);
    CkuvUrl(const char *url);
    CkuvUrl(const CkuvUrl &other);
    ~CkuvUrl();
    CkuvUrl &operator=(const CkuvUrl &other);

    void detach();
    bool isDetached() const;

    void setUrl(const CkuvString &url);
    void setEncodedUrl(const CkuvByteArray &encoded);
    static CkuvUrl fromEncoded(const CkuvByteArray &encoded);
    CkuvByteArray toEncoded(FormattingOptions options = None) const;
    CkuvString toString(FormattingOptions options = None) const;

    bool isValid() const;
    bool isEmpty() const;
    void clear();

    bool operator==(const CkuvUrl &other) const;
    bool operator!=(const CkuvUrl &other) const { return !(*this == other); }
    bool operator<(const CkuvUrl &other) const;

    CkuvString scheme() const;
    void setScheme(const CkuvString &scheme);
    CkuvString userName() const;
    void setUserName(const CkuvString &userName);
    CkuvString password() const;
    void setPassword(const CkuvString &password);
    CkuvString userInfo() const;
    void setUserInfo(const CkuvString &userInfo);
    CkuvString host() const;
    void setHost(const CkuvString &host);
    int port() const;
    void setPort(int port);
    CkuvString authority(FormattingOptions options = None) const;
    void setAuthority(const CkuvString &authority);
    CkuvString path() const;
    void setPath(const CkuvString &path);
    CkuvString fragment() const;
    void setFragment(const CkuvString &fragment);
    CkuvByteArray encodedQuery() const;
    void setEncodedQuery(const CkuvByteArray &query);

    // Both parameters are plain chars, so swapped arguments still compile: the value delimiter
    // comes first, the pair delimiter second.
    void setQueryDelimiters(char valueDelimiter, char pairDelimiter);
    char queryValueDelimiter() const;
    char queryPairDelimiter() const;
    // A list of pairs, not a map, so that order and repeated keys can be represented.
    CkuvList<QueryItem> queryItems() const;
    bool hasQueryItem(const CkuvString &key) const;
    CkuvString queryItemValue(const CkuvString &key) const;
    CkuvList<CkuvString> allQueryItemValues(const CkuvString &key) const;
    void setQueryItems(const CkuvList<QueryItem> &items);
    void addQueryItem(const CkuvString &key, const CkuvString &value);
    void removeQueryItem(const CkuvString &key);
    void removeAllQueryItems(const CkuvString &key);

    CkuvUrl resolved(const CkuvUrl &relative) const;
    bool isRelative() const;
    bool isParentOf(const CkuvUrl &child) const;

    static CkuvUrl fromLocalFile(const CkuvString &localFile);
    CkuvString toLocalFile() const;

    static CkuvByteArray toPercentEncoding(const CkuvString &input, const CkuvByteArray &exclude = CkuvByteArray(),
                                           const CkuvByteArray &include = CkuvByteArray());
    static CkuvString fromPercentEncoding(const CkuvByteArray &input);
    static CkuvByteArray toPunycode(const CkuvString &label);
    static CkuvString fromPunycode(const CkuvByteArray &label);

    // The RFC 3986 dot-segment removal that resolution applies.
    static CkuvString removeDotsFromPath(const CkuvString &path);

private:
    CkuvUrlPrivate *d;
};

KUV_DECLARE_OPERATORS_FOR_FLAGS(CkuvUrl::FormattingOptions)

KUV_DECLARE_ELEMENT_KIND(CkuvUrl, KUV_RELOCATABLE_TYPE)

} // namespace Zarvik
