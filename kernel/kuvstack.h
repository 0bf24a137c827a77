#pragma once
// A vector used as a stack: the top is the last element.

#include "kernel/kuvvector.h"

namespace Zarvik {

template <typename T>
class CkuvStack : public CkuvVector<T> {
public:
    CkuvStack() {}

    void push(const T &t) { CkuvVector<T>::append(t); }
    T pop()
    {
        KUV_ASSERT(!this->isEmpty());
        this->detach();
        T t = this->data()[this->size() - 1];
        this->resize(this->size() - 1);
        return t;
    }
    T &top()
    {
        KUV_ASSERT(!this->isEmpty());
        return this->last();
    }
    const T &top() const
    {
        KUV_ASSERT(!this->isEmpty());
        return this->last();
    }
};

} // namespace Zarvik
