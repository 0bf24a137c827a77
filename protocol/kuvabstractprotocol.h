/*
 * Declares a byte block that is written by offset and the protocol base that subclasses extend for
 * composing, parsing and storing frames. The base keeps its data behind d_ptr, so a subclass can
 * pass in a larger private object through the protected constructor without changing this
 * interface. Neither class can be copied, as both own memory through a raw pointer.
 */
#pragma once
// Fixed-size frame parts and the base of every frame type.

#include "kernel/text/kuvbytearray.h"
#include "kernel/kuvglobal.h"

namespace Zarvik {

struct CkuvAbstractPartProtocolData;

class KUV_EXPORT CkuvAbstractPartProtocol {
public:
    explicit CkuvAbstractPartProtocol(int size);
    virtual ~CkuvAbstractPartProtocol();
    KUV_DISABLE_COPY(CkuvAbstractPartProtocol)

    virtual int setPartValue(int pos, void *src, int len);
    // For callers holding read-only bytes; the part only reads from src.
    int setPartValue(int pos, const void *src, int len) { return setPartValue(pos, const_cast<void *>(src), len); }
    // A len of 0 is accepted, provided pos still lies inside the part.
    virtual CkuvByteArray partValue(int pos, int len) const;
    virtual int position() const;
    virtual void setPosition(int pos);
    // Writes at the current position without advancing it.
    virtual int append(void *src, int len);
    int append(const void *src, int len) { return append(const_cast<void *>(src), len); }
    virtual int fixedSize() const;
    virtual void setFixedSize(int size);

    CkuvByteArray buffer() const;
    // The pointer holds until setFixedSize() or the destructor frees the buffer.
    const char *constData() const;

private:
    CkuvAbstractPartProtocolData *d;
};

class CkuvAbstractProtocolPrivate;

class KUV_EXPORT CkuvAbstractProtocol {
public:
    CkuvAbstractProtocol();
    virtual ~CkuvAbstractProtocol();
    KUV_DISABLE_COPY(CkuvAbstractProtocol)

    virtual int composeProtocol(CkuvByteArray &out, const CkuvByteArray &in, void *extra);
    virtual int parseProtocol(const CkuvByteArray &frame);
    virtual int writeToDataBase(const CkuvByteArray &body);

    CkuvAbstractProtocolPrivate *d_func() { return d_ptr; }
    const CkuvAbstractProtocolPrivate *d_func() const { return d_ptr; }

protected:
    explicit CkuvAbstractProtocol(CkuvAbstractProtocolPrivate &dd);
    CkuvAbstractProtocolPrivate *d_ptr;
};

} // namespace Zarvik
