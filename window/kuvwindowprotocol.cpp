/*
 * Packs commands and event records into a fixed block of words plus a raw block, and unpacks them
 * again. The set functions write the words first and then call setData(), which takes over the raw
 * bytes and calls refreshRaw() so that a subclass can renew its pointers or strings. Readers treat
 * counts and lengths in the words as claims and cut them to the size of the raw block. The two
 * factories turn a type number into an empty record of the matching class.
 */
#include "window/kuvwindowprotocol.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace Zarvik {

CkuvWindowProtocol::CkuvWindowProtocol(int t, int length)
    : type(t), simpleLength(length), rawLength(-1), ownsRaw(false), simpleData(nullptr), rawData(nullptr),
      bytesRead(0)
{
    // Lengths are in bytes: the block has six 32-bit words, so 24 is the most a record may use.
    KUV_ASSERT(length >= 0 && length <= int(sizeof simple));
    std::memset(simple, 0, sizeof simple);
    simpleData = reinterpret_cast<char *>(simple);
}

CkuvWindowProtocol::~CkuvWindowProtocol()
{
    if (ownsRaw)
        std::free(rawData);
}

void CkuvWindowProtocol::setData(const char *data, int length, bool copy)
{
    // Null with length 0 gives the record an empty raw block. rawLength becomes 0, unlike the
    // initial -1 of a record whose raw block was never set.
    if (!data && length == 0) {
        if (ownsRaw)
            std::free(rawData);
        rawData = nullptr;
        ownsRaw = false;
        rawLength = 0;
        refreshRaw();
        return;
    }
    if (length < 0)
        return;
    // The old block is freed before the new data is copied, so data must not point into it.
    if (ownsRaw)
        std::free(rawData);
    rawData = nullptr;
    ownsRaw = false;
    if (copy) {
        // At least one byte is requested, because malloc(0) may return null and the assertion
        // would then fail.
        rawData = static_cast<char *>(std::malloc(length > 0 ? size_t(length) : 1));
        KUV_ASSERT(rawData);
        if (data)
            std::memcpy(rawData, data, size_t(length));
        ownsRaw = true;
    } else {
        // Without a copy the record does not free the block, so the caller must keep it alive as
        // long as the record uses it.
        rawData = const_cast<char *>(data);
    }
    rawLength = length;
    // Pointers that a subclass derived from the previous block are stale by now and have to be
    // renewed.
    refreshRaw();
}

void CkuvWindowProtocol::copyFrom(const CkuvWindowProtocol *other)
{
    if (!other || other == this)
        return;
    // The fixed block is copied first, because refreshRaw(), run by setData(), may read text
    // lengths from it.
    simpleLength = other->simpleLength;
    std::memcpy(simple, other->simple, size_t(simpleLength));
    setData(other->rawData, other->rawLength, true);
}

// ---- commands ----

void CkuvRectListCommand::setRects(const CkuvRegion &region, int countSlot)
{
    const CkuvVector<CkuvRect> rects = region.rects();
    std::vector<kint32> words;
    words.reserve(size_t(rects.size()) * 4);
    for (const CkuvRect &r : rects) {
        words.push_back(r.left());
        words.push_back(r.top());
        words.push_back(r.right());
        words.push_back(r.bottom());
    }
    setWord(countSlot, int(rects.size()));
    // Two rectangles give 8 words and 32 raw bytes. An empty region passes null and 0, which
    // leaves rectangles null.
    setData(words.empty() ? nullptr : reinterpret_cast<const char *>(words.data()), int(words.size() * 4), true);
}

CkuvRegion CkuvRectListCommand::region(int countSlot) const
{
    CkuvRegion result;
    int count = word(countSlot);
    // The count comes with the record; never read past the raw data.
    if (count < 0 || !rectangles)
        return result;
    // A rectangle takes 16 bytes, so 40 raw bytes yield at most 2 rectangles, whatever the count
    // says.
    if (count > rawLength / 16)
        count = rawLength / 16;
    CkuvVector<CkuvRect> rects;
    for (int i = 0; i < count; ++i) {
        const kint32 *w = rectangles + 4 * i;
        // Empty rectangles, and those beyond any screen, cover nothing usable.
        bool inRange = true;
        for (int k = 0; k < 4; ++k)
            inRange = inRange && w[k] >= -KuvCoordinateLimit && w[k] <= KuvCoordinateLimit;
        // Right and bottom belong to the rectangle, so equal edges still cover one pixel and are
        // kept.
        if (!inRange || w[2] < w[0] || w[3] < w[1])
            continue;
        rects.append(CkuvRect::fromCoords(w[0], w[1], w[2], w[3]));
    }
    result.setRects(rects);
    return result;
}

