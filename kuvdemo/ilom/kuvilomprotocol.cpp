/*
 * Keeps the header and footer of one frame as two fixed-size byte buffers and reads or writes each
 * field in place at its wire position. Because getters decode the same buffers that setHeader and
 * setFooter fill, a received header can be taken whole and then read field by field. Length and
 * CRC are not derived here: the caller sets them, with CkuviLomCrc computing the checksum. The
 * pack counter is static and atomic, so it is shared by all objects.
 */
#include "kuvdemo/ilom/kuvilomprotocol.h"

#include "protocol/kuvabstractprotocol.h"

#include <atomic>

namespace Zarvik {

std::atomic<unsigned char> CkuviLomProtocol::packNumber{0};

class CkuviLomProtocolPrivate {
public:
    // Field positions: length, version, stamp, control option, protocol id
    // and controller id in the header; CRC in the footer.
    enum { LengthPos = 0, VersionPos = 2, StampPos = 4, OptionPos = 5, IdPos = 6, ControllerPos = 10, CrcPos = 0 };

    CkuvAbstractPartProtocol header{CkuviLomProtocol::HeaderSize};
    CkuvAbstractPartProtocol footer{CkuviLomProtocol::FooterSize};

    // T sets the number of bytes on the wire, so changing a setter's parameter type changes the
    // layout. Protocol id 0x01020304 is written as 04 03 02 01 at positions 6 to 9. A value that
    // would pass the end of the part is dropped silently.
    template <typename T>
    static void put(CkuvAbstractPartProtocol &part, int pos, T value)
    {
        CkuvByteArray bytes;
        kuviLomPut(bytes, value);
        if (pos + bytes.size() <= part.fixedSize())
            part.setPartValue(pos, bytes.constData(), bytes.size());
    }
    // Returns 0 when the field does not fit the part, which the caller cannot tell from a stored
    // 0.
    template <typename T>
    static T get(const CkuvAbstractPartProtocol &part, int pos)
    {
        if (pos + int(sizeof(T)) > part.fixedSize())
            return T(0);
        return kuviLomGet<T>(part.constData(), pos);
    }
};

CkuviLomProtocol::CkuviLomProtocol() : d_ptr(new CkuviLomProtocolPrivate)
{
    init();
}

CkuviLomProtocol::~CkuviLomProtocol()
{
    delete d_ptr;
}

// Sets the sizes back to 16 and 4 and leaves the shared pack counter alone.
void CkuviLomProtocol::init()
{
    setHeaderSize(HeaderSize);
    setFooterSize(FooterSize);
}

// Sizes below 1 become 1. With a header shorter than 16 bytes, setters of fields beyond its end do
// nothing and their getters return 0.
void CkuviLomProtocol::setHeaderSize(int size)
{
    d_func()->header.setFixedSize(size < 1 ? 1 : size);
}

void CkuviLomProtocol::setFooterSize(int size)
{
    d_func()->footer.setFixedSize(size < 1 ? 1 : size);
}

int CkuviLomProtocol::headerSize() const
{
    return d_func()->header.fixedSize();
}

int CkuviLomProtocol::footerSize() const
{
    return d_func()->footer.fixedSize();
}

CkuvByteArray CkuviLomProtocol::header() const
{
    return d_func()->header.buffer();
}

CkuvByteArray CkuviLomProtocol::footer() const
{
    return d_func()->footer.buffer();
}

// Bytes go in from position 0; a shorter array replaces only the front. An empty or oversized one
// is ignored as a whole instead of being cut.
void CkuviLomProtocol::setHeader(const CkuvByteArray &bytes)
{
    CkuvAbstractPartProtocol &part = d_func()->header;
    if (!bytes.isEmpty() && bytes.size() <= part.fixedSize())
        part.setPartValue(0, bytes.constData(), bytes.size());
}

void CkuviLomProtocol::setFooter(const CkuvByteArray &bytes)
{
    CkuvAbstractPartProtocol &part = d_func()->footer;
    if (!bytes.isEmpty() && bytes.size() <= part.fixedSize())
        part.setPartValue(0, bytes.constData(), bytes.size());
}

void CkuviLomProtocol::setLength(unsigned short length)
{
    CkuviLomProtocolPrivate::put(d_func()->header, CkuviLomProtocolPrivate::LengthPos, length);
}

void CkuviLomProtocol::setProtocolVersion(unsigned short version)
{
    CkuviLomProtocolPrivate::put(d_func()->header, CkuviLomProtocolPrivate::VersionPos, version);
}

void CkuviLomProtocol::setProtocolStamp(unsigned char stamp)
{
    CkuviLomProtocolPrivate::put(d_func()->header, CkuviLomProtocolPrivate::StampPos, stamp);
}

void CkuviLomProtocol::setSpecControlOption(unsigned char option)
{
    CkuviLomProtocolPrivate::put(d_func()->header, CkuviLomProtocolPrivate::OptionPos, option);
}

void CkuviLomProtocol::setProtocolID(unsigned int id)
{
    CkuviLomProtocolPrivate::put(d_func()->header, CkuviLomProtocolPrivate::IdPos, id);
}

// Uses at most 6 bytes. A 4-byte id fills positions 10 to 13 and does not write 14 and 15.
void CkuviLomProtocol::setControllerID(const CkuvByteArray &id)
{
    CkuvAbstractPartProtocol &part = d_func()->header;
    const int n = id.size() < ControllerIDSize ? id.size() : int(ControllerIDSize);
    if (n > 0 && CkuviLomProtocolPrivate::ControllerPos + n <= part.fixedSize())
        part.setPartValue(CkuviLomProtocolPrivate::ControllerPos, id.constData(), n);
}

void CkuviLomProtocol::setCRC32(unsigned int crc)
{
    CkuviLomProtocolPrivate::put(d_func()->footer, CkuviLomProtocolPrivate::CrcPos, crc);
}

unsigned short CkuviLomProtocol::length() const
{
    return CkuviLomProtocolPrivate::get<unsigned short>(d_func()->header, CkuviLomProtocolPrivate::LengthPos);
}

unsigned short CkuviLomProtocol::protocolVersion() const
{
    return CkuviLomProtocolPrivate::get<unsigned short>(d_func()->header, CkuviLomProtocolPrivate::VersionPos);
}

unsigned char CkuviLomProtocol::protocolStamp() const
{
    return CkuviLomProtocolPrivate::get<unsigned char>(d_func()->header, CkuviLomProtocolPrivate::StampPos);
}

unsigned char CkuviLomProtocol::specControlOption() const
{
    return CkuviLomProtocolPrivate::get<unsigned char>(d_func()->header, CkuviLomProtocolPrivate::OptionPos);
}

unsigned int CkuviLomProtocol::protocolID() const
{
    return CkuviLomProtocolPrivate::get<unsigned int>(d_func()->header, CkuviLomProtocolPrivate::IdPos);
}

unsigned int CkuviLomProtocol::CRC32() const
{
    return CkuviLomProtocolPrivate::get<unsigned int>(d_func()->footer, CkuviLomProtocolPrivate::CrcPos);
}

// With the standard 16-byte header count may be 1 to 6; 7 would end at 17 and gives an empty
// array.
CkuvByteArray CkuviLomProtocol::controllerID(int count) const
{
    const CkuvAbstractPartProtocol &part = d_func()->header;
    if (count <= 0 || CkuviLomProtocolPrivate::ControllerPos + count > part.fixedSize())
        return CkuvByteArray();
    return part.partValue(CkuviLomProtocolPrivate::ControllerPos, count);
}

// Returns the value before the increment: at 255 the caller gets 255 and the next one 0.
unsigned char CkuviLomProtocol::packNumberFetchAndAdd()
{
    return packNumber.fetch_add(1);
}

// Also returns the value before the change; a counter at 0 wraps to 255.
unsigned char CkuviLomProtocol::packNumberFetchAndSub()
{
    return packNumber.fetch_sub(1);
}

void CkuviLomProtocol::packNumberReset()
{
    packNumber.store(0);
}

// Each entry is the effect of eight bit steps on one byte value. For 128, seven shifts leave 1 and
// the eighth gives 0xEDB88320.
CkuviLomCrc::CkuviLomCrc()
{
    for (unsigned int i = 0; i < 256; ++i) {
        unsigned int c = i;
        for (int k = 0; k < 8; ++k)
            c = (c & 1) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
        m_table[i] = c;
    }
}

// Handles one byte per step through the table; size 0 returns the start value 0xFFFFFFFF. The text
// 123456789 gives 0x340BC6D9. Running it over data followed by its own little-endian CRC ends at
// 0, since every table index is then 0.
unsigned int CkuviLomCrc::compute(const char *data, int size) const
{
    unsigned int crc = 0xFFFFFFFFu;
    for (int i = 0; i < size; ++i)
        crc = m_table[(crc ^ static_cast<unsigned char>(data[i])) & 0xFF] ^ (crc >> 8);
    return crc;
}

} // namespace Zarvik
