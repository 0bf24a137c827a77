#pragma once
// Threads: one writer at a time (the memory storage's item lock held, or the
// storage used bare on one thread) calls set(); any thread calls
// read() without a lock. The table only grows; tables it outgrew stay alive
// until it dies, so a reader never touches freed memory.
//
// Each id has a value slot guarded by a sequence count: the writer makes the
// count odd, stores, and makes it even again; a reader retries while the
// count is odd or changed under it. Only values a variant holds in place
// (numbers, up to a char, not shared) fit a slot; for any other value the
// slot says so and the reader takes the lock.

#include "kernel/variant/kuvvariant.h"

#include <atomic>
#include <memory>
#include <vector>

namespace Zarvik {

// Aligned to a cache line: no object a writer changes shares the line of
// the table pointer that every read loads.
class alignas(64) CkuvValueSlots {
public:
    enum ReadResult { Answered, NeedsLock };

    CkuvValueSlots();
    ~CkuvValueSlots();
    CkuvValueSlots(const CkuvValueSlots &) = delete;
    CkuvValueSlots &operator=(const CkuvValueSlots &) = delete;

    // The item id holds value; a null value pointer: there is no such item.
    void set(unsigned int id, const CkuvVariant *value);
    // Answered: *out is the id's value, or invalid when there is no such item.
    ReadResult read(unsigned int id, CkuvVariant *out) const;

private:
    struct alignas(32) Slot {
        std::atomic<unsigned int> id{0}; // 0: free; set once, never changed
        std::atomic<unsigned int> seq{0};
        std::atomic<kuint64> bits{0};
        std::atomic<unsigned int> state{0}; // see kuvvalueslots.cpp
    };
    struct Table {
        // size: a power of two
        explicit Table(size_t size) : mask(size - 1), slots(new Slot[size]) {}
        size_t mask;
        size_t used = 0;
        std::unique_ptr<Slot[]> slots;
    };

    static void store(Slot &slot, kuint64 bits, unsigned int state);
    Slot *find(const Table &table, unsigned int id) const;
    Slot &insert(Table &table, unsigned int id);
    void grow();

    std::atomic<Table *> m_table;
    // The current table last; the others only for readers still in them.
    std::vector<std::unique_ptr<Table>> m_tables;
};

} // namespace Zarvik
