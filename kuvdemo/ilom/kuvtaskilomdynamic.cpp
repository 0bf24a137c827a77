// The dynamic family of the factory-host link: the update items from the
// host, the trigger evaluation and the dynamic data frames.

#include "kuvdemo/ilom/kuvtaskilom_p.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <iostream>

namespace Zarvik {

// Takes in trigger definitions from the host and turns matching values into data frames. An update
// runs in order: the start item stops listening and empties the lists, list and definitions items
// append to them, and the finish item stores the versions and listens again. From then on
// dynamicTrigger asks triggerViewIndex which member a value selects, and composeDynamicData builds
// that member's frame from storage. The lists, the kept definition bytes and the trigger state are
// shared between these steps and are touched under the family lock, which is released before
// storage is queried.
typedef CkuvTaskiLomPrivate P;

namespace {

void say(const std::string &text)
{
    std::cout << text << std::endl;
}

// The first up to 8 bytes as a little-endian number, missing bytes 0.
unsigned long long rawBits(const CkuvByteArray &bytes, int width)
{
    unsigned long long v = 0;
    const int n = bytes.size() < width ? bytes.size() : width;
    for (int i = 0; i < n; ++i)
        v |= static_cast<unsigned long long>(static_cast<unsigned char>(bytes.at(i))) << (8 * i);
    return v;
}

// Inverse of rawBits: writes exactly width bytes, lowest first, so a kept value goes back in the
// layout it is read from.
CkuvByteArray bitsOf(unsigned long long v, int width)
{
    CkuvByteArray out;
    for (int i = 0; i < width; ++i)
        out.append(char((v >> (8 * i)) & 0xFF));
    return out;
}

// Reinterprets the low 32 bits instead of converting the number, so 0x3F800000 gives 1.0. The
// memcpy avoids the undefined behaviour of a pointer cast.
float toFloat(unsigned long long bits)
{
    const unsigned int b = static_cast<unsigned int>(bits);
    float f;
    std::memcpy(&f, &b, 4);
    return f;
}

double toDouble(unsigned long long bits)
{
    double d;
    std::memcpy(&d, &bits, 8);
    return d;
}

template <typename T>
bool nearlyEqual(T v, T r, T tolerance)
{
    // The tolerance scales with the smaller magnitude. For floats with 1e-5, 100 and 100.0005 are
    // equal, as the allowed gap is about 0.001. When either side is 0 the gap is 0 and only an
    // exact match passes.
    const T m = std::fabs(v) < std::fabs(r) ? std::fabs(v) : std::fabs(r);
    return std::fabs(v - r) <= m * tolerance;
}

// Bits 0 to 4 of an ordered comparison; s is the kept value and may change.
template <typename T>
bool ordered(unsigned int bit, T v, T r, T &s, bool &kept, bool equal)
{
    switch (bit) {
    // The caller works out equality, because integers compare exactly and floating values within a
    // tolerance. Bits 1 and 2 use no tolerance, so a value slightly above r can satisfy both bit 0
    // and bit 1.
    case 0: return equal;
    case 1: return v > r;
    case 2: return v < r;
    // Fires on a new maximum and keeps it; bit 4 does the same for a minimum. With 10 kept, the
    // values 12, 11, 15 fire at 12 and 15. kept tells the caller to write s back.
    case 3:
        if (v > s) {
            s = v;
            kept = true;
            return true;
        }
        return false;
    case 4:
        if (v < s) {
            s = v;
            kept = true;
            return true;
        }
        return false;
    default: return false;
    }
}

// Reads one definitions member; false when it runs past the bytes present.
struct Reader {
    const CkuvByteArray &bytes;
    int pos;
    // Stays false after the first failed read; from then on get returns 0 and take an empty array,
    // so a caller may read several fields and check once.
    bool ok = true;
    template <typename T>
    T get()
    {
        if (!ok || pos + int(sizeof(T)) > bytes.size()) {
            ok = false;
            return T(0);
        }
        const T v = kuviLomGet<T>(bytes.constData(), pos);
        pos += int(sizeof(T));
        return v;
    }
    CkuvByteArray take(int n)
    {
        if (!ok || pos + n > bytes.size()) {
            ok = false;
            return CkuvByteArray();
        }
        const CkuvByteArray out = bytes.mid(pos, n);
        pos += n;
        return out;
    }
    // A count whose elements need at least each bytes must fit what is left.
    bool fits(unsigned long long count, int each)
    {
        // Rejects an impossible count before any loop or allocation depends on it. The product is
        // formed in 64 bits and cannot wrap, and pos never passes the end, so the remainder is not
        // negative.
        ok = ok && count * unsigned(each) <= unsigned(bytes.size() - pos);
        return ok;
    }
};

bool readTriggers(Reader &r, std::vector<tagiLomTriggerElement> &out)
{
    const unsigned short count = r.get<unsigned short>();
    // 4 is the smallest trigger: a 2-byte id and a 2-byte parameter count.
    if (!r.fits(count, 4))
        return false;
    for (unsigned i = 0; i < count; ++i) {
        tagiLomTriggerElement t;
        t.triggerID = r.get<unsigned short>();
        const unsigned short params = r.get<unsigned short>();
        say("triggerID: " + std::to_string(t.triggerID));
        say("paramCount: " + std::to_string(params));
        // 14 is a parameter's fixed part, 4 + 4 + 2 + 2 + 2 bytes; its value follows with the
        // length just read, so take must still check that.
        if (!r.fits(params, 14))
            return false;
        for (unsigned p = 0; p < params; ++p) {
            tagiLomTriggerParam param;
            param.id = r.get<unsigned int>();
            param.cond = r.get<unsigned int>();
            param.type = r.get<unsigned short>();
            param.uom = r.get<unsigned short>();
            const unsigned short length = r.get<unsigned short>();
            say("data length: " + std::to_string(length));
            param.value = r.take(length);
            if (!r.ok)
                return false;
            t.params.push_back(param);
        }
        out.push_back(t);
    }
    return r.ok;
}

} // namespace

// Takes no bytes of the body. The list version and the kept definition bytes stay as they are
// until later items replace them.
int P::parseUpdateDynamicVerStart(const CkuvByteArray &)
{
    // Called before the family lock is taken, in line with the rule that no task lock is held
    // around data sensor calls.
    owner->cancelListenParams();
    CkuvMutexLocker lock(&familyLock);
    _ilomDynamicList.count = 0;
    _ilomDynamicList.list.clear();
    config.setiLomDynamicDataList(tagiLomDynamicData());
    return 0;
}

int P::parseDynamicList(const CkuvByteArray &rest)
{
    if (rest.isEmpty())
        return 0;
    // A body too short or with too large a count is consumed whole, so nothing after it is read as
    // another item, and the stored list stays unchanged.
    if (rest.size() < 6)
        return rest.size();
    const char *b = rest.constData();
    const int n = kuviLomGet<unsigned short>(b, 4);
    if (6 + 6 * n > rest.size()) {
        say("CkuvTaskiLom::parseDynamicList: count runs past the body");
        return rest.size();
    }
    CkuvMutexLocker lock(&familyLock);
    _ilomDynamicList.version = kuviLomGet<unsigned int>(b, 0);
    _ilomDynamicList.count = static_cast<unsigned short>(n);
    // Entries are 6 bytes, a 4-byte identifier and a 2-byte version, after a 6-byte head. With n =
    // 2 they start at 6 and 12 and the item takes 18 bytes. They are appended, while count and
    // version describe the latest item.
    for (int i = 0; i < n; ++i) {
        tagiLomDynamicListData e;
        e.identifier = kuviLomGet<unsigned int>(b, 6 + 6 * i);
        e.version = kuviLomGet<unsigned short>(b, 10 + 6 * i);
        _ilomDynamicList.list.push_back(e);
    }
    return 6 + 6 * n;
}

void P::composeDynamicList(CkuvByteArray &body)
{
    say("compse dynamic list");
    CkuvMutexLocker lock(&familyLock);
    const tagiLomDynamicList &l = _ilomDynamicList;
    // Sends the last count entries, those of the latest list item. After items of 3 and 2 entries
    // the list holds 5 and the loop starts at index 3. The smaller of the two numbers keeps that
    // start from going below 0.
    const std::size_t count = l.count < l.list.size() ? l.count : l.list.size();
    kuviLomPut(body, l.version);
    kuviLomPut(body, static_cast<unsigned short>(count));
    for (std::size_t i = l.list.size() - count; i < l.list.size(); ++i) {
        kuviLomPut(body, l.list[i].identifier);
        kuviLomPut(body, l.list[i].version);
    }
}

int P::parseDynamicTrigger(const CkuvByteArray &rest)
{
    say("parse dynamic data");
    if (rest.isEmpty())
        return 0;
    Reader r{rest, 0};
    const unsigned short m = r.get<unsigned short>();
    // Filled without the lock and handed to the configuration only once the whole item has been
    // read, so a broken item leaves the existing definitions untouched.
    tagiLomDynamicData data;
    // The smallest member is 12 bytes: id 4, version 2, identifier count 2, and two empty trigger
    // lists with a 2-byte count each.
    if (r.fits(m, 12)) {
        for (unsigned i = 0; i < m && r.ok; ++i) {
            tagiLomDynamicDataElement e;
            e.id = r.get<unsigned int>();
            e.ver = r.get<unsigned short>();
            const unsigned short k = r.get<unsigned short>();
            say("id count: " + std::to_string(k));
            if (!r.fits(k, 4))
                break;
            for (unsigned j = 0; j < k; ++j) {
                e.identifiers.push_back(r.get<unsigned int>());
                char line[32];
                std::snprintf(line, sizeof line, "id: %08X", e.identifiers.back());
                say(line);
            }
            const int startPos = r.pos;
            // Only peeks at the count for the log; r.pos does not move, and readTriggers reads the
            // same two bytes again.
            say("start trigger count" + std::to_string(r.pos + 2 <= rest.size() ? kuviLomGet<unsigned short>(rest.constData(), startPos) : 0));
            if (!readTriggers(r, e.st))
                break;
            say("end trigger count" + std::to_string(r.pos + 2 <= rest.size() ? kuviLomGet<unsigned short>(rest.constData(), r.pos) : 0));
            if (!readTriggers(r, e.et))
                break;
            data.list.push_back(e);
        }
    } else {
        r.ok = false;
    }
    if (!r.ok) {
        // Nothing of a definitions item that runs past its body is taken.
        say("CkuvTaskiLom::parseDynamicTrigger: item runs past the body");
        return rest.size();
    }
    CkuvMutexLocker lock(&familyLock);
    config.appendiLomDynamicDataList(data);
    // Keeps the raw bytes for composeDynamicTrigger to send back. Each accepted item replaces
    // them, whereas the configuration's list grows.
    keptDefinitions = rest;
    return r.pos;
}

void P::composeDynamicTrigger(CkuvByteArray &body)
{
    CkuvMutexLocker lock(&familyLock);
    body.append(keptDefinitions);
}

int P::parseUpdateDynamicVerFinish(const CkuvByteArray &rest)
{
    if (rest.isEmpty())
        return 0;
    if (rest.size() < 4)
        return rest.size();
    {
        // The block ends the lock before listenParams is called. The version from this item goes
        // into the configuration, while the header takes its version and all collected entries
        // from the list items.
        CkuvMutexLocker lock(&familyLock);
        config.setiLomDynamicVersion(kuviLomGet<unsigned int>(rest.constData(), 0));
        tagiLomDynamicProtocol header;
        header.version = _ilomDynamicList.version;
        for (const tagiLomDynamicListData &e : _ilomDynamicList.list) {
            header.versions.push_back(e.version);
            header.identifiers.push_back(e.identifier);
        }
        config.setiLomDynamicProtocolList(header);
        config.synciLomDynamicVersion();
    }
    owner->listenParams();
    // Clears the two dynamic bits and leaves the others: 0x77 becomes 0x73.
    stateBits &= ~unsigned(CkuvTaskiLom::AskDynamicVersion | CkuvTaskiLom::DynamicUpdate);
    return 4;
}

// The conditions in cond are alternatives, tried from bit 0 up, and the first that holds ends the
// call. With bits 1 and 3 set, a value above the reference returns at bit 1 and lastValue is not
// updated. Needs the family lock, because lastValue lives in the shared definitions.
bool P::processTriggerParam(const CkuvVariant &value, tagiLomTriggerParam &param)
{
    const unsigned char cls = toDBTypeIndex(iLomToStoreValueType(param.type));
    if (cls == 0)
        return false;
    for (unsigned int bit = 0; bit <= 8; ++bit) {
        if (!(param.cond & (1u << bit)))
            continue;
        bool kept = false;
        bool fires = false;
        // Class 1 compares as signed and class 3 as unsigned 64-bit integers. Class 2 is floating
        // point and class 4 text; bits those classes do not handle never fire.
        if (cls == 1 || cls == 3) {
            const unsigned long long rr = rawBits(param.value, 8);
            unsigned long long ss = rawBits(param.lastValue, 8);
            const unsigned long long vv = cls == 1 ? static_cast<unsigned long long>(value.toLongLong()) : value.toULongLong();
            if (bit <= 4) {
                if (cls == 1) {
                    long long s = static_cast<long long>(ss);
                    fires = ordered<long long>(bit, static_cast<long long>(vv), static_cast<long long>(rr), s, kept, vv == rr);
                    ss = static_cast<unsigned long long>(s);
                } else {
                    fires = ordered<unsigned long long>(bit, vv, rr, ss, kept, vv == rr);
                }
                if (kept)
                    param.lastValue = bitsOf(ss, 8);
            } else if (bit == 5) {
                // Fires when value and reference share a set bit in the low 32 bits: 6 and 3 share
                // bit 1, 4 and 3 share none.
                fires = (vv & rr & 0xFFFFFFFFull) != 0;
            } else if (bit == 6) {
                fires = (vv & 0xFFFFFFFFull) != 0 || (rr & 0xFFFFFFFFull) != 0;
            } else if (bit == 7) {
                // Ignores the reference and tests all 64 bits of the value.
                fires = vv == 0;
            } else {
                fires = (vv & 0xFFFFFFFFull) != (rr & 0xFFFFFFFFull);
            }
        } else if (cls == 2 && bit <= 4) {
            // Type 12 is held in 4 bytes and compared as float; the other types of this class use
            // 8 bytes and double. The kept value is written back at the same width.
            if (param.type == 12) {
                const float v = float(value.toDouble());
                const float r = toFloat(rawBits(param.value, 4));
                float s = toFloat(rawBits(param.lastValue, 4));
                fires = ordered<float>(bit, v, r, s, kept, nearlyEqual<float>(v, r, 1e-5f));
                if (kept) {
                    unsigned int b;
                    std::memcpy(&b, &s, 4);
                    param.lastValue = bitsOf(b, 4);
                }
            } else {
                const double v = value.toDouble();
                const double r = toDouble(rawBits(param.value, 8));
                double s = toDouble(rawBits(param.lastValue, 8));
                fires = ordered<double>(bit, v, r, s, kept, nearlyEqual<double>(v, r, 1e-12));
                if (kept) {
                    unsigned long long b;
                    std::memcpy(&b, &s, 8);
                    param.lastValue = bitsOf(b, 8);
                }
            }
        } else if (cls == 4 && bit <= 2) {
            const std::string v = value.toStdString();
            // The reference text ends at its first zero byte, so padding does not spoil equality:
            // "AB" followed by two zeros matches "AB". The order is by character, so "10" sorts
            // before "9".
            const int zero = param.value.indexOf('\0');
            const std::string r = param.value.left(zero < 0 ? param.value.size() : zero).toStdString();
            const int c = v.compare(r);
            fires = bit == 0 ? c == 0 : bit == 1 ? c > 0 : c < 0;
        }
        if (fires)
            return true;
    }
    return false;
}

bool P::processTriggerParams(unsigned int kind, unsigned int id, const CkuvVariant &value,
                             std::vector<tagiLomTriggerParam> &params)
{
    if (kind < 1 || kind > 9)
        return false;
    for (tagiLomTriggerParam &p : params) {
        // Only kind 1 is tied to a particular id; for kinds 2 to 9 each parameter is tested
        // against the value. One firing parameter is enough, later ones are not evaluated, and an
        // empty list never fires.
        if (kind == 1 && p.id != id)
            continue;
        if (processTriggerParam(value, p))
            return true;
    }
    return false;
}

int P::triggerViewIndex(unsigned int kind, unsigned int id, const CkuvVariant &value)
{
    CkuvMutexLocker lock(&familyLock);
    tagiLomDynamicData &data = config.iLomDynamicDataList();
    int index = -1;
    bool startFired = false;
    for (std::size_t i = 0; i < data.list.size() && !startFired; ++i) {
        for (tagiLomTriggerElement &t : data.list[i].st) {
            // The high byte of triggerID is the kind, so 0x0102 belongs to kind 1.
            if ((t.triggerID >> 8) == kind && processTriggerParams(kind, id, value, t.params)) {
                data.started = 1;
                index = int(i);
                startFired = true;
                break;
            }
        }
    }
    // End triggers count only after a start, from this call or an earlier one. started is one flag
    // for the whole list, so a start by member 0 may be ended by a trigger of member 2.
    if (!startFired && !data.started)
        return -1;
    for (std::size_t j = 0; j < data.list.size(); ++j) {
        for (tagiLomTriggerElement &t : data.list[j].et) {
            if ((t.triggerID >> 8) == kind && processTriggerParams(kind, id, value, t.params)) {
                data.started = 0;
                // An end takes precedence over a start that fired for the same value: its member
                // is returned and started is cleared again.
                return int(j);
            }
        }
    }
    // Still -1 when a start came earlier but this value fired nothing.
    return index;
}

void P::dynamicTrigger(unsigned int kind, unsigned int id, const CkuvVariant &value, bool defer)
{
    const int index = triggerViewIndex(kind, id, value);
    if (index < 0)
        return;
    if (!defer) {
        owner->send(unsigned(index), 12);
        return;
    }
    QueueEntry entry;
    // Only the position is queued; the frame is composed when the entry is taken, so it carries
    // the storage values of that moment and this call does not query storage.
    entry.deferredMember = index;
    enqueue(entry);
}

void P::composeDynamicData(unsigned int index, CkuvByteArray &frame)
{
    // Cleared first, so an index that no longer exists, as when the definitions were emptied while
    // an entry waited, yields an empty frame.
    frame.clear();
    unsigned int id = 0;
    std::vector<unsigned int> ids;
    {
        CkuvMutexLocker lock(&familyLock);
        const tagiLomDynamicData &data = config.iLomDynamicDataList();
        if (index >= data.list.size())
            return;
        id = data.list[index].id;
        // Copied so that the lock can end here: storage must be queried without it, and
        // finishFrame takes the send lock, which comes before the family lock in the locking
        // order.
        ids = data.list[index].identifiers;
    }
    const std::vector<tagStorageData> records = storage()->queryDataList(ids);
    CkuvByteArray body;
    body.reserve(RoomForFrame);
    body.append(char(1));
    composeSchema(records, body);
    composeRowset(records, body);
    // The frame is empty if the body is too large for one frame; framesComposed counts that
    // attempt too.
    frame = finishFrame(body, id, 0);
    ++framesComposed;
}

} // namespace Zarvik