void CkuvRectListCommand::refreshRaw()
{
    // The block is read as 32-bit words, so one adopted without a copy must be aligned for them.
    rectangles = reinterpret_cast<const kint32 *>(rawData);
}

void CkuvRegionNameCommand::set(int id, const std::string &n, const std::string &c)
{
    setWord(0, id);
    // Both lengths include the closing zero and must be stored before setData(), which parses the
    // texts by them. Name "main" and caption "Hi" give 5 and 3, with 8 raw bytes.
    setWord(1, int(n.size() + 1));
    setWord(2, int(c.size() + 1));
    std::string raw = n;
    raw.push_back('\0');
    raw += c;
    raw.push_back('\0');
    setData(raw.data(), int(raw.size()), true);
}

namespace {
// A zero-terminated text of at most `length` bytes starting at `offset`.
std::string rawText(const char *raw, int rawLength, int offset, int length)
{
    if (!raw || offset < 0 || length <= 0 || offset >= rawLength)
        return std::string();
    // Subtracting, instead of adding offset and length, cannot overflow when the length is huge.
    if (length > rawLength - offset)
        length = rawLength - offset;
    const char *p = raw + offset;
    size_t n = 0;
    while (n < size_t(length) && p[n])
        ++n;
    return std::string(p, n);
}
} // namespace

void CkuvRegionNameCommand::refreshRaw()
{
    const int nameLength = word(1);
    name = rawText(rawData, rawLength, 0, nameLength);
    // The caption starts where the stored name length ends, at byte 5 for "main". A negative name
    // length yields an empty name and a caption read from byte 0.
    caption = rawText(rawData, rawLength, nameLength < 0 ? 0 : nameLength, word(2));
}

void CkuvIdentifyCommand::set(const std::string &text)
{
    setWord(0, int(text.size() + 1));
    setData(text.c_str(), int(text.size() + 1), true);
}

void CkuvIdentifyCommand::refreshRaw()
{
    identity = rawText(rawData, rawLength, 0, word(0));
}

// The caller owns the new command. An unknown type is reported on standard output and gives null,
// so the result must be checked.
CkuvWindowCommand *CkuvWindowCommand::factory(int type)
{
    switch (type) {
    case Create: return new CkuvCreateCommand;
    case Region: return new CkuvRegionCommand;
    case RegionMove: return new CkuvRegionMoveCommand;
    case RegionDestroy: return new CkuvRegionDestroyCommand;
    case RequestFocus: return new CkuvRequestFocusCommand;
    case ChangeAltitude: return new CkuvChangeAltitudeCommand;
    case SetOpacity: return new CkuvSetOpacityCommand;
    case DefineCursor: return new CkuvDefineCursorCommand;
    case SelectCursor: return new CkuvSelectCursorCommand;
    case PositionCursor: return new CkuvPositionCursorCommand;
    case GrabMouse: return new CkuvGrabMouseCommand;
    case RegionName: return new CkuvRegionNameCommand;
    case Identify: return new CkuvIdentifyCommand;
    case RepaintRegion: return new CkuvRepaintRegionCommand;
    case IMUpdate: return new CkuvIMUpdateCommand;
    default:
        std::printf("CkuvWindowCommand::factory : Type error - got %08x!\n", unsigned(type));
        std::fflush(stdout);
        return nullptr;
    }
}

// ---- event records ----

CkuvMaxWindowRectEventData::CkuvMaxWindowRectEventData() : CkuvEventData(MaxWindowRect, 24)
{
    // Zeroed words would read back as a rectangle with all edges at 0, so the edges of a default
    // rectangle are stored instead.
    setRect(CkuvRect());
}

CkuvEventData *CkuvEventData::factory(int type)
{
    switch (type) {
    case Mouse: return new CkuvMouseEventData;
    case Focus: return new CkuvFocusEventData;
    case Key: return new CkuvKeyEventData;
    case Creation: return new CkuvCreationEventData;
    case MaxWindowRect: return new CkuvMaxWindowRectEventData;
    case WindowOperation: return new CkuvWindowOperationEventData;
    default:
        std::printf("CkuvEventData::factory() : Protocol error - got %08x!\n", unsigned(type));
        std::fflush(stdout);
        return nullptr;
    }
}

} // namespace Zarvik
