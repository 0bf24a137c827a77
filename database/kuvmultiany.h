#pragma once
// One cell of a result row: a value of one of a fixed list of alternatives,
// named by its std::type_index. Header-level; every user compiles what it needs.

#include "kernel/kuvglobal.h"

#include <cstddef>
#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <type_traits>
#include <typeindex>
#include <typeinfo>
#include <utility>

namespace Zarvik {

// Handle on a shared byte block; copies share the block, the last release frees it.
class blob {
public:
    blob() noexcept = default;
    blob(const char *bytes, int size)
    {
        m_block = new Block;
        if (size > 0) {
            m_block->data = new char[size];
            std::memcpy(m_block->data, bytes, size_t(size));
            m_block->size = size;
        }
    }
    blob(const blob &other) noexcept : m_block(other.m_block)
    {
        if (m_block)
            m_block->ref.ref();
    }
    blob &operator=(const blob &other) noexcept
    {
        if (other.m_block)
            other.m_block->ref.ref();
        release();
        m_block = other.m_block;
        return *this;
    }
    ~blob() { release(); }

    const char *data() const noexcept { return m_block ? m_block->data : nullptr; }
    int size() const noexcept { return m_block ? m_block->size : 0; }
    // Number of handles sharing the block; 0 for a handle without one.
    int refCount() const noexcept { return m_block ? m_block->ref.load() : 0; }

private:
    struct Block {
        char *data = nullptr;
        kint32 size = 0;
        CkuvRefCount ref{1};
    };

    void release() noexcept
    {
        if (m_block && !m_block->ref.deref()) {
            delete[] m_block->data;
            m_block->data = nullptr;
            m_block->size = 0;
            delete m_block;
        }
        m_block = nullptr;
    }

    Block *m_block = nullptr;
};

namespace kuvdetail {
template <typename T, typename... List>
struct CkuvIsOneOf : std::disjunction<std::is_same<T, List>...> {};

// Run-time type name without the leading '*' some ABIs put in front.
inline const char *kuvTypeName(const std::type_index &type)
{
    const char *name = type.name();
    return *name == '*' ? name + 1 : name;
}
} // namespace kuvdetail

// Copies and destroys a value by its held type; types outside the list
// (void for an empty cell) are left alone. Only the alternatives that own
// something are looked up by name; the others are copied bitwise.
template <typename... Types>
struct CkuvAnyHelper {
    static constexpr size_t kSize = std::max({sizeof(Types)...});

    static void copy(std::type_index type, const void *source, void *target)
    {
        if (!target)
            return;
        const bool owning = ((!std::is_trivially_copyable<Types>::value && type == std::type_index(typeid(Types))
                                  ? (new (target) Types(*static_cast<const Types *>(source)), true)
                                  : false) ||
                             ...);
        if (!owning && type != std::type_index(typeid(void))) // only alternatives are ever held
            std::memcpy(target, source, kSize);
    }

    static void Destroy(std::type_index type, void *data)
    {
        (void)((!std::is_trivially_destructible<Types>::value && type == std::type_index(typeid(Types))
                    ? (static_cast<Types *>(data)->~Types(), true)
                    : false) ||
               ...);
    }
};

template <typename... Types>
class CkuvMultiAnyOf {
    using Helper = CkuvAnyHelper<Types...>;

    template <typename T>
    using Alternative = std::enable_if_t<kuvdetail::CkuvIsOneOf<std::decay_t<T>, Types...>::value>;

public:
    CkuvMultiAnyOf() noexcept : m_type(typeid(void)) {}

    template <typename T, typename = Alternative<T>>
    CkuvMultiAnyOf(T &&value) : m_type(typeid(void))
    {
        store(std::forward<T>(value));
    }

    CkuvMultiAnyOf(const CkuvMultiAnyOf &other) : m_type(other.m_type)
    {
        Helper::copy(m_type, &other.m_data, &m_data);
    }

    CkuvMultiAnyOf &operator=(const CkuvMultiAnyOf &other)
    {
        if (this != &other) {
            Helper::Destroy(m_type, &m_data);
            m_type = typeid(void);
            Helper::copy(other.m_type, &other.m_data, &m_data);
            m_type = other.m_type;
        }
        return *this;
    }

    template <typename T, typename = Alternative<T>>
    CkuvMultiAnyOf &operator=(T &&value)
    {
        store(std::forward<T>(value));
        return *this;
    }

    ~CkuvMultiAnyOf() { Helper::Destroy(m_type, &m_data); }

    std::type_index type() const noexcept { return m_type; }

    template <typename T>
    bool is() const noexcept
    {
        return m_type == std::type_index(typeid(T));
    }

    // The stored value; another held type prints both type names and throws std::bad_cast.
    template <typename T>
    T &get()
    {
        check<T>();
        return *reinterpret_cast<T *>(&m_data);
    }
    template <typename T>
    const T &get() const
    {
        check<T>();
        return *reinterpret_cast<const T *>(&m_data);
    }

private:
    template <typename T>
    void check() const
    {
        if (!is<T>()) {
            kuvDebug("%s is not defined. current type is %s", kuvdetail::kuvTypeName(typeid(T)),
                     kuvdetail::kuvTypeName(m_type));
            throw std::bad_cast();
        }
    }

    template <typename T>
    void store(T &&value)
    {
        using V = std::decay_t<T>;
        V copy(std::forward<T>(value)); // value may live inside this cell
        Helper::Destroy(m_type, &m_data);
        m_type = typeid(void);
        new (&m_data) V(std::move(copy));
        m_type = typeid(V);
    }

    std::aligned_union_t<0, Types...> m_data;
    std::type_index m_type;
};

// The one instance the system uses, alternatives in this order.
typedef CkuvMultiAnyOf<int, unsigned int, double, long long, char *, const char *, blob, std::string,
                       std::nullptr_t>
    CkuvMultiAny;

} // namespace Zarvik
