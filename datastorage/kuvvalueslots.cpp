// Threads: see the header.

#include "datastorage/kuvvalueslots_p.h"

namespace Zarvik {

namespace {

// A slot's state: no item, a value the reader must take under the lock, or
// an in-place value's type word (its bits are the variant's payload).
const unsigned int kAbsent = 0;
const unsigned int kNeedsLock = 1;
const unsigned int kInPlace = 0x100;
const unsigned int kNull = 0x200;

// A writer inside a slot changes it for a few instructions; a reader that
// keeps meeting changes takes the lock instead of spinning on.
const int kReadTries = 64;

// Dictionary ids come in dense runs: neighbouring ids get neighbouring
// slots, so a writer or reader walking them stays in lines it just loaded.
// The high half is folded in for ids past the table's size.
size_t hashOf(unsigned int id, size_t mask)
{
    return size_t(id ^ (id >> 16)) & mask;
}

} // namespace

CkuvValueSlots::CkuvValueSlots()
{
    m_tables.emplace_back(new Table(64));
    m_table.store(m_tables.back().get(), std::memory_order_relaxed);
}

CkuvValueSlots::~CkuvValueSlots() = default;

void CkuvValueSlots::store(Slot &slot, kuint64 bits, unsigned int state)
{
    const unsigned int seq = slot.seq.load(std::memory_order_relaxed);
    if (slot.state.load(std::memory_order_relaxed) == state && slot.bits.load(std::memory_order_relaxed) == bits)
        return;
    // No fences: a reader whose acquire load meets a store below also sees
    // the odd count before it, and its count check after it.
    slot.seq.store(seq + 1, std::memory_order_relaxed);
    slot.bits.store(bits, std::memory_order_release);
    slot.state.store(state, std::memory_order_release);
    slot.seq.store(seq + 2, std::memory_order_release);
}

CkuvValueSlots::Slot *CkuvValueSlots::find(const Table &table, unsigned int id) const
{
    for (size_t i = hashOf(id, table.mask);; i = (i + 1) & table.mask) {
        const unsigned int at = table.slots[i].id.load(std::memory_order_acquire);
        if (at == id)
            return &table.slots[i];
        if (at == 0)
            return nullptr;
    }
}

CkuvValueSlots::Slot &CkuvValueSlots::insert(Table &table, unsigned int id)
{
    size_t i = hashOf(id, table.mask);
    while (table.slots[i].id.load(std::memory_order_relaxed) != 0)
        i = (i + 1) & table.mask;
    ++table.used;
    return table.slots[i];
}

void CkuvValueSlots::grow()
{
    const Table &old = *m_table.load(std::memory_order_relaxed);
    std::unique_ptr<Table> bigger(new Table((old.mask + 1) * 2));
    for (size_t i = 0; i <= old.mask; ++i) {
        const Slot &from = old.slots[i];
        const unsigned int id = from.id.load(std::memory_order_relaxed);
        if (id == 0)
            continue;
        Slot &to = insert(*bigger, id);
        to.bits.store(from.bits.load(std::memory_order_relaxed), std::memory_order_relaxed);
        to.state.store(from.state.load(std::memory_order_relaxed), std::memory_order_relaxed);
        to.id.store(id, std::memory_order_relaxed);
    }
    // Published whole: a reader that finds the new table finds its slots filled.
    m_table.store(bigger.get(), std::memory_order_release);
    m_tables.push_back(std::move(bigger));
}

void CkuvValueSlots::set(unsigned int id, const CkuvVariant *value)
{
    kuint64 bits = 0;
    unsigned int state = kAbsent;
    if (value) {
        const CkuvVariant::Private &p = value->data_ptr();
        if (!p.is_shared && p.type <= CkuvVariant::Char) {
            bits = p.data.ull;
            state = kInPlace | p.type | (p.is_null ? kNull : 0);
        } else {
            state = kNeedsLock;
        }
    }
    Table *table = m_table.load(std::memory_order_relaxed);
    if (Slot *slot = find(*table, id)) {
        store(*slot, bits, state);
        return;
    }
    // An id never seen has no item yet: nothing to say until it has one.
    if (state == kAbsent)
        return;
    // At most two thirds full, so that a miss ends soon.
    if ((table->used + 1) * 3 > (table->mask + 1) * 2) {
        grow();
        table = m_table.load(std::memory_order_relaxed);
    }
    Slot &slot = insert(*table, id);
    slot.bits.store(bits, std::memory_order_relaxed);
    slot.state.store(state, std::memory_order_relaxed);
    // The id last: a reader that finds it finds the value.
    slot.id.store(id, std::memory_order_release);
}

CkuvValueSlots::ReadResult CkuvValueSlots::read(unsigned int id, CkuvVariant *out) const
{
    // A value held in place owns nothing: its fields are simply overwritten.
    const CkuvVariant::Private &held = out->data_ptr();
    if (held.is_shared || held.type > CkuvVariant::Char)
        *out = CkuvVariant();
    out->data_ptr() = CkuvVariant::Private();
    if (id == 0)
        return Answered;
    const Slot *slot = find(*m_table.load(std::memory_order_acquire), id);
    if (!slot)
        return Answered;
    for (int tries = 0; tries < kReadTries; ++tries) {
        const unsigned int seq = slot->seq.load(std::memory_order_acquire);
        if (seq & 1)
            continue;
        const kuint64 bits = slot->bits.load(std::memory_order_acquire);
        const unsigned int state = slot->state.load(std::memory_order_acquire);
        if (slot->seq.load(std::memory_order_relaxed) != seq)
            continue;
        if (state == kAbsent)
            return Answered;
        if (state == kNeedsLock)
            return NeedsLock;
        CkuvVariant::Private &p = out->data_ptr();
        p.data.ull = bits;
        p.type = state & 0xff;
        p.is_null = (state & kNull) ? 1 : 0;
        p.is_shared = 0;
        return Answered;
    }
    return NeedsLock;
}

} // namespace Zarvik
