// Value and interface classes of the reader: input source, attributes,
// locator, namespace table, parse exception and the default handler.

#include "kernel/codecs/kuvutfcodec_p.h"
#include "kernel/file/kuvdevice.h"
#include "kernel/xml/kuvxml_p.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <typeinfo>
#include <vector>

namespace Zarvik {

// Supplies what the XML reader works with: characters from text, bytes or a device, attribute
// lists, positions, prefix bindings, exceptions and a handler that accepts its events. Bytes given
// to a plain input source wait undecoded until takeAvailable() decodes them into the reader's
// buffer piece by piece, or until data(), next() or reset() turns them into text through
// makeText(). Both ways share one decode state, so a character cut between two blocks is completed
// by the next, and endOfBytes() clears that state between documents. The reader raises the flag
// below while skippedEntity() runs for a reference in content.
thread_local bool kuv_xml_skipped_entity_in_content = false;

static const char kuvXmlNamespaceUri[] = "http://www.w3.org/XML/1998/namespace";

// ---------------------------------------------------------------- input source

CkuvXmlInputSource::CkuvXmlInputSource() : d(new CkuvXmlInputSourcePrivate)
{
    setData(CkuvString(""));
    // Must follow setData(), which clears the flag. With it set, the first read goes straight to
    // fetchData() and, as there is no device, gives EndOfDocument without an EndOfData before it.
    d->endOfData = true;
}

CkuvXmlInputSource::CkuvXmlInputSource(CkuvDevice *device) : d(new CkuvXmlInputSourcePrivate)
{
    d->device = device;
    setData(CkuvString(""));
    // Set after setData() has cleared it, so that the first read fetches from the device at once
    // instead of reporting an EndOfData for the empty text.
    d->endOfData = true;
}

CkuvXmlInputSource::~CkuvXmlInputSource()
{
    delete d;
}

// Replaces whatever was there, bytes not yet decoded included, and starts again at the first
// character. Clearing endOfData means that the end of this text is reported once as EndOfData
// before more is fetched.
void CkuvXmlInputSource::setData(const CkuvString &data)
{
    d->raw = CkuvByteArray();
    d->rawPending = d->rawTaken = d->rawText = false;
    d->rawUsed = 0;
    d->text = data;
    d->pos = 0;
    d->length = data.size();
    d->endOfData = false;
}

void CkuvXmlInputSource::setData(const CkuvByteArray &data)
{
    // Only a plain source decodes late: a derived one may decode its own way.
    if (typeid(*this) != typeid(CkuvXmlInputSource)) {
        setData(fromRawData(data, false));
        return;
    }
    // Bytes set before and never read still pass the decoder, as they would
    // have when they were set.
    if (d->rawPending)
        makeText();
    // Has to come before the raw fields are set, since the text overload resets them all.
    setData(CkuvString(""));
    d->raw = data;
    d->rawPending = true;
    d->rawLimit = data.size();
    // Keeps the decode state from before these bytes, so that makeText() can decode them a second
    // time after a reader has consumed them.
    d->beforeRaw = d->state();
}

// Gives the bytes set last their text, as setData() would have at once.
void CkuvXmlInputSource::makeText()
{
    // Nothing has been decoded yet, so the whole block goes through fromRawData() once and moves
    // the decode state on. The position is still 0 from setData(), and the text is therefore
    // unread.
    if (d->rawPending && d->rawUsed == 0) {
        d->rawPending = false;
        const CkuvByteArray raw = d->raw;
        d->raw = CkuvByteArray();
        d->text = fromRawData(raw, false);
        d->length = d->text.size();
        return;
    }
    if ((d->rawTaken || d->rawPending) && !d->rawText) {
        // Taken by a reader (wholly, or in part while it reads): made again
        // from the state before them, and the state now put back. The text
        // counts as read, as the reader reads all of it.
        const CkuvXmlInputSourcePrivate::DecodeState now = d->state();
        // Decoding moves the shared state. It is set back for the repeat and then forward again,
        // or the next block would continue from the wrong place. DecodeState leaves out the
        // decoder, which works because decodeInto() decodes only while there is none.
        d->setState(d->beforeRaw);
        const CkuvByteArray raw = d->raw;
        d->text = fromRawData(raw, false);
        d->setState(now);
        d->length = d->text.size();
        d->pos = d->length;
        // Prevents a second decoding when data() is asked again while the reader is still part way
        // through the bytes. In that case raw has to stay, as decodeInto() still reads from it; it
        // is released only once rawTaken is set.
        d->rawText = true;
    }
    if (d->rawTaken) {
        d->rawTaken = d->rawText = false;
        d->raw = CkuvByteArray();
    }
}

// Reads all the device has, opening it if necessary and leaving it open. No device, a failed open
// or a device at its end gives no bytes. The resulting text can also be empty although bytes came,
// while fromRawData() holds back a start whose encoding is undecided.
void CkuvXmlInputSource::fetchData()
{
    CkuvByteArray raw;
    if (d->device) {
        bool open = d->device->isOpen();
        if (!open)
            open = d->device->open(KUV::ReadOnly);
        if (open)
            raw = d->device->readAll();
    }
    setData(fromRawData(raw, false));
}

CkuvString CkuvXmlInputSource::data() const
{
    const_cast<CkuvXmlInputSource *>(this)->makeText();
    return d->text;
}

// Gives one character, or a marker at the end of the text. For the text "ab" without a device the
// calls return 'a', 'b', EndOfData and then EndOfDocument: the first end only sets endOfData, and
// the call after it tries to fetch more.
CkuvChar CkuvXmlInputSource::next()
{
    makeText();
    if (d->pos < d->length)
        return d->text.at(d->pos++);
    if (!d->endOfData) {
        d->endOfData = true;
        return CkuvChar(EndOfData);
    }
    d->endOfData = false;
    fetchData();
    if (d->length == 0)
        return CkuvChar(EndOfDocument);
    // The length is above zero here, so this inner call returns the first character of the fetched
    // text.
    return next();
}

// The bulk form of next(): appends everything at hand to out and returns the marker that next()
// would have given behind it. EndOfData can also mean that only one piece of the raw bytes was
// decoded; the reader tells the two apart with rawPartlyTaken().
kuint16 CkuvXmlInputSource::takeAvailable(std::u16string &out)
{
    if (d->rawPending) {
        // On false nothing was decoded, so makeText() converts the whole block and the loop below
        // hands it over as ordinary text.
        if (!d->decodeInto(out))
            makeText();
        else if (d->rawPending)
            return EndOfData; // more of the bytes come at the next call
    }
    for (;;) {
        if (d->pos < d->length) {
            out.append(reinterpret_cast<const char16_t *>(d->text.unicode()) + d->pos, size_t(d->length - d->pos));
            d->pos = d->length;
        }
        if (!d->endOfData) {
            d->endOfData = true;
            return EndOfData;
        }
        d->endOfData = false;
        fetchData();
        if (d->length == 0)
            return EndOfDocument;
    }
}

void CkuvXmlInputSource::reset()
{
    // Comes before the rewind because makeText() puts the position at the end for bytes a reader
    // has taken. Done the other way round, they could not be read again.
    makeText();
    d->pos = 0;
    d->endOfData = false;
}

// How far into a document its XML declaration is looked for.
static const int declarationLimit = 512;

static bool isXmlSpace(char ch)
{
    return ch == ' ' || ch == '\t' || ch == '\r' || ch == '\n';
}

// The encoding an XML declaration at the start of head names; decided is
// false while head may still be the beginning of such a declaration. Only
// the first declarationLimit bytes count, so that the answer does not depend
// on how the bytes were cut.
static CkuvByteArray declaredEncoding(const CkuvByteArray &head, bool &decided)
{
    const char *p = head.data();
    const int n = std::min(head.size(), declarationLimit);
    // Whether the bytes at at begin with lit: 1 yes (at moves past them), -1
    // no, 0 when they end first.
    int at = 0;
    auto match = [&](const char *lit) {
        for (; *lit; ++lit, ++at) {
            if (at >= n)
                return 0;
            if (p[at] != *lit)
                return -1;
        }
        return 1;
    };
    decided = true;
    // A UTF-8 mark is optional, and match() leaves at behind it. A head of only its first two
    // bytes gives 0, so the decision waits for more.
    int m = n > 0 && p[0] == '\xef' ? match("\xef\xbb\xbf") : 1;
    if (m > 0)
        m = match("<?xml");
    // One byte beyond "<?xml" is needed to tell a declaration from an instruction whose name
    // merely begins that way.
    if (m > 0 && at >= n)
        m = 0;
    if (m == 0)
        decided = head.size() >= declarationLimit;
    if (m <= 0)
        return CkuvByteArray();
    if (!isXmlSpace(p[at]))
        return CkuvByteArray(); // another instruction, such as <?xml-stylesheet
    int end = -1;
    for (int i = at; i + 1 < n; ++i) {
        if (p[i] == '?' && p[i + 1] == '>') {
            end = i;
            break;
        }
    }
    // Without a "?>" the answer waits for more bytes, but only up to the limit: from 512 bytes on,
    // the document counts as naming no encoding.
    if (end < 0) {
        decided = head.size() >= declarationLimit;
        return CkuvByteArray();
    }
    // Holds what lies between "<?xml" and "?>". For <?xml version="1.0" encoding="ascii"?> at is 5
    // and end is 36; "encoding" is found at 15, its opening quote at 24 and the closing one at 30,
    // so the five characters from 25 are returned.
    std::string decl(p + at, size_t(end - at));
    size_t pos = decl.find("encoding");
    if (pos == std::string::npos)
        return CkuvByteArray();
    pos += 8;
    while (pos < decl.size() && isXmlSpace(decl[pos]))
        ++pos;
    if (pos >= decl.size() || decl[pos] != '=')
        return CkuvByteArray();
    ++pos;
    while (pos < decl.size() && isXmlSpace(decl[pos]))
        ++pos;
    if (pos >= decl.size() || (decl[pos] != '"' && decl[pos] != '\''))
        return CkuvByteArray();
    // Only the same kind of quote closes the value. Without one, the result is empty but decided,
    // as for a declaration that names no encoding.
    size_t close = decl.find(decl[pos], pos + 1);
    if (close == std::string::npos)
        return CkuvByteArray();
    return CkuvByteArray(decl.substr(pos + 1, close - pos - 1).c_str());
}

// Uses the declared codec's decoder if one was made, otherwise UTF-8. Either call may end inside a
// character: the UTF-8 path keeps the unfinished part in utf8 for the next call.
CkuvString CkuvXmlInputSourcePrivate::decode(const char *bytes, int n)
{
    if (decoder)
        return decoder->toUnicode(bytes, n);
    return CkuvUtf8::convertToUnicode(bytes, n, &utf8);
}

void CkuvXmlInputSourcePrivate::restart()
{
    delete decoder;
    decoder = nullptr;
    decided = false;
    zeroSeen = false;
    head = CkuvByteArray();
    // With this flag bytes that form no character come out as U+0000, which the reader takes as
    // the place of an error.
    utf8.flags = CkuvTextCodec::InvalidToNull;
    utf8.remainingChars = 0;
    utf8.invalidChars = 0;
    utf8.stateData[0] = utf8.stateData[1] = utf8.stateData[2] = 0;
}

CkuvXmlInputSourcePrivate::DecodeState CkuvXmlInputSourcePrivate::state() const
{
    DecodeState s;
    s.decided = decided;
    s.zeroSeen = zeroSeen;
    s.head = head;
    s.flags = utf8.flags;
    s.remainingChars = utf8.remainingChars;
    s.invalidChars = utf8.invalidChars;
    for (int i = 0; i < 3; ++i)
        s.stateData[i] = utf8.stateData[i];
    return s;
}

void CkuvXmlInputSourcePrivate::setState(const DecodeState &s)
{
    decided = s.decided;
    zeroSeen = s.zeroSeen;
    head = s.head;
    utf8.flags = s.flags;
    utf8.remainingChars = s.remainingChars;
    utf8.invalidChars = s.invalidChars;
    for (int i = 0; i < 3; ++i)
        utf8.stateData[i] = s.stateData[i];
}

// What fromRawData(raw) gives, decoded straight onto out a piece at a time,
// where the bytes go through the strict UTF-8 path; false (nothing changed)
// where they would not: another declared codec, or a start that leaves the
// encoding open. Once the last piece is taken, raw counts as taken.
bool CkuvXmlInputSourcePrivate::decodeInto(std::u16string &out)
{
    if (rawUsed == 0) {
        // The document's bytes ended at an earlier zero byte, so this block counts as taken and
        // adds nothing.
        if (zeroSeen) {
            rawPending = false;
            rawTaken = true;
            return true;
        }
        // A start held back in head has to be joined with these bytes before the encoding can be
        // judged, and only fromRawData() does that.
        if (decoder || (!decided && !head.isEmpty()))
            return false;
        if (!decided) {
            // The declaration is looked for in front of a zero byte only.
            const int look = std::min(raw.size(), declarationLimit);
            const char *zero = look ? static_cast<const char *>(std::memchr(raw.constData(), 0, size_t(look))) : nullptr;
            bool known = false;
            const CkuvByteArray name =
                declaredEncoding(CkuvByteArray::fromRawData(raw.constData(), zero ? int(zero - raw.constData()) : raw.size()), known);
            if (!known)
                return false;
            if (!name.isEmpty()) {
                CkuvTextCodec *codec = CkuvTextCodec::codecForName(name);
                // A name without a known codec, or with one whose mibEnum() is 106, stays on the
                // UTF-8 path. Returning false before decided is set leaves the choice to
                // fromRawData(), which makes the same checks and creates the decoder.
                if (codec && codec->mibEnum() != 106)
                    return false;
            }
            decided = true;
        }
    }
    const unsigned char *p = reinterpret_cast<const unsigned char *>(raw.constData()) + rawUsed;
    int take = rawLimit - rawUsed;
    if (take > pieceBytes) {
        take = pieceBytes;
        // Cut in front of a character's first byte: no sequence waits in the
        // decoder's state between the pieces.
        for (int back = 0; back < 3 && (p[take] & 0xc0) == 0x80; ++back)
            --take;
    }
    if (const void *zero = take ? std::memchr(p, 0, size_t(take)) : nullptr) {
        take = int(static_cast<const unsigned char *>(zero) - p);
        // Lowering the limit to the zero byte makes this the last piece of the block, and zeroSeen
        // makes later blocks count as empty until restart().
        rawLimit = rawUsed + take;
        zeroSeen = true;
    }
    const size_t at = out.size();
    out.resize(at + size_t(take) + 3);
    CkuvChar *start = reinterpret_cast<CkuvChar *>(&out[at]);
    CkuvChar *end = CkuvUtf8::convertToUnicode(start, reinterpret_cast<const char *>(p), take, &utf8);
    // The string was enlarged before the conversion and is cut here to what was written. A null
    // end counts as no output and restores the old length.
    out.resize(end ? at + size_t(end - start) : at);
    rawUsed += take;
    if (rawUsed >= rawLimit) {
        rawPending = false;
        rawTaken = true;
    }
    return true;
}

// Decodes one block and moves the shared state on. Until the encoding is decided it may return
// empty text and keep the bytes in head; once they suffice, the text of all held bytes is returned
// together.
CkuvString CkuvXmlInputSource::fromRawData(const CkuvByteArray &data, bool beginning)
{
    KUV_UNUSED(beginning);
    // A zero byte ends the document's bytes, in whichever piece it comes.
    if (d->zeroSeen)
        return CkuvString("");
    const char *zero = data.isEmpty() ? nullptr : static_cast<const char *>(std::memchr(data.data(), 0, size_t(data.size())));
    const int n = zero ? int(zero - data.data()) : data.size();
    d->zeroSeen = n < data.size();
    if (d->decided)
        return d->decode(data.data(), n);
    // With nothing held back, the piece itself is the start of the document:
    // it is only copied if the decision has to wait for more.
    const bool fresh = d->head.isEmpty();
    if (!fresh)
        d->head.append(data.data(), n);
    const CkuvByteArray start = fresh ? CkuvByteArray::fromRawData(data.data(), n) : d->head;
    bool decided = false;
    const CkuvByteArray name = declaredEncoding(start, decided);
    if (!decided) {
        // The bytes wait here for the next block. If none follows, endOfBytes() decodes them, for
        // instance for a document that stops inside its XML declaration.
        if (fresh)
            d->head.append(data.data(), n);
        return CkuvString("");
    }
    d->decided = true;
    const CkuvByteArray head = start;
    d->head = CkuvByteArray();
    int skip = 0;
    if (!name.isEmpty()) {
        CkuvTextCodec *codec = CkuvTextCodec::codecForName(name);
        if (codec && codec->mibEnum() != 106) {
            d->decoder = new CkuvTextDecoder(codec);
            // a UTF-8 mark before a declaration of another encoding is no text
            if (head.startsWith("\xef\xbb\xbf"))
                skip = 3;
        }
    }
    return d->decode(head.data() + skip, head.size() - skip);
}

// Closes the current document. With out set, what is still held back is appended to it; with null,
// as when the reader stops on an error, it is dropped. In both cases the decode state then starts
// afresh for the next document.
void CkuvXmlInputSource::endOfBytes(std::u16string *out)
{
    if (d->rawPartlyTaken()) {
        // A reader that stops in the middle has read them all, as one that
        // takes them at once would have.
        d->rawPending = false;
        d->rawTaken = true;
        d->endOfData = true;
        d->pos = d->length;
    }
    if (d->rawPending)
        makeText();
    if (out) {
        CkuvString rest;
        // No declaration was completed, so the held bytes are decoded as UTF-8. This happens
        // before remainingChars is tested, as they may themselves end inside a character.
        if (!d->decided && !d->head.isEmpty()) {
            rest = d->decode(d->head.data(), d->head.size());
            d->head = CkuvByteArray();
        }
        // A character cut off by the end of the document becomes one U+0000, so the reader reports
        // an error there instead of losing the bytes silently.
        if (!d->decoder && d->utf8.remainingChars)
            rest += CkuvChar(kuint16(0));
        out->append(reinterpret_cast<const char16_t *>(rest.unicode()), size_t(rest.size()));
    }
    d->restart();
}

// ---------------------------------------------------------------- attributes

CkuvXmlAttributes::~CkuvXmlAttributes() = default;

// Searches from the front, so the first of several equal names wins; -1 means that there is none.
// value() relies on this and returns a null string for a missing attribute.
int CkuvXmlAttributes::index(const CkuvString &qName) const
{
    for (size_t i = 0; i < entries.size(); ++i)
        if (entries[i].qname == qName)
            return int(i);
    return -1;
}

int CkuvXmlAttributes::index(const CkuvString &uri, const CkuvString &localPart) const
{
    for (size_t i = 0; i < entries.size(); ++i)
        if (entries[i].uri == uri && entries[i].localName == localPart)
            return int(i);
    return -1;
}

// The answer is the same for every index or name, present or not, as declared attribute types are
// not looked up.
CkuvString CkuvXmlAttributes::type(int) const { return CkuvString("CDATA"); }
CkuvString CkuvXmlAttributes::type(const CkuvString &) const { return CkuvString("CDATA"); }
CkuvString CkuvXmlAttributes::type(const CkuvString &, const CkuvString &) const { return CkuvString("CDATA"); }

CkuvString CkuvXmlAttributes::value(const CkuvString &qName) const
{
    int i = index(qName);
    return i < 0 ? CkuvString() : entries[size_t(i)].value;
}

CkuvString CkuvXmlAttributes::value(const CkuvString &uri, const CkuvString &localName) const
{
    int i = index(uri, localName);
    return i < 0 ? CkuvString() : entries[size_t(i)].value;
}

// Adds without looking for an equal name; the reader refuses duplicates itself before it builds
// its list.
void CkuvXmlAttributes::append(const CkuvString &qName, const CkuvString &uri, const CkuvString &localPart,
                               const CkuvString &value)
{
    entries.push_back(Attribute{qName, uri, localPart, value});
}

// ---------------------------------------------------------------- locator

CkuvXmlLocator::~CkuvXmlLocator() = default;
CkuvXmlSimpleReaderLocator::~CkuvXmlSimpleReaderLocator() = default;

// Places are counted from 0 and reported from 1. Before the first parse located is false and the
// result is -1.
int CkuvXmlSimpleReaderLocator::columnNumber() const
{
    CkuvXmlSimpleReaderPrivate *d = reader->d;
    return d->located ? d->locOf(d->curLoc).col + 1 : -1;
}

int CkuvXmlSimpleReaderLocator::lineNumber() const
{
    CkuvXmlSimpleReaderPrivate *d = reader->d;
    return d->located ? d->locOf(d->curLoc).line + 1 : -1;
}

// ---------------------------------------------------------------- namespaces

void CkuvXmlNamespaceSupportPrivate::reset()
{
    table.clear();
    // This prefix is bound without a declaration, so it has to be put back whenever the table is
    // cleared for a new document.
    table[CkuvString("xml")] = CkuvString(kuvXmlNamespaceUri);
    stack.clear();
}

CkuvXmlNamespaceSupport::CkuvXmlNamespaceSupport() : d(new CkuvXmlNamespaceSupportPrivate) {}
CkuvXmlNamespaceSupport::~CkuvXmlNamespaceSupport() { delete d; }

void CkuvXmlNamespaceSupport::setPrefix(const CkuvString &prefix, const CkuvString &uri)
{
    // A null prefix is stored under the empty string, the key of the default namespace. An
    // existing binding of the prefix is replaced.
    d->table[prefix.isNull() ? CkuvString("") : prefix] = uri;
}

CkuvString CkuvXmlNamespaceSupport::prefix(const CkuvString &uri) const
{
    // Goes through the prefixes in the table's order and takes the first one bound to the URI. The
    // default namespace is passed over, as the empty string is also the answer for "none".
    for (const auto &entry : d->table)
        if (!entry.first.isEmpty() && entry.second == uri)
            return entry.first;
    return CkuvString("");
}

CkuvString CkuvXmlNamespaceSupport::uri(const CkuvString &prefix) const
{
    auto it = d->table.find(prefix);
    if (it != d->table.end())
        return it->second;
    // An unknown prefix is entered with an empty URI, although the method is const, so prefixes()
    // lists it from then on. The reader has its own processName() to avoid this.
    d->table[prefix] = CkuvString("");
    return CkuvString("");
}

// Splits at the first colon: "a:b:c" gives "a" and "b:c". A name without a colon is returned whole
// in prefix, with localname empty, unlike in processName().
void CkuvXmlNamespaceSupport::splitName(const CkuvString &qname, CkuvString &prefix, CkuvString &localname) const
{
    int colon = qname.indexOf(CkuvChar(':'));
    if (colon < 0) {
        prefix = qname;
        localname = CkuvString("");
        return;
    }
    prefix = qname.left(colon);
    localname = qname.mid(colon + 1);
}

void CkuvXmlNamespaceSupport::processName(const CkuvString &qname, bool isAttribute, CkuvString &nsuri,
                                          CkuvString &localname) const
{
    int colon = qname.indexOf(CkuvChar(':'));
    if (colon >= 0) {
        nsuri = uri(qname.left(colon));
        localname = qname.mid(colon + 1);
        return;
    }
    nsuri.clear();
    // The table is sorted, so a default namespace, having the empty key, can only be its first
    // entry. It applies to elements alone: an attribute without a prefix keeps an empty URI.
    if (!isAttribute && !d->table.empty() && d->table.begin()->first.isEmpty())
        nsuri = d->table.begin()->second;
    localname = qname;
}

CkuvStringList CkuvXmlNamespaceSupport::prefixes() const
{
    CkuvStringList list;
    for (const auto &entry : d->table)
        if (!entry.first.isEmpty())
            list.append(entry.first);
    return list;
}

CkuvStringList CkuvXmlNamespaceSupport::prefixes(const CkuvString &uri) const
{
    CkuvStringList list;
    for (const auto &entry : d->table)
        if (!entry.first.isEmpty() && entry.second == uri)
            list.append(entry.first);
    return list;
}

void CkuvXmlNamespaceSupport::pushContext()
{
    // Saves a full copy, so bindings changed for an element disappear with the matching
    // popContext().
    d->stack.push_back(d->table);
}

void CkuvXmlNamespaceSupport::popContext()
{
    // A pop without a matching push leaves the table empty, without even the "xml" binding, until
    // reset() is called.
    d->table.clear();
    if (!d->stack.empty()) {
        d->table.swap(d->stack.back());
        d->stack.pop_back();
    }
}

void CkuvXmlNamespaceSupport::reset()
{
    d->reset();
}

// ---------------------------------------------------------------- exception

class CkuvXmlParseExceptionPrivate {
public:
    CkuvString msg;
    // The constructor fills these members by position, and column comes before line there too.
    // Changing the order here would swap the two numbers without a compile error.
    int column;
    int line;
    CkuvString pub, sys;
};

CkuvXmlParseException::CkuvXmlParseException(const CkuvString &name, int c, int l, const CkuvString &p,
                                             const CkuvString &s)
    : d(new CkuvXmlParseExceptionPrivate{name, c, l, p, s})
{
}

// Copies the contents into a private object of its own, since each exception deletes its d.
// Assignment likewise copies the contents and leaves both pointers alone.
CkuvXmlParseException::CkuvXmlParseException(const CkuvXmlParseException &other)
    : d(new CkuvXmlParseExceptionPrivate(*other.d))
{
}

CkuvXmlParseException &CkuvXmlParseException::operator=(const CkuvXmlParseException &other)
{
    *d = *other.d;
    return *this;
}

CkuvXmlParseException::~CkuvXmlParseException() { delete d; }
int CkuvXmlParseException::columnNumber() const { return d->column; }
int CkuvXmlParseException::lineNumber() const { return d->line; }
CkuvString CkuvXmlParseException::publicId() const { return d->pub; }
CkuvString CkuvXmlParseException::systemId() const { return d->sys; }
CkuvString CkuvXmlParseException::message() const { return d->msg; }

// ---------------------------------------------------------------- handlers

CkuvXmlContentHandler::~CkuvXmlContentHandler() = default;
CkuvXmlErrorHandler::~CkuvXmlErrorHandler() = default;
CkuvXmlDTDHandler::~CkuvXmlDTDHandler() = default;
CkuvXmlEntityResolver::~CkuvXmlEntityResolver() = default;
CkuvXmlLexicalHandler::~CkuvXmlLexicalHandler() = default;
CkuvXmlDeclHandler::~CkuvXmlDeclHandler() = default;
CkuvXmlDefaultHandler::~CkuvXmlDefaultHandler() = default;
CkuvXmlReader::~CkuvXmlReader() = default;

void CkuvXmlDefaultHandler::setDocumentLocator(CkuvXmlLocator *) {}
// True tells the reader to go on. A derived handler that returns false from a content or lexical
// event ends the parse, and the reader then reports that handler's errorString() as the error.
bool CkuvXmlDefaultHandler::startDocument() { return true; }
bool CkuvXmlDefaultHandler::endDocument() { return true; }
bool CkuvXmlDefaultHandler::startPrefixMapping(const CkuvString &, const CkuvString &) { return true; }
bool CkuvXmlDefaultHandler::endPrefixMapping(const CkuvString &) { return true; }
bool CkuvXmlDefaultHandler::startElement(const CkuvString &, const CkuvString &, const CkuvString &,
                                         const CkuvXmlAttributes &)
{
    return true;
}
bool CkuvXmlDefaultHandler::endElement(const CkuvString &, const CkuvString &, const CkuvString &) { return true; }
bool CkuvXmlDefaultHandler::characters(const CkuvString &) { return true; }
bool CkuvXmlDefaultHandler::ignorableWhitespace(const CkuvString &) { return true; }
bool CkuvXmlDefaultHandler::processingInstruction(const CkuvString &, const CkuvString &) { return true; }
bool CkuvXmlDefaultHandler::skippedEntity(const CkuvString &) { return true; }
bool CkuvXmlDefaultHandler::warning(const CkuvXmlParseException &) { return true; }
bool CkuvXmlDefaultHandler::error(const CkuvXmlParseException &) { return true; }
bool CkuvXmlDefaultHandler::fatalError(const CkuvXmlParseException &) { return true; }
bool CkuvXmlDefaultHandler::notationDecl(const CkuvString &, const CkuvString &, const CkuvString &) { return true; }
bool CkuvXmlDefaultHandler::unparsedEntityDecl(const CkuvString &, const CkuvString &, const CkuvString &,
                                               const CkuvString &)
{
    return true;
}
bool CkuvXmlDefaultHandler::resolveEntity(const CkuvString &, const CkuvString &, CkuvXmlInputSource *&ret)
{
    // Accepts the request but offers no source, so the reader passes the entity to
    // skippedEntity(). A source returned by an override is deleted by the reader after use and
    // must therefore come from new.
    ret = nullptr;
    return true;
}
bool CkuvXmlDefaultHandler::startDTD(const CkuvString &, const CkuvString &, const CkuvString &) { return true; }
bool CkuvXmlDefaultHandler::endDTD() { return true; }
bool CkuvXmlDefaultHandler::startEntity(const CkuvString &) { return true; }
bool CkuvXmlDefaultHandler::endEntity(const CkuvString &) { return true; }
bool CkuvXmlDefaultHandler::startCDATA() { return true; }
bool CkuvXmlDefaultHandler::endCDATA() { return true; }
bool CkuvXmlDefaultHandler::comment(const CkuvString &) { return true; }
bool CkuvXmlDefaultHandler::attributeDecl(const CkuvString &, const CkuvString &, const CkuvString &,
                                          const CkuvString &, const CkuvString &)
{
    return true;
}
bool CkuvXmlDefaultHandler::internalEntityDecl(const CkuvString &, const CkuvString &) { return true; }
bool CkuvXmlDefaultHandler::externalEntityDecl(const CkuvString &, const CkuvString &, const CkuvString &)
{
    return true;
}
CkuvString CkuvXmlDefaultHandler::errorString() const
{
    return CkuvString("CkuvXml: error triggered by consumer\n");
}

} // namespace Zarvik
