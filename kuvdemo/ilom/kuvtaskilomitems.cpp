// The item catalogue of the factory-host link: dispatch, value types and the
// handlers of the link's own items (heartbeat, time, address, versions,
// errors) and of the data items (dictionary, read, write, mould sets).

#include "kuvdemo/ilom/kuvtaskilom_p.h"

#include "kernel/time/kuvtime.h"

#include <cstdio>
#include <cstring>
#include <iostream>

namespace Zarvik {

typedef CkuvTaskiLomPrivate P;

// composeData looks up each item id here and calls the handler beside it. The search stops at the
// null handler, so the last row must stay last, while the order of the others is free. An id
// without a row adds no bytes.
const P::ComposeRow P::_compseiLomData[] = {
    {310001, &P::composeReqIPFlag},
    {310002, &P::composeIPAddress},
    {310003, &P::composeEncoder},
    {310004, &P::composeProError},
    {310005, &P::composeDateTime},
    {310006, &P::composeDateTimeConfirm},
    {310007, &P::composeOnline},
    {310008, &P::composeStaticVer},
    {310009, &P::composeDynamicVer},
    {410001, &P::composeUpdateDynamicVerStart},
    {310010, &P::composeDynamicList},
    {310011, &P::composeDynamicTrigger},
    {310012, &P::composeReadData},
    {310013, &P::composeWriteData},
    {310014, &P::composeDataDic},
    {310015, &P::composeUpdateStaticVerFinish},
    {310016, &P::composeUpdateDynamicVerFinish},
    {310019, &P::composePNSN_Hardware},
    {310020, &P::composePNSN_Software},
    {310021, &P::composeErrorID},
    {310022, &P::composeMoldSetIDList},
    {310023, &P::composeMoldSet},
    {310024, &P::composeMoldHdr},
    {310025, &P::composeMoldList},
    {310028, &P::composeCommandStatus},
    {310031, &P::composeAllPlan},
    {310032, &P::composeProduceStatus},
    {310033, &P::composeChangePlanStatus},
    {310034, &P::composeProductCount},
    {310035, &P::composeProductStatusInfo},
    {310036, &P::composeBadProductInfo},
    {310039, &P::composeBadCount},
    {310050, &P::composeiLomUserList},
    {310051, &P::composeiLomUser},
    {310052, &P::composeModifyRecord},
    {310053, &P::composeReqMoldList},
    {310054, &P::composeErrorInfo},
    {310055, &P::composeiLomIPInfo},
    {310056, &P::composePlanStatus},
    {310057, &P::composeBadProductCount},
    {310058, &P::composeTotalProductCount},
    {310059, &P::composeSetProdCount},
    {0xFFFFFFFFu, nullptr},
};

// The counterpart for received bodies, searched the same way by parseData. An id without a row
// consumes nothing. The same id can name different items in the two directions: 310053 is sent
// through composeReqMoldList and received through parseMoldList.
const P::ParseRow P::_parseiLomData[] = {
    {310002, &P::parseIPAddress},
    {310005, &P::parseDateTime},
    {310006, &P::parseDateTimeConfirm},
    {310007, &P::parseOnline},
    {310008, &P::parseStaticVer},
    {310009, &P::parseDynamicVer},
    {410001, &P::parseUpdateDynamicVerStart},
    {310010, &P::parseDynamicList},
    {310011, &P::parseDynamicTrigger},
    {310012, &P::parseReadData},
    {310013, &P::parseWriteData},
    {310014, &P::parseDataDic},
    {310015, &P::parseUpdateStaticVerFinish},
    {310016, &P::parseUpdateDynamicVerFinish},
    {310022, &P::parseMoldSetIDList},
    {310023, &P::parseReqMoldSet},
    {310025, &P::parseReqMoldList},
    {310026, &P::parseMoldDataLimit},
    {310027, &P::parseMoldSet},
    {310029, &P::parseMoldDel},
    {310030, &P::parseManuFunc},
    {310035, &P::parseProductStatusInfo},
    {310036, &P::parseBadProductInfo},
    {310037, &P::parsePlan},
    {310038, &P::parsePlanDel},
    {310050, &P::parseUserList},
    {310051, &P::parseiLomUser},
    {310052, &P::parseModifyRecord},
    {310053, &P::parseMoldList},
    {310055, &P::parseiLomIPInfo},
    {0xFFFFFFFFu, nullptr},
};

// Pairs of link type and value length in bytes, read by toiLomValueLength. A length of 0 makes
// composeRowset announce an empty value. A new row also needs the first array bound raised.
const unsigned short P::_dataTypeMap[25][2] = {
    {1, 1},   {4, 2},    {5, 1},    {6, 2},    {7, 4},    {9, 2},    {10, 4},  {12, 4}, {13, 8},
    {15, 1},  {16, 2},   {17, 0},   {18, 0},   {2, 16},   {8, 8},    {11, 8},  {14, 8}, {8192, 0},
    {512, 4}, {513, 4},  {514, 8},  {515, 4},  {516, 16}, {517, 6},  {0, 0},
};

// Indexed by protocol error code, so the order of the texts must not change: parseStaticVer
// reports 5, which picks "Static version error". Slot 0 is null, as code 0 has no text.
const char *const P::_protocolErrorInfo[] = {
    nullptr,
    "Packet too big",
    "Length error",
    "Version not matched",
    "CRC error",
    "Static version error",
    "MacAddress error",
    "Mold set Vers error",
    "Mold set id count error",
};

namespace {

void say(const std::string &text)
{
    std::cout << text << std::endl;
}

// The largest body that still fits one frame.
const int s_maxBody = CkuviLomProtocol::MaxFrameSize - CkuviLomProtocol::HeaderSize - CkuviLomProtocol::FooterSize;

} // namespace

// Items without content of their own.
void P::composeUpdateDynamicVerStart(CkuvByteArray &) {}
void P::composePNSN_Hardware(CkuvByteArray &) {}
void P::composePNSN_Software(CkuvByteArray &) {}
void P::composeErrorID(CkuvByteArray &) {}
void P::composeMoldSetIDList(CkuvByteArray &) {}
void P::composeMoldSet(CkuvByteArray &) {}
void P::composeMoldHdr(CkuvByteArray &) {}
void P::composeMoldList(CkuvByteArray &) {}
void P::composeCommandStatus(CkuvByteArray &) {}
void P::composeAllPlan(CkuvByteArray &) {}
void P::composeProduceStatus(CkuvByteArray &) {}
void P::composeChangePlanStatus(CkuvByteArray &) {}
void P::composeProductCount(CkuvByteArray &) {}
void P::composeProductStatusInfo(CkuvByteArray &) {}
void P::composeBadProductInfo(CkuvByteArray &) {}
void P::composeBadCount(CkuvByteArray &) {}
void P::composeiLomUserList(CkuvByteArray &) {}
void P::composeiLomUser(CkuvByteArray &) {}
void P::composeModifyRecord(CkuvByteArray &) {}
void P::composeReqMoldList(CkuvByteArray &) {}
void P::composeErrorInfo(CkuvByteArray &) {}
void P::composeiLomIPInfo(CkuvByteArray &) {}
void P::composePlanStatus(CkuvByteArray &) {}
void P::composeBadProductCount(CkuvByteArray &) {}
void P::composeTotalProductCount(CkuvByteArray &) {}
void P::composeSetProdCount(CkuvByteArray &) {}
// A result of 0 consumes nothing, so the bytes stay at the front for the next item of the entry.
int P::parseReqMoldList(const CkuvByteArray &) { return 0; }
int P::parseMoldDataLimit(const CkuvByteArray &) { return 0; }
int P::parseProductStatusInfo(const CkuvByteArray &rest) { return rest.size(); }
int P::parseBadProductInfo(const CkuvByteArray &rest) { return rest.size(); }
int P::parsePlan(const CkuvByteArray &) { return 0; }
int P::parsePlanDel(const CkuvByteArray &) { return 0; }
int P::parseUserList(const CkuvByteArray &) { return 0; }
int P::parseiLomUser(const CkuvByteArray &) { return 0; }
int P::parseModifyRecord(const CkuvByteArray &) { return 0; }
int P::parseMoldList(const CkuvByteArray &) { return 0; }
int P::parseiLomIPInfo(const CkuvByteArray &rest) { return rest.isEmpty() ? 0 : 4; }

unsigned short P::toiLomValueLength(unsigned short linkType)
{
    for (const auto &row : _dataTypeMap)
        if (row[0] == linkType)
            return row[1];
    return 0;
}

unsigned short P::storeToiLomValueType(unsigned char storeType)
{
    switch (storeType) {
    case 1: return 3;
    case 2: return 5;
    case 3: return 6;
    case 4: return 7;
    case 5: return 15;
    case 6: return 9;
    case 7: return 10;
    case 8: return 12;
    case 9: return 13;
    case 10: return 17;
    case 11: return 513;
    case 12: return 512;
    case 13: return 8;
    case 14: return 11;
    case 16: return 514;
    case 255: return 1;
    default: return 0;
    }
}

// The way back for received values. The result 0 marks a link type that cannot be written, and
// parseWriteData refuses it. Link types 11 and 14 both become 14, so the original number cannot be
// recovered from the result.
unsigned char P::iLomToStoreValueType(unsigned short linkType)
{
    switch (linkType) {
    case 1: return 255;
    case 3: return 1;
    case 4: return 3;
    case 5: return 2;
    case 7: return 4;
    case 8: return 13;
    case 9: return 6;
    case 10: return 7;
    case 11: return 14;
    case 12: return 8;
    case 13: return 9;
    case 14: return 14;
    case 15: return 5;
    case 17: return 10;
    case 512: return 12;
    case 513: return 11;
    case 514: return 16;
    default: return 0;
    }
}

// Sorts storage types into the classes that pick the conversion in composeRowset and
// parseWriteData: 1 for signed integers, 2 for floating point, 3 for unsigned 64-bit integers, 4
// for text. Class 0 means there is no conversion, and parseWriteData refuses such an entry.
unsigned char P::toDBTypeIndex(unsigned char storeType)
{
    if (storeType >= 1 && storeType <= 7)
        return 1;
    switch (storeType) {
    case 8: case 9: return 2;
    case 10: return 4;
    case 11: case 12: case 14: return 1;
    case 13: case 16: return 3;
    default: return 0;
    }
}

// Builds one frame from a protocol entry: the handlers append to a shared body in the order of the
// entry's list, and finishFrame then wraps it with the entry's id and control flag. This loop
// writes no item ids, so the order of the list is the layout.
void P::composeData(const tagiLomProtocol &entry, CkuvByteArray &frame)
{
    // The body is composed without the send lock: the data items query the
    // storage, which must not be waited for while the lock is held.
    CkuvByteArray body;
    body.reserve(RoomForFrame);
    for (unsigned int item : entry.list) {
        for (const ComposeRow *row = _compseiLomData; row->handler; ++row) {
            if (row->id == item) {
                (this->*(row->handler))(body);
                break;
            }
        }
    }
    frame = finishFrame(body, entry.id, entry.controlFlag);
}

// Feeds the body through the handlers in list order. Each returns how many bytes it used, and
// those are cut from the front, so the next handler finds its own data at offset 0. A wrong count
// would shift the items after it.
int P::parseData(const tagiLomProtocol &entry, const CkuvByteArray &body)
{
    CkuvByteArray rest = body;
    for (unsigned int item : entry.list) {
        for (const ParseRow *row = _parseiLomData; row->handler; ++row) {
            if (row->id == item) {
                const int n = (this->*(row->handler))(rest);
                // Both 0 and the -1 of parseMoldSet leave the remaining bytes as they are.
                if (n > 0)
                    rest.remove(0, n);
                break;
            }
        }
    }
    return 0;
}

// Heartbeat, time, address, versions and errors.

void P::composeOnline(CkuvByteArray &body)
{
    say("compose heart beat time");
    // The stored time is three times the period, so a third of it goes out: a host value of 10000
    // is kept as 30000 and sent back as 10000.
    kuviLomPut(body, static_cast<unsigned int>(ILOM_HEARTBEAT_TIME.load() / 3));
}

int P::parseOnline(const CkuvByteArray &rest)
{
    if (rest.isEmpty())
        return 0;
    // A stub shorter than the field is used up without being applied, so that it is not taken for
    // the start of the next item.
    if (rest.size() < 4)
        return rest.size();
    // Bounded so that 0 cannot restart the link at every tick and a large
    // period cannot overflow.
    unsigned int t = kuviLomGet<unsigned int>(rest.constData(), 0);
    if (t < 100)
        t = 100;
    if (t > 60000)
        t = 60000;
    ILOM_HEARTBEAT_TIME = int(3 * t);
    // Counting starts again under the new limit, so time that passed under the old one is not held
    // against it.
    heartbeatTimer.restart();
    say("heart beat time: " + std::to_string(ILOM_HEARTBEAT_TIME.load()));
    return 4;
}

void P::composeDateTime(CkuvByteArray &body)
{
    say("compose Date Time");
    const CkuvDateTime now = CkuvDateTime::currentDateTime();
    const CkuvDate date = now.date();
    const CkuvTime time = now.time();
    kuviLomPut(body, static_cast<unsigned short>(date.year()));
    kuviLomPut(body, static_cast<unsigned char>(date.month()));
    kuviLomPut(body, static_cast<unsigned char>(date.day()));
    kuviLomPut(body, static_cast<unsigned char>(time.hour()));
    kuviLomPut(body, static_cast<unsigned char>(time.minute()));
    // Seconds and milliseconds travel as one number, 12.345 s as 12345. The largest, 59999, fits
    // 16 bits.
    kuviLomPut(body, static_cast<unsigned short>(time.second() * 1000 + time.msecs()));
    say("Date Time Size: " + std::to_string(body.size()));
}

// Reads the eight bytes laid out by composeDateTime and sets the system clock. The caller must
// have checked that eight bytes are present. The result is true only when setting the clock
// succeeded, on which parseDateTimeConfirm relies.
bool P::applyDateTime(const CkuvByteArray &rest)
{
    const char *b = rest.constData();
    const int year = kuviLomGet<unsigned short>(b, 0);
    const int month = static_cast<unsigned char>(b[2]);
    const int day = static_cast<unsigned char>(b[3]);
    const int hour = static_cast<unsigned char>(b[4]);
    const int minute = static_cast<unsigned char>(b[5]);
    const int ms = kuviLomGet<unsigned short>(b, 6);
    char text[64];
    std::snprintf(text, sizeof text, "%d/%d/%d %d:%d%d", year, month, day, hour, minute, ms);
    say(text);
    // Only a plausible date and time reaches the system clock.
    if (year < 1970 || year > 2099 || !CkuvDate::isValid(year, month, day) ||
        !CkuvTime::isValid(hour, minute, ms / 1000, ms % 1000)) {
        say("CkuvTaskiLom::parseDateTime: date and time refused");
        return false;
    }
    const CkuvDateTime dt(CkuvDate(year, month, day), CkuvTime(hour, minute, ms / 1000, ms % 1000));
    if (!CkuvDateTime::setCurrentDateTime(dt)) {
        say("CkuvTaskiLom::parseDateTime: the system clock was not set");
        return false;
    }
    return true;
}

int P::parseDateTime(const CkuvByteArray &rest)
{
    if (rest.isEmpty())
        return 0;
    if (rest.size() < 8)
        return rest.size();
    // The outcome is ignored: a refused date still used its eight bytes, and the next item starts
    // behind them.
    applyDateTime(rest);
    return 8;
}

void P::composeDateTimeConfirm(CkuvByteArray &body)
{
    say("compose Date Time Confirm");
    body.append(char((stateBits & CkuvTaskiLom::TimeUnconfirmed) ? 0 : 1));
}

int P::parseDateTimeConfirm(const CkuvByteArray &rest)
{
    if (rest.isEmpty())
        return 0;
    if (rest.size() < 8)
        return rest.size();
    // The bit is cleared only after the clock was set. After a refusal it stays as it was, so
    // composeDateTimeConfirm does not start to send 1.
    if (applyDateTime(rest))
        stateBits &= ~unsigned(CkuvTaskiLom::TimeUnconfirmed);
    return 8;
}

void P::composeIPAddress(CkuvByteArray &body)
{
    kuviLomPut(body, CkuvAddress(owner->networkSettings().localIP).toIPv4Address());
    say("composeIPAddress: " + std::to_string(body.size()));
}

int P::parseIPAddress(const CkuvByteArray &rest)
{
    if (rest.isEmpty())
        return 0;
    // The host puts the address behind four leading bytes.
    if (rest.size() >= 8) {
        tagiLomInfo info;
        {
            CkuvMutexLocker lock(&netLock);
            info = netInfo;
        }
        if (info.dhcp == 0) {
            const unsigned int a = kuviLomGet<unsigned int>(rest.constData(), 4);
            if (kuviLomAddressAcceptable(a, CkuvAddress(info.serverIP).toIPv4Address())) {
                // Held until the owner calls are done, so that the stored address, the
                // configuration and the interface change as one step for whoever else takes
                // restartLock. It is taken before netLock; taking the two in the opposite order
                // elsewhere could deadlock.
                CkuvMutexLocker restart(&restartLock);
                info.localIP = CkuvAddress(a).toString();
                {
                    CkuvMutexLocker lock(&netLock);
                    // Only the address is written back, so other fields changed since the copy
                    // keep their new values in netInfo.
                    netInfo.localIP = info.localIP;
                }
                owner->setLocalNetInfoConfiguration(info);
                owner->setLocalAddress(DefaultEthName, CkuvAddress(a));
            } else {
                say("CkuvTaskiLom::parseIPAddress: address " + CkuvAddress(a).toString() + " refused");
            }
        }
    }
    // Any non-empty body ends the exchange, even one that is too short or holds a refused address.
    stateBits &= ~unsigned(CkuvTaskiLom::AddressExchange);
    return rest.size() < 4 ? rest.size() : 4;
}

void P::composeReqIPFlag(CkuvByteArray &body)
{
    // A dhcp setting of 0 is sent as 1. It is also the setting under which parseIPAddress accepts
    // an address from the host.
    body.append(char(owner->networkSettings().dhcp == 0 ? 1 : 0));
    say("composeReqIPFlag: " + std::to_string(body.size()));
}

void P::composeEncoder(CkuvByteArray &body)
{
    body.append(char(1));
    say("composeEncoder: " + std::to_string(body.size()));
}

void P::composeProError(CkuvByteArray &body)
{
    say("composeProError");
    const unsigned int code = protocolErrorCode;
    kuviLomPut(body, code);
    // Code 0 and codes past the table have no text and are sent with length 0.
    const char *text = code < sizeof _protocolErrorInfo / sizeof _protocolErrorInfo[0] ? _protocolErrorInfo[code] : nullptr;
    if (!text) {
        kuviLomPut(body, static_cast<unsigned short>(0));
        return;
    }
    // The length counts the closing zero byte: the 20 characters of "Static version error" are
    // announced as 21.
    const int n = int(std::strlen(text)) + 1;
    kuviLomPut(body, static_cast<unsigned short>(n));
    body.append(text, n);
}

void P::composeStaticVer(CkuvByteArray &body)
{
    say("composeStaticVer");
    kuviLomPut(body, config.iLomStaticVersion());
}

int P::parseStaticVer(const CkuvByteArray &rest)
{
    if (rest.isEmpty())
        return 0;
    if (rest.size() < 4)
        return rest.size();
    const unsigned int v = kuviLomGet<unsigned int>(rest.constData(), 0);
    say("recv static version: " + std::to_string(v));
    // A difference is only reported here; the stored version is replaced in
    // parseUpdateStaticVerFinish.
    if (v != config.iLomStaticVersion())
        protocolError(5);
    return 4;
}

void P::composeUpdateStaticVerFinish(CkuvByteArray &body)
{
    say("compose update static version finished");
    composeStaticVer(body);
}

int P::parseUpdateStaticVerFinish(const CkuvByteArray &rest)
{
    if (rest.isEmpty())
        return 0;
    if (rest.size() < 4)
        return rest.size();
    config.setiLomStaticVersion(kuviLomGet<unsigned int>(rest.constData(), 0));
    return 4;
}

void P::composeDynamicVer(CkuvByteArray &body)
{
    say("composeDynamicVer");
    kuviLomPut(body, config.iLomDynamicVersion());
}

int P::parseDynamicVer(const CkuvByteArray &rest)
{
    if (rest.isEmpty())
        return 0;
    if (rest.size() < 4)
        return rest.size();
    const unsigned int v = kuviLomGet<unsigned int>(rest.constData(), 0);
    say("recv dynamic version: " + std::to_string(v));
    // Agreement ends the asking. A difference requests an update and leaves AskDynamicVersion as
    // it was.
    if (v == config.iLomDynamicVersion())
        stateBits &= ~unsigned(CkuvTaskiLom::AskDynamicVersion);
    else
        stateBits |= CkuvTaskiLom::DynamicUpdate;
    return 4;
}

void P::composeUpdateDynamicVerFinish(CkuvByteArray &body)
{
    say("compose dynamic version finished");
    composeDynamicVer(body);
}

// Data dictionary and values.

// Id, link type, first and third further attribute: 9 bytes.
static void appendSchemaRecord(const tagStorageData &r, CkuvByteArray &body)
{
    kuviLomPut(body, r.ID);
    kuviLomPut(body, P::storeToiLomValueType(r.ValueT));
    kuviLomPut(body, static_cast<unsigned short>(r.Extra[0].toUInt()));
    kuviLomPut(body, static_cast<unsigned char>(r.Extra[2].toUInt()));
}

// Two bytes of count, then nine for each record. The records must be the ones passed to
// composeRowset, because the rows there carry no ids and are matched to this list by position.
void P::composeSchema(const std::vector<tagStorageData> &records, CkuvByteArray &body)
{
    say("compose schema");
    kuviLomPut(body, static_cast<unsigned short>(records.size()));
    for (const tagStorageData &r : records)
        appendSchemaRecord(r, body);
}

// Writes a count and then, for each record, a two-byte length with that many value bytes. A record
// whose type has no length still gets its 0, so the positions stay in step with the schema.
void P::composeRowset(const std::vector<tagStorageData> &records, CkuvByteArray &body)
{
    say("compose Rowset");
    kuviLomPut(body, static_cast<unsigned short>(records.size()));
    for (const tagStorageData &r : records) {
        const unsigned short type = storeToiLomValueType(r.ValueT);
        const unsigned short length = toiLomValueLength(type);
        kuviLomPut(body, length);
        CkuvByteArray value;
        switch (toDBTypeIndex(r.ValueT)) {
        // The value is laid down in eight bytes and cut further down: storage type 4 becomes link
        // type 7 with length 4, so the first four bytes are kept.
        case 1: kuviLomPut(value, static_cast<unsigned long long>(r.Value.toLongLong())); break;
        case 3: kuviLomPut(value, r.Value.toULongLong()); break;
        case 2:
            // Link type 12 is a four-byte float and is narrowed before its bits are taken; cutting
            // the eight bytes of a double would not give the same number.
            if (type == 12) {
                const float f = float(r.Value.toDouble());
                unsigned int bits;
                std::memcpy(&bits, &f, 4);
                kuviLomPut(value, bits);
            } else {
                const double v = r.Value.toDouble();
                unsigned long long bits;
                std::memcpy(&bits, &v, 8);
                kuviLomPut(value, bits);
            }
            break;
        case 0: say("compose Rowset unkown data type"); break;
        default: break;
        }
        // Exactly the announced number of bytes follows every length.
        value.resize(length);
        if (length && value.size() == length)
            body.append(value);
    }
}

// Eleven bytes for each record, nine from appendSchemaRecord and a zero 16-bit field. The size
// check in composeDataDic relies on the eleven, so both must change together.
void P::composeDataDicSchema(const std::vector<tagStorageData> &records, CkuvByteArray &body)
{
    for (const tagStorageData &r : records) {
        appendSchemaRecord(r, body);
        kuviLomPut(body, static_cast<unsigned short>(0));
    }
}

int P::parseDataDic(const CkuvByteArray &rest)
{
    if (rest.isEmpty())
        return 0;
    std::vector<unsigned int> ranges;
    // composeDataDic later reads these ids as pairs, the two ends of a range. One to three bytes
    // left at the end are ignored but still consumed.
    for (int p = 0; p + 4 <= rest.size(); p += 4)
        ranges.push_back(kuviLomGet<unsigned int>(rest.constData(), p));
    CkuvMutexLocker lock(&listLock);
    dicRanges = ranges;
    return rest.size();
}

void P::composeDataDic(CkuvByteArray &body)
{
    std::vector<unsigned int> ranges;
    {
        CkuvMutexLocker lock(&listLock);
        ranges = dicRanges;
    }
    // The dictionary is cut where the frame would run past its largest
    // size; the host asks for the rest by narrower ranges.
    const int room = s_maxBody - body.size() - 2;
    CkuvByteArray block;
    block.reserve(RoomForFrame);
    unsigned int count = 0;
    bool cut = false;
    // Taking two at a time leaves out an unpaired last id: 1, 10, 20 queries only 1 to 10.
    for (std::size_t i = 0; i + 1 < ranges.size() && !cut; i += 2) {
        std::vector<tagStorageData> records = storage()->queryDataListBetween(ranges[i], ranges[i + 1]);
        for (const tagStorageData &r : records) {
            if (block.size() + 11 > room || count == 0xFFFF) {
                cut = true;
                break;
            }
            composeDataDicSchema(std::vector<tagStorageData>{r}, block);
            ++count;
        }
    }
    if (cut)
        say("CkuvTaskiLom::composeDataDic: dictionary cut at " + std::to_string(count) + " items");
    // The count stands before the records but is known only now, which is why they were gathered
    // in a separate block.
    kuviLomPut(body, static_cast<unsigned short>(count));
    body.append(block);
    // Makes the next read reply leave out its schema; composeReadData sets the flag again
    // afterwards.
    schemaFlag = 0;
}

int P::parseReadData(const CkuvByteArray &rest)
{
    if (rest.isEmpty())
        return 0;
    if (rest.size() < 2)
        return rest.size();
    const int n = kuviLomGet<unsigned short>(rest.constData(), 0);
    // Checked before the loop reads anything: 3 ids need 14 bytes. On a mismatch the earlier
    // readIds stay in force. The sum cannot overflow, as 65535 ids make 262142.
    if (2 + 4 * n > rest.size()) {
        say("CkuvTaskiLom::parseReadData: count runs past the body");
        return rest.size();
    }
    std::vector<unsigned int> ids;
    for (int i = 0; i < n; ++i)
        ids.push_back(kuviLomGet<unsigned int>(rest.constData(), 2 + 4 * i));
    CkuvMutexLocker lock(&listLock);
    readIds = ids;
    return 2 + 4 * n;
}

// Answers for the ids last stored by parseReadData. The reply starts with the schema flag,
// followed by the schema if the flag is set, and then the values. After composeDataDic the flag is
// 0 for one reply and then 1 again.
void P::composeReadData(CkuvByteArray &body)
{
    std::vector<unsigned int> ids;
    {
        CkuvMutexLocker lock(&listLock);
        ids = readIds;
    }
    const std::vector<tagStorageData> records = storage()->queryDataList(ids);
    const unsigned char flag = schemaFlag;
    body.append(char(flag));
    if (flag)
        composeSchema(records, body);
    composeRowset(records, body);
    schemaFlag = 1;
}

namespace {

// Result bytes of a written value.
enum { WriteOk = 0, WriteRefused = 1, WriteBadValue = 2, WriteNotTaken = 3 };

bool outside(const CkuvVariant &limit, double v, bool below)
{
    if (!limit.isValid() || limit.isNull())
        return false;
    const double l = limit.toDouble();
    return below ? v < l : v > l;
}

} // namespace

// Each entry is an id (4 bytes), a link type (2), two bytes not read here, a length (2) and the
// value as text. Entries are tried one after another, so a failed one does not stop the rest, and
// each leaves one result byte for composeWriteData. An id listed twice is handled twice, in order.
int P::parseWriteData(const CkuvByteArray &rest)
{
    if (rest.isEmpty())
        return 0;
    if (rest.size() < 2)
        return rest.size();
    const char *b = rest.constData();
    const int n = kuviLomGet<unsigned short>(b, 0);
    // The whole item is checked against the bytes present before anything is written.
    int end = 2;
    for (int i = 0; i < n; ++i) {
        // The ten fixed bytes must be present before the length at offset 8 is read. Leaving here
        // keeps the results of the previous write.
        if (end + 10 > rest.size())
            return rest.size();
        end += 10 + kuviLomGet<unsigned short>(b, end + 8);
        if (end > rest.size())
            return rest.size();
    }
    std::vector<unsigned char> results(std::size_t(n), WriteOk);
    int p = 2;
    for (int i = 0; i < n; ++i) {
        const unsigned int id = kuviLomGet<unsigned int>(b, p);
        const unsigned short type = kuviLomGet<unsigned short>(b, p + 4);
        const int length = kuviLomGet<unsigned short>(b, p + 8);
        const CkuvByteArray text = rest.mid(p + 10, length);
        // Moved on before any continue, so a refused entry cannot shift the ones after it.
        p += 10 + length;
        unsigned char &result = results[std::size_t(i)];
        const unsigned char storeType = iLomToStoreValueType(type);
        const unsigned char cls = toDBTypeIndex(storeType);
        const tagStorageData record = storage()->queryData(id);
        if (storeType == 0 || cls == 0 || record.ID == 0 || record.RW == 0) {
            result = WriteRefused;
            continue;
        }
        bool ok = false;
        CkuvVariant value;
        double number = 0;
        switch (cls) {
        case 1: {
            const long long v = text.toLongLong(&ok, 10);
            value = CkuvVariant(v);
            // The double serves only the limit check. It may round integers above 2^53, while the
            // stored value keeps all 64 bits.
            number = double(v);
            break;
        }
        case 3: {
            const unsigned long long v = text.toULongLong(&ok, 10);
            value = CkuvVariant(v);
            number = double(v);
            break;
        }
        case 2:
            number = type == 12 ? double(text.toFloat(&ok)) : text.toDouble(&ok);
            value = CkuvVariant(number);
            break;
        default: {
            const int zero = text.indexOf('\0');
            value = CkuvVariant(text.left(zero < 0 ? text.size() : zero).toStdString());
            ok = true;
            break;
        }
        }
        if (!ok || (cls != 4 && (outside(record.Min, number, true) || outside(record.Max, number, false)))) {
            result = WriteBadValue;
            continue;
        }
        if (!storage()->updateValue(id, value, true).isValid())
            result = WriteNotTaken;
    }
    // Results and count are published together, after the storage calls, so listLock is not held
    // during them.
    CkuvMutexLocker lock(&listLock);
    writeResults = results;
    writeResultCount = static_cast<unsigned short>(n);
    return p;
}

// Holding the lock over both parts keeps the count in step with the bytes. Nothing is cleared, so
// a second call sends the same results.
void P::composeWriteData(CkuvByteArray &body)
{
    CkuvMutexLocker lock(&listLock);
    kuviLomPut(body, writeResultCount);
    for (unsigned char r : writeResults)
        body.append(char(r));
}

// Only works out how many bytes the item covers; the ids are not kept. The layout is four bytes, a
// 32-bit count and four bytes for each id, so 3 ids cover 20.
int P::parseMoldSetIDList(const CkuvByteArray &rest)
{
    if (rest.isEmpty())
        return 0;
    if (rest.size() < 8)
        return rest.size();
    const unsigned long long n = kuviLomGet<unsigned int>(rest.constData(), 4);
    // In 64 bits the product cannot wrap; in 32 bits a count of 2^32 - 1 would come out as a
    // different, wrong size.
    const unsigned long long need = 8 + 4 * n;
    return need > unsigned(rest.size()) ? rest.size() : int(need);
}

int P::parseReqMoldSet(const CkuvByteArray &rest)
{
    if (rest.isEmpty())
        return 0;
    if (rest.size() < 4)
        return rest.size();
    const int need = 4 + kuviLomGet<unsigned short>(rest.constData(), 2);
    return need > rest.size() ? rest.size() : need;
}

// Accepts only a complete mould set and otherwise returns -1, so parseData removes nothing. The
// count at offset 67 is followed by seven bytes for each record and must be repeated behind them:
// 2 records put the repeat at offset 83 and the end at 85.
int P::parseMoldSet(const CkuvByteArray &rest)
{
    if (rest.isEmpty())
        return 0;
    const char *b = rest.constData();
    if (rest.size() < 69 || kuviLomGet<unsigned short>(b, 0) != 0 || b[66] != 1)
        return -1;
    const int n = kuviLomGet<unsigned short>(b, 67);
    if (n == 0 || 71 + 7 * n > rest.size() || kuviLomGet<unsigned short>(b, 69 + 7 * n) != n)
        return -1;
    return 71 + 7 * n;
}

int P::parseMoldDel(const CkuvByteArray &rest)
{
    if (rest.isEmpty())
        return 0;
    if (rest.size() < 2)
        return rest.size();
    const int l = kuviLomGet<unsigned short>(rest.constData(), 0);
    // At most 39 bytes are counted after the length field: a length of 50 gives 41 in all.
    return 2 + (l < 39 ? l : 39);
}

int P::parseManuFunc(const CkuvByteArray &rest)
{
    if (rest.isEmpty())
        return 0;
    // The item is counted as 2, 4 or 6 bytes, whichever first covers what is left: three bytes
    // count as 4, and a longer body gives up 6 at most.
    return rest.size() <= 2 ? 2 : rest.size() <= 4 ? 4 : 6;
}

} // namespace Zarvik
