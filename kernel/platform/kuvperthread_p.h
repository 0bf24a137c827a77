#pragma once
// One object of type T per thread, made on the thread's first use and
// destroyed when the thread ends. Windows builds keep it under a thread key:
// there the toolchain's emulated thread_local storage is freed before the
// thread_local objects in it are destroyed, so their destructors would
// write to freed memory.

#if defined(_WIN32)
#include <pthread.h>
#endif

namespace Zarvik {

template <typename T>
T &kuvPerThread()
{
#if defined(_WIN32)
    static pthread_key_t key = [] {
        pthread_key_t k;
        pthread_key_create(&k, [](void *p) { delete static_cast<T *>(p); });
        return k;
    }();
    T *p = static_cast<T *>(pthread_getspecific(key));
    if (!p) {
        p = new T;
        pthread_setspecific(key, p);
    }
    return *p;
#else
    thread_local T object;
    return object;
#endif
}

} // namespace Zarvik
