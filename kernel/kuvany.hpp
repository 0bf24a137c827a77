/*
 * Stores a value of any copyable type behind a small virtual interface, together with its type and
 * a caller-chosen id. Each holder owns its content: copying clones the value, moving hands over
 * the pointer and leaves the source empty. Typed access compares the recorded type with the
 * requested one before casting, so content and type must change together.
 */
#pragma once
// Type-erased holder of one copyable value. The message bus keeps slots in
// it (id = connection id); widgets keep small values in it.

#include "kernel/kuvglobal.h"

#include <cstdio>
#include <typeinfo>
#include <type_traits>
#include <utility>

namespace Zarvik {

class CkuvAny {
public:
    class Base {
    public:
        virtual ~Base() {}
        virtual Base *clone() const = 0;
        virtual void *data() = 0;
    };

    template <typename T>
    class Derived : public Base {
    public:
        template <typename U>
        explicit Derived(U &&v) : value(std::forward<U>(v)) {}
        Base *clone() const override { return new Derived(value); }
        void *data() override { return &value; }
        T value;
    };

    CkuvAny() noexcept : m_content(nullptr), m_type(&typeid(void)), m_id(-1) {}

    // The decayed type is stored, so a string literal is held as a const char pointer. Excluding
    // CkuvAny itself keeps a copy from a non-const holder on the copy constructor instead of
    // nesting one holder in another.
    template <typename T, typename D = typename std::decay<T>::type,
              typename = typename std::enable_if<!std::is_same<D, CkuvAny>::value>::type>
    CkuvAny(T &&value) : m_content(new Derived<D>(std::forward<T>(value))), m_type(&typeid(D)), m_id(-1)
    {
    }

    CkuvAny(const CkuvAny &o) : m_content(o.m_content ? o.m_content->clone() : nullptr), m_type(o.m_type), m_id(o.m_id) {}
    CkuvAny(CkuvAny &&o) noexcept : m_content(o.m_content), m_type(o.m_type), m_id(o.m_id)
    {
        o.m_content = nullptr;
        // An empty holder has type void, which makes a later anyCast throw instead of reaching
        // through the null content.
        o.m_type = &typeid(void);
    }
    ~CkuvAny() { delete m_content; }

    CkuvAny &operator=(const CkuvAny &o)
    {
        if (m_content == o.m_content)
            return *this;
        // Cloned before the old value is deleted: if the copy throws, this holder is unchanged.
        Base *c = o.m_content ? o.m_content->clone() : nullptr;
        delete m_content;
        m_content = c;
        m_type = o.m_type;
        m_id = o.m_id;
        return *this;
    }
    CkuvAny &operator=(CkuvAny &&o) noexcept
    {
        if (this != &o) {
            delete m_content;
            m_content = o.m_content;
            m_type = o.m_type;
            m_id = o.m_id;
            o.m_content = nullptr;
            o.m_type = &typeid(void);
        }
        return *this;
    }

    bool isEmpty() const { return !m_content; }
    const std::type_info &type() const { return *m_type; }
    long long id() const { return m_id; }
    void setId(long long id) { m_id = id; }
    // Address of the held value, null when empty.
    void *data() const { return m_content ? m_content->data() : nullptr; }

    // Throws std::bad_cast, after a "can not cast" line, when T is not the held type.
    template <typename T>
    T &anyCast() const
    {
        // This one test also covers the empty holder, whose type void matches no T that can be
        // asked for. The match must be exact: a held int is not readable as long, nor a derived
        // class as its base.
        if (*m_type != typeid(T)) {
            reportBadCast(typeid(T), *m_type);
            throw std::bad_cast();
        }
        return static_cast<Derived<T> *>(m_content)->value;
    }

    static void reportBadCast(const std::type_info &wanted, const std::type_info &held)
    {
        std::printf("can not cast %s to %s\n", bare(wanted.name()), bare(held.name()));
        // Flushed at once, so the line is out even if the exception that follows ends the process.
        std::fflush(stdout);
    }

private:
    static const char *bare(const char *name) { return *name == '*' ? name + 1 : name; }

    Base *m_content;
    const std::type_info *m_type;
    long long m_id;
};

} // namespace Zarvik
