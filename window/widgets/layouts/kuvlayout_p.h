#pragma once
// Private part of CkuvLayout, shared with the layouts derived from it.

#include "kernel/kuvobject_p.h"
#include "window/widgets/layouts/kuvlayout.h"

#include <vector>

namespace Zarvik {

class CkuvBaseStyle;

// The item of an entry of a layout's list; null outside the list.
template <typename Entry>
CkuvLayoutItem *kuvEntryItem(const std::vector<Entry *> &entries, int index)
{
    return index >= 0 && index < int(entries.size()) ? entries[size_t(index)]->item : nullptr;
}

// Deletes every entry and its item. The list is emptied first: deleting a
// child layout reports its removal to the layout that holds the list.
template <typename Entry>
void kuvDeleteEntries(std::vector<Entry *> &entries)
{
    std::vector<Entry *> taken;
    taken.swap(entries);
    for (Entry *e : taken) {
        delete e->item;
        delete e;
    }
}

// Removes an entry and returns its item, which is not deleted.
template <typename Entry>
CkuvLayoutItem *kuvTakeEntry(std::vector<Entry *> &entries, int index)
{
    if (index < 0 || index >= int(entries.size()))
        return nullptr;
    Entry *e = entries[size_t(index)];
    entries.erase(entries.begin() + index);
    CkuvLayoutItem *item = e->item;
    delete e;
    return item;
}

class KUV_EXPORT CkuvLayoutPrivate : public CkuvObjectPrivate {
public:
    KUV_DECLARE_PUBLIC(CkuvLayout)

    CkuvLayoutPrivate();
    ~CkuvLayoutPrivate() override;

    // Side and top-plus-bottom contents margins of the widget; 0 unless top-level.
    void margins(int *side, int *top) const;
    // Height of the menu bar for a width; 0 without a visible one.
    int menuBarHeightForWidth(int w) const;
    void doResize(const CkuvSize &size);
    // Invalidates every item of the tree and marks each layout activated.
    static void activateRecursive(CkuvLayoutItem *item);
    // Takes the first item wrapping w out of the tree below item and deletes it.
    static bool removeWidgetRecursively(CkuvLayoutItem *item, const CkuvObject *w);
    void reparentChildWidgets(CkuvWidget *mw);
    // The style that gives default margins and spacing for a widget.
    static const CkuvBaseStyle *styleFor(const CkuvWidget *w);
    // The spacing the items are placed with; never negative.
    int effectiveSpacing() const;
    // A maximum without margins: margins added, capped, unbounded where aligned.
    CkuvSize maximumWithMargins(const CkuvSize &s) const;

    int spacing = -1;
    int margin = -1;
    bool topLevel = false;
    bool enabled = true;
    bool activated = true;
    CkuvLayout::SizeConstraint constraint = CkuvLayout::SetDefaultConstraint;
    CkuvRect rect;
    CkuvWidget *menubar = nullptr;
};

} // namespace Zarvik
