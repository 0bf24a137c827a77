/*
 * Stores a frame part as a zero-filled block of fixed size and lets callers write and read ranges
 * of it, with bounds checks before the memory is touched. A bad size, range or source pointer ends
 * the process instead of returning an error, so callers get no failure code to test. The protocol
 * base owns a private object that holds four such parts, and its three frame operations do nothing
 * until a subclass overrides them.
 */
#include "protocol/kuvabstractprotocol.h"
#include "protocol/kuvabstractprotocol_p.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace Zarvik {

struct CkuvAbstractPartProtocolData {
    int position = 0;
    int fixedSize = 1;
    char *buffer = nullptr;
};

// Misuse of a part is a programming error: say why and where, then stop.
[[noreturn]] static void partFailure(const char *what, const char *signature, int line)
{
    std::printf("%s\n", what);
    // abort() need not flush stdio, so the message is pushed out first.
    std::fflush(stdout);
    kuv_assert(signature, "kuvabstractprotocol", line);
    // Keeps the noreturn promise even if kuv_assert() comes back.
    std::abort();
}

static char *allocZeroed(int size) { return static_cast<char *>(std::calloc(std::size_t(size), 1)); }

CkuvAbstractPartProtocol::CkuvAbstractPartProtocol(int size) : d(new CkuvAbstractPartProtocolData)
{
    if (size < 1) {
        char text[128];
        std::snprintf(text, sizeof text, "CkuvAbstractPartProtocol size: %d error size must be more than 0", size);
        partFailure(text, "CkuvAbstractPartProtocol::CkuvAbstractPartProtocol(int)", __LINE__);
    }
    d->fixedSize = size;
    d->buffer = allocZeroed(size);
}

CkuvAbstractPartProtocol::~CkuvAbstractPartProtocol()
{
    std::free(d->buffer);
    delete d;
}

void CkuvAbstractPartProtocol::setFixedSize(int size)
{
    if (size < 1) {
        char text[128];
        std::snprintf(text, sizeof text, "CkuvAbstractPartProtocol::setFixedSize size: %d error size must more than 0",
                      size);
        partFailure(text, "CkuvAbstractPartProtocol::setFixedSize(int)", __LINE__);
    }
    // The old bytes are dropped, not carried over, and the position stays as it was.
    std::free(d->buffer);
    d->buffer = allocZeroed(size);
    d->fixedSize = size;
}

int CkuvAbstractPartProtocol::fixedSize() const { return d->fixedSize; }
int CkuvAbstractPartProtocol::position() const { return d->position; }

void CkuvAbstractPartProtocol::setPosition(int pos)
{
    // The end itself is refused here, though setPartValue() can leave the position there.
    if (pos < 0 || pos >= d->fixedSize) {
        char text[160];
        std::snprintf(text, sizeof text,
                      "CkuvAbstractPartProtocol::setPostion: %d error position  is negative or greater than fixedSize ",
                      pos);
        partFailure(text, "CkuvAbstractPartProtocol::setPosition(int)", __LINE__);
    }
    d->position = pos;
}

int CkuvAbstractPartProtocol::setPartValue(int pos, void *src, int len)
{
    // With a size of 12, position 10 takes at most 2 bytes; position 12 is refused even for length
    // 0.
    if (pos < 0 || pos >= d->fixedSize || len < 0 || pos + len > d->fixedSize || !src) {
        char text[160];
        std::snprintf(text, sizeof text,
                      "CkuvAbstractPartProtocol::setPartValue position: %d length: %d error position is error or data "
                      "overflow ",
                      pos, len);
        partFailure(text, "CkuvAbstractPartProtocol::setPartValue(int, void*, int)", __LINE__);
    }
    std::memcpy(d->buffer + pos, src, std::size_t(len));
    // Leaves the position behind the bytes written: 2 bytes at 4 give 6, where append() would
    // write next.
    d->position = pos + len;
    return len;
}

CkuvByteArray CkuvAbstractPartProtocol::partValue(int pos, int len) const
{
    if (pos < 0 || pos >= d->fixedSize || len < 0 || pos + len > d->fixedSize) {
        char text[160];
        std::snprintf(text, sizeof text,
                      "CkuvAbstractPartProtocol::partValue position: %d length: %d error position is error or data "
                      "overflow ",
                      pos, len);
        partFailure(text, "CkuvAbstractPartProtocol::partValue(int, int) const", __LINE__);
    }
    return CkuvByteArray(d->buffer + pos, len);
}

int CkuvAbstractPartProtocol::append(void *src, int len)
{
    // The limit counts from the position: at 6 in a part of 8, 2 bytes fit and 3 stop the process.
    if (!src || len < 0 || d->position + len > d->fixedSize)
        partFailure("CkuvAbstractPartProtocol::append data overflow", "CkuvAbstractPartProtocol::append(void*, int)",
                    __LINE__);
    std::memcpy(d->buffer + d->position, src, std::size_t(len));
    return len;
}

CkuvByteArray CkuvAbstractPartProtocol::buffer() const { return CkuvByteArray(d->buffer, d->fixedSize); }
const char *CkuvAbstractPartProtocol::constData() const { return d->buffer; }

// One byte is the smallest size a part accepts; a frame class gives the parts their real sizes
// later.
CkuvAbstractProtocolPrivate::CkuvAbstractProtocolPrivate()
    : sendHead(new CkuvAbstractPartProtocol(1)), sendTail(new CkuvAbstractPartProtocol(1)),
      receiveHead(new CkuvAbstractPartProtocol(1)), receiveTail(new CkuvAbstractPartProtocol(1))
{
}

CkuvAbstractProtocolPrivate::~CkuvAbstractProtocolPrivate()
{
    delete sendHead;
    delete sendTail;
    delete receiveHead;
    delete receiveTail;
}

CkuvAbstractProtocol::CkuvAbstractProtocol() : d_ptr(new CkuvAbstractProtocolPrivate) {}
// Takes ownership of dd, which must come from new because the destructor deletes it.
CkuvAbstractProtocol::CkuvAbstractProtocol(CkuvAbstractProtocolPrivate &dd) : d_ptr(&dd) {}
// The private class has a virtual destructor, so deleting through the base pointer also destroys a
// derived private object.
CkuvAbstractProtocol::~CkuvAbstractProtocol() { delete d_ptr; }

int CkuvAbstractProtocol::composeProtocol(CkuvByteArray &, const CkuvByteArray &, void *) { return 0; }
int CkuvAbstractProtocol::parseProtocol(const CkuvByteArray &) { return 0; }
int CkuvAbstractProtocol::writeToDataBase(const CkuvByteArray &) { return 0; }

} // namespace Zarvik
