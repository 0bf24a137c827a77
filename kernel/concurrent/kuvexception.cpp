/*
 * Keeps an exception as a heap copy that can be shared and thrown again later. ExceptionStore
 * clones what it is given into a reference-counted record, and throwPossibleException throws it
 * through the virtual raise, so handlers see the stored class.
 */
#include "kernel/concurrent/kuvexception.h"

namespace Zarvik {

Exception::~Exception() noexcept = default;

void Exception::raise() const
{
    // A throw uses the static type of its operand, so a subclass that doesn't override raise and
    // clone is cut down to its base class.
    Exception e = *this;
    throw e;
}

Exception *Exception::clone() const { return new Exception(*this); }

UnhandledException::~UnhandledException() noexcept = default;

void UnhandledException::raise() const
{
    UnhandledException e = *this;
    throw e;
}

Exception *UnhandledException::clone() const { return new UnhandledException(*this); }

// Takes ownership of the exception; even a null one gets a record, so base is never null.
ExceptionHolder::ExceptionHolder(Exception *exception) : base(new Base{exception, 1, false}) {}

ExceptionHolder::ExceptionHolder(const ExceptionHolder &other) : base(other.base) { ++base->refCount; }

ExceptionHolder &ExceptionHolder::operator=(const ExceptionHolder &other)
{
    if (base == other.base)
        return *this;
    ++other.base->refCount;
    release();
    base = other.base;
    return *this;
}

ExceptionHolder::~ExceptionHolder() { release(); }

void ExceptionHolder::release()
{
    if (--base->refCount == 0) {
        delete base->exception;
        delete base;
    }
}

Exception *ExceptionHolder::exception() const { return base->exception; }

void ExceptionStore::setException(const Exception &e)
{
    if (!hasException())
        exceptionHolder = ExceptionHolder(e.clone());
}

bool ExceptionStore::hasException() const { return exceptionHolder.exception() != nullptr; }

ExceptionHolder ExceptionStore::exception() { return exceptionHolder; }

void ExceptionStore::throwPossibleException()
{
    if (hasException()) {
        // Set before raise, which leaves by throwing; every holder of the record shares the flag.
        exceptionHolder.base->hasThrown = true;
        exceptionHolder.exception()->raise();
    }
}

bool ExceptionStore::hasThrown() const { return exceptionHolder.base->hasThrown; }

} // namespace Zarvik
