#pragma once
// Guarded pointer: becomes null by itself when its object is destroyed.

#include "kernel/kuvglobal.h"

namespace Zarvik {

class CkuvObject;

class KUV_EXPORT CkuvMetaObject {
public:
    static void addGuard(CkuvObject **slot);
    static void removeGuard(CkuvObject **slot);
    static void changeGuard(CkuvObject **slot, CkuvObject *object);
    // Clears every guard of a dying object (its destructor calls this).
    static void clearGuards(CkuvObject *object);
};

template <typename T>
class CkuvPointer {
public:
    CkuvPointer() : o(nullptr) {}
    CkuvPointer(T *p) : o(toObject(p)) { CkuvMetaObject::addGuard(&o); }
    CkuvPointer(const CkuvPointer &p) : o(p.o) { CkuvMetaObject::addGuard(&o); }
    ~CkuvPointer() { CkuvMetaObject::removeGuard(&o); }

    CkuvPointer &operator=(const CkuvPointer &p)
    {
        if (this != &p)
            CkuvMetaObject::changeGuard(&o, p.o);
        return *this;
    }
    CkuvPointer &operator=(T *p)
    {
        CkuvMetaObject::changeGuard(&o, toObject(p));
        return *this;
    }

    bool isNull() const { return !o; }
    T *data() const { return static_cast<T *>(o); }
    T *operator->() const { return data(); }
    T &operator*() const { return *data(); }
    operator T *() const { return data(); }

private:
    static CkuvObject *toObject(T *p) { return p; }
    CkuvObject *o;
};

// Compared by the held pointer. A plain pointer has an overload of its own,
// const or not, on either side: through the conversion to T* alone the
// built-in comparison would compete and the call be ambiguous.
template <typename T>
inline bool operator==(const CkuvPointer<T> &a, const CkuvPointer<T> &b) { return a.data() == b.data(); }
template <typename T>
inline bool operator!=(const CkuvPointer<T> &a, const CkuvPointer<T> &b) { return a.data() != b.data(); }
template <typename T>
inline bool operator==(const CkuvPointer<T> &a, const T *b) { return a.data() == b; }
template <typename T>
inline bool operator!=(const CkuvPointer<T> &a, const T *b) { return a.data() != b; }
template <typename T>
inline bool operator==(const CkuvPointer<T> &a, T *b) { return a.data() == b; }
template <typename T>
inline bool operator!=(const CkuvPointer<T> &a, T *b) { return a.data() != b; }
template <typename T>
inline bool operator==(const T *a, const CkuvPointer<T> &b) { return a == b.data(); }
template <typename T>
inline bool operator!=(const T *a, const CkuvPointer<T> &b) { return a != b.data(); }
template <typename T>
inline bool operator==(T *a, const CkuvPointer<T> &b) { return a == b.data(); }
template <typename T>
inline bool operator!=(T *a, const CkuvPointer<T> &b) { return a != b.data(); }

} // namespace Zarvik
