/*
 * Counts the owners of a heap record and gives a writer its own copy first. Pointers add to ref
 * when they take a record, and the one whose deref() reports that the count has run out deletes
 * it. Non-const access goes through detach(), const access reads the shared record as it is.
 */
#pragma once
// Private records shared between copies of a value and copied on write.

#include "kernel/kuvglobal.h"

namespace Zarvik {

// Base of a shared private record. A copy starts uncounted: it belongs to no
// pointer yet.
class CkuvSharedData {
public:
    mutable CkuvRefCount ref;

    CkuvSharedData() : ref(0) {}
    CkuvSharedData(const CkuvSharedData &) : ref(0) {}

private:
    // The count belongs to the pointers at this record, so assignment must not overwrite it.
    CkuvSharedData &operator=(const CkuvSharedData &) = delete;
};

template <class T>
class CkuvSharedDataPointer {
public:
    typedef T Type;
    typedef T *pointer;

    CkuvSharedDataPointer() : d(nullptr) {}
    explicit CkuvSharedDataPointer(T *data) : d(data)
    {
        if (d)
            d->ref.ref();
    }
    CkuvSharedDataPointer(const CkuvSharedDataPointer &o) : d(o.d)
    {
        if (d)
            d->ref.ref();
    }
    // The count passes along with the record, so ref stays untouched.
    CkuvSharedDataPointer(CkuvSharedDataPointer &&o) noexcept : d(o.d) { o.d = nullptr; }
    ~CkuvSharedDataPointer()
    {
        if (d && !d->ref.deref())
            delete d;
    }

    CkuvSharedDataPointer &operator=(const CkuvSharedDataPointer &o)
    {
        if (o.d != d)
            assign(o.d);
        return *this;
    }
    CkuvSharedDataPointer &operator=(T *o)
    {
        if (o != d)
            assign(o);
        return *this;
    }
    CkuvSharedDataPointer &operator=(CkuvSharedDataPointer &&o) noexcept
    {
        // Swaps, so the old record is released when o goes.
        T *t = d;
        d = o.d;
        o.d = t;
        return *this;
    }

    void detach()
    {
        // Null has nothing to copy, and a sole owner may write in place.
        if (d && d->ref != 1)
            detach_helper();
    }

    T &operator*() { detach(); return *d; }
    const T &operator*() const { return *d; }
    T *operator->() { detach(); return d; }
    const T *operator->() const { return d; }
    operator T *() { detach(); return d; }
    operator const T *() const { return d; }
    // Detaches even if the caller just reads; constData() avoids the copy.
    T *data() { detach(); return d; }
    const T *data() const { return d; }
    const T *constData() const { return d; }

    bool operator==(const CkuvSharedDataPointer &o) const { return d == o.d; }
    bool operator!=(const CkuvSharedDataPointer &o) const { return d != o.d; }
    bool operator!() const { return !d; }

    void swap(CkuvSharedDataPointer &o) noexcept
    {
        T *t = d;
        d = o.d;
        o.d = t;
    }

protected:
    T *clone() { return new T(*d); }

private:
    void assign(T *o)
    {
        // Counted before the old record is released, which might hold the last other reference to
        // o.
        if (o)
            o->ref.ref();
        T *old = d;
        d = o;
        if (old && !old->ref.deref())
            delete old;
    }
    void detach_helper()
    {
        T *x = clone();
        x->ref.ref();
        // Another owner may have let go since the test in detach(), so the old record can still
        // end here.
        if (!d->ref.deref())
            delete d;
        d = x;
    }

    T *d;
};

} // namespace Zarvik
