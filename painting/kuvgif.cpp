#include "painting/kuvgif.h"

#include "kernel/file/kuvfile.h"
#include "kernel/file/kuvfilegate.h"
#include "painting/kuvgifformat_p.h"

#include <algorithm>
#include <cstring>
#include <unistd.h>

namespace Zarvik {

namespace {
const int ReadChunk = 4096;
} // namespace

CkuvGif::CkuvGif() : m_decoder(new CkuvGifFormat), m_format("gif") {}

CkuvGif::CkuvGif(CkuvDevice *device, const CkuvByteArray &) : CkuvGif()
{
    m_device = device;
}

CkuvGif::CkuvGif(const CkuvString &fileName, const CkuvByteArray &) : CkuvGif()
{
    setFileName(fileName);
}

CkuvGif::~CkuvGif()
{
    delete m_decoder;
    if (m_ownsDevice)
        delete m_device;
    closeOwnedFile();
}

void CkuvGif::restart()
{
    delete m_decoder;
    m_decoder = new CkuvGifFormat;
    m_buffer.clear();
    m_image = CkuvImage();
    m_nextDelay = 0;
    m_loopCount = 0;
    m_screenSize = CkuvSize();
    m_frameNumber = -1;
}

void CkuvGif::setDevice(CkuvDevice *device)
{
    if (m_ownsDevice)
        delete m_device;
    closeOwnedFile();
    m_ownsDevice = false;
    m_fileName = CkuvString();
    m_refused = false;
    m_device = device;
    restart();
}

void CkuvGif::setFileName(const CkuvString &fileName)
{
    setDevice(new CkuvFile(fileName));
    m_ownsDevice = true;
    m_fileName = fileName;
}

CkuvString CkuvGif::fileName() const
{
    // The owned file is open on a descriptor, which carries no name.
    if (m_ownsDevice)
        return m_fileName;
    if (m_device && (m_device->className() == "CkuvFile" || m_device->inherits("CkuvFile")))
        return static_cast<CkuvFile *>(m_device)->fileName();
    return CkuvString();
}

bool CkuvGif::canRead(CkuvDevice *device)
{
    if (!device) {
        kuvDebug("CkuvGif::canRead() called with no device");
        return false;
    }
    char head[6];
    if (device->peek(head, 6) != 6)
        return false;
    return std::memcmp(head, "GIF87a", 6) == 0 || std::memcmp(head, "GIF89a", 6) == 0;
}

bool CkuvGif::canRead()
{
    if (!m_device)
        return false;
    if (!m_device->isOpen()) {
        if (!m_ownsDevice || !openOwnedFile())
            return false;
    }
    if (m_nextDelay == 0 && canRead(m_device)) {
        m_format = "gif";
        return true;
    }
    return imageIsComing();
}

bool CkuvGif::fill()
{
    if (!m_device)
        return false;
    if (m_refused)
        return false;
    if (!m_device->isOpen() && m_ownsDevice && !openOwnedFile())
        return false;
    if (!m_device->isReadable())
        return false;
    // The owned file is read up to the size limit; one byte past it tells a
    // file that grew while read.
    const kint64 want = m_ownsDevice ? std::min<kint64>(ReadChunk, MaxFileBytes + 1 - m_device->pos()) : ReadChunk;
    char chunk[ReadChunk];
    const kint64 got = want > 0 ? m_device->read(chunk, want) : 0;
    if (got <= 0)
        return false;
    if (m_ownsDevice && m_device->pos() > MaxFileBytes) {
        kuvDebug("CkuvGif: cannot read %s: grew past %d bytes while read", m_fileName.toStdString().c_str(),
                 int(MaxFileBytes));
        m_refused = true;
        return false;
    }
    m_buffer.append(chunk, int(got));
    return true;
}

bool CkuvGif::openOwnedFile()
{
    // A named file is outside input: only a regular file within the size is
    // opened, without blocking, and read only through the gate's descriptor,
    // so a device or pipe named as a picture, or put in its place, cannot
    // hold the reader.
    closeOwnedFile();
    if (m_refused)
        return false;
    const std::string path = m_fileName.toStdString();
    std::string why;
    m_fd = CkuvFileGate::openFile(path, MaxFileBytes, nullptr, &why);
    if (m_fd < 0) {
        if (!CkuvFileGate::missing(why))
            kuvDebug("CkuvGif: cannot read %s: %s", path.c_str(), why.c_str());
        m_refused = true;
        return false;
    }
    if (!static_cast<CkuvFile *>(m_device)->open(m_fd, KUV::ReadOnly)) {
        closeOwnedFile();
        return false;
    }
    return true;
}

// The device lets the descriptor go first: it does not own it.
void CkuvGif::closeOwnedFile()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

bool CkuvGif::imageIsComing()
{
    while (!m_decoder->partialNewFrame() && !m_decoder->newFrame()) {
        if (m_buffer.isEmpty() && !fill())
            break;
        const int used = m_decoder->decode(&m_image, reinterpret_cast<const unsigned char *>(m_buffer.constData()),
                                           m_buffer.size(), &m_nextDelay, &m_loopCount, &m_screenSize);
        if (used <= 0)
            break;
        m_buffer.remove(0, used);
    }
    return m_decoder->partialNewFrame() || m_decoder->newFrame();
}

bool CkuvGif::read(CkuvImage *image)
{
    while (!m_decoder->newFrame()) {
        if (m_buffer.isEmpty() && !fill())
            break;
        const int used = m_decoder->decode(&m_image, reinterpret_cast<const unsigned char *>(m_buffer.constData()),
                                           m_buffer.size(), &m_nextDelay, &m_loopCount, &m_screenSize);
        if (used < 0)
            break;
        m_buffer.remove(0, used);
        // After the trailer nothing more is taken; trailing bytes are ignored.
        if (used == 0)
            break;
    }
    if (!m_decoder->newFrame()) {
        if (!m_decoder->partialNewFrame())
            return false;
        // A frame cut short counts only at the end of the data. A decoder in
        // error takes nothing more, which ends the data just as well, however
        // much of it the device still holds.
        if (!m_decoder->isError() && (!m_device || !m_device->atEnd()))
            return false;
        m_buffer.clear();
    }
    if (image)
        *image = m_image;
    ++m_frameNumber;
    m_decoder->clearFrameFlags();
    return true;
}

CkuvVariant CkuvGif::option(ImageOption option)
{
    if (option == Size)
        return imageIsComing() ? CkuvVariant(m_screenSize) : CkuvVariant();
    if (option == Animation)
        return CkuvVariant(true);
    return CkuvVariant();
}

} // namespace Zarvik
