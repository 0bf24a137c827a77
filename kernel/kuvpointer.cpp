/*
 * Keeps one process-wide table from an object to the addresses of the pointers that guard it. A
 * CkuvPointer enters its own slot when built on an object and takes it out when destroyed, while
 * clearGuards() nulls the slots of a dying object. Changes to the table happen under the write
 * lock.
 */
#include "kernel/kuvpointer.h"

#include "kernel/thread/kuvwritereadlock.h"

#include <unordered_map>

namespace Zarvik {

namespace {
struct GuardRegistry {
    CkuvWriteReadLock lock;
    // object -> guarded slots; the newest guard of an object comes first
    // when the entries of a key are walked.
    std::unordered_multimap<CkuvObject *, CkuvObject **> hash;
};

GuardRegistry &guards()
{
    static GuardRegistry *g = new GuardRegistry; // guards may die during exit
    return *g;
}

void insertGuard(GuardRegistry &g, CkuvObject **slot) { g.hash.emplace(*slot, slot); }

// Several slots may share a key, so just the entry with this slot goes. *slot must still hold the
// object it was entered under.
void eraseGuard(GuardRegistry &g, CkuvObject **slot)
{
    auto range = g.hash.equal_range(*slot);
    for (auto it = range.first; it != range.second; ++it) {
        if (it->second == slot) {
            g.hash.erase(it);
            return;
        }
    }
}
} // namespace

void CkuvMetaObject::addGuard(CkuvObject **slot)
{
    if (!*slot)
        return;
    GuardRegistry &g = guards();
    CkuvWriteLocker l(&g.lock);
    insertGuard(g, slot);
}

void CkuvMetaObject::removeGuard(CkuvObject **slot)
{
    if (!*slot)
        return;
    GuardRegistry &g = guards();
    CkuvWriteLocker l(&g.lock);
    eraseGuard(g, slot);
}

void CkuvMetaObject::changeGuard(CkuvObject **slot, CkuvObject *object)
{
    GuardRegistry &g = guards();
    CkuvWriteLocker l(&g.lock);
    // Must run before the slot is overwritten: the old object is the key of its entry.
    if (*slot)
        eraseGuard(g, slot);
    *slot = object;
    if (object)
        insertGuard(g, slot);
}

void CkuvMetaObject::clearGuards(CkuvObject *object)
{
    GuardRegistry &g = guards();
    CkuvWriteLocker l(&g.lock);
    auto range = g.hash.equal_range(object);
    for (auto it = range.first; it != range.second; ++it)
        *it->second = nullptr;
    g.hash.erase(range.first, range.second);
}

} // namespace Zarvik
