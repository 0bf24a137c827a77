#pragma once
// Private part of the abstract item model: the pending changes and the
// registry of persistent-index records.

#include "kernel/kuvobject_p.h"
#include "window/views/kuvabstractitemmodel.h"

#include <vector>

namespace Zarvik {

class KUV_EXPORT CkuvAbstractItemModelPrivate : public CkuvObjectPrivate {
public:
    KUV_DECLARE_PUBLIC(CkuvAbstractItemModel)

    enum ChangeKind { InsertRows, RemoveRows, InsertColumns, RemoveColumns };
    struct Change {
        CkuvModelIndex parent;
        int first;
        int last;
        ChangeKind kind;
        // Records to shift and to invalidate at the end call. Records are
        // named by address: one destroyed meanwhile is dropped from here.
        std::vector<CkuvPersistentModelIndexData *> shift;
        std::vector<CkuvPersistentModelIndexData *> invalidate;
    };

    CkuvAbstractItemModelPrivate() = default;
    ~CkuvAbstractItemModelPrivate() override = default;

    static CkuvAbstractItemModel *staticEmptyModel();

    // Registry upkeep, called by the records.
    int lowerBound(const CkuvModelIndex &index) const;
    void addPersistentIndexData(CkuvPersistentModelIndexData *data, int position);
    void removePersistentIndexData(CkuvPersistentModelIndexData *data);
    void sortRegistry();
    void invalidatePersistentIndexes();

    void beginChange(ChangeKind kind, const CkuvModelIndex &parent, int first, int last);
    Change endChange(ChangeKind kind);
    // Whether a change of the kind would be seen by nobody: no persistent
    // index to move, no slot of its two signals and no receiver of the model
    // whose current sender the emissions would set. A caller that runs no
    // other code between the two may then leave out beginChange and endChange.
    bool changeUnseen(ChangeKind kind) const;

    std::vector<Change> changes;
    struct Persistent {
        // Every record of this model, in the index order.
        std::vector<CkuvPersistentModelIndexData *> indexes;
    } persistent;
    CkuvPersistentModelIndexData *lastUsed = nullptr;
};

} // namespace Zarvik
