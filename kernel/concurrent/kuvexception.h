#pragma once
// Exceptions that carry a failure from a worker thread to the thread that
// collects the results. Nothing here locks: holders sharing one record are
// used by one thread at a time, or under their owner's lock.

#include "kernel/kuvglobal.h"

#include <exception>

namespace Zarvik {

class KUV_EXPORT Exception : public std::exception {
public:
    ~Exception() noexcept override;
    // Throws a copy of this exception, of its own class.
    virtual void raise() const;
    virtual Exception *clone() const;
};

class KUV_EXPORT UnhandledException : public Exception {
public:
    ~UnhandledException() noexcept override;
    void raise() const override;
    Exception *clone() const override;
};

class KUV_EXPORT ExceptionHolder {
public:
    explicit ExceptionHolder(Exception *exception = nullptr);
    ExceptionHolder(const ExceptionHolder &other);
    ExceptionHolder &operator=(const ExceptionHolder &other);
    ~ExceptionHolder();
    Exception *exception() const;

private:
    friend class ExceptionStore;
    struct Base {
        Exception *exception;
        int refCount;
        bool hasThrown;
    };
    void release();
    Base *base;
};

class KUV_EXPORT ExceptionStore {
public:
    // Keeps the first exception only.
    void setException(const Exception &e);
    bool hasException() const;
    ExceptionHolder exception();
    void throwPossibleException();
    bool hasThrown() const;

private:
    ExceptionHolder exceptionHolder;
};

} // namespace Zarvik
