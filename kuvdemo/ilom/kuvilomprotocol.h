#pragma once
// Header and footer of one factory-host frame, and the process-wide pack counter.
//
// Wire layout (little-endian): length u16, version u16, stamp u8, control
// option u8, protocol id u32, controller id 6 bytes, body, CRC u32 over all
// bytes before it.

#include "kernel/text/kuvbytearray.h"
#include "kernel/kuvglobal.h"

#include <atomic>

namespace Zarvik {

class CkuviLomProtocolPrivate;

class KUV_EXPORT CkuviLomProtocol {
public:
    enum { HeaderSize = 16, FooterSize = 4, ControllerIDSize = 6, MaxFrameSize = 8191, EchoFlag = 0x40 };

    CkuviLomProtocol();
    virtual ~CkuviLomProtocol();
    KUV_DISABLE_COPY(CkuviLomProtocol)

    void init();
    void setHeaderSize(int size);
    void setFooterSize(int size);
    int headerSize() const;
    int footerSize() const;
    CkuvByteArray header() const;
    CkuvByteArray footer() const;
    void setHeader(const CkuvByteArray &bytes);
    void setFooter(const CkuvByteArray &bytes);

    void setLength(unsigned short length);
    void setProtocolVersion(unsigned short version);
    void setProtocolStamp(unsigned char stamp);
    void setSpecControlOption(unsigned char option);
    void setProtocolID(unsigned int id);
    void setControllerID(const CkuvByteArray &id);
    void setCRC32(unsigned int crc);

    unsigned short length() const;
    unsigned short protocolVersion() const;
    unsigned char protocolStamp() const;
    unsigned char specControlOption() const;
    unsigned int protocolID() const;
    unsigned int CRC32() const;
    CkuvByteArray controllerID(int count) const;

    static unsigned char packNumberFetchAndAdd();
    static unsigned char packNumberFetchAndSub();
    static void packNumberReset();
    // The stamp counter shared by every frame of the process; 255 wraps to 0.
    static std::atomic<unsigned char> packNumber;

private:
    CkuviLomProtocolPrivate *d_ptr;
    KUV_DECLARE_PRIVATE(CkuviLomProtocol)
};

// CRC-32 with the reflected polynomial 0xEDB88320, start value 0xFFFFFFFF and
// no final inversion (the complement of the common CRC-32).
class KUV_EXPORT CkuviLomCrc {
public:
    CkuviLomCrc();
    unsigned int compute(const char *data, int size) const;
    unsigned int compute(const CkuvByteArray &bytes) const { return compute(bytes.constData(), bytes.size()); }

private:
    unsigned int m_table[256];
};

// Little-endian helpers shared by the frame and the item handlers.
template <typename T>
inline void kuviLomPut(CkuvByteArray &out, T value)
{
    char bytes[sizeof(T)];
    for (unsigned i = 0; i < sizeof(T); ++i)
        bytes[i] = char((static_cast<unsigned long long>(value) >> (8 * i)) & 0xFF);
    out.append(bytes, int(sizeof(T)));
}

// Reads a T at pos; the caller has checked that the bytes are there.
template <typename T>
inline T kuviLomGet(const char *data, int pos)
{
    unsigned long long v = 0;
    for (unsigned i = 0; i < sizeof(T); ++i)
        v |= static_cast<unsigned long long>(static_cast<unsigned char>(data[pos + int(i)])) << (8 * i);
    return static_cast<T>(v);
}

} // namespace Zarvik
