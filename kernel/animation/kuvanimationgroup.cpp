/*
 * Keeps a group's ordered child list, the group field of its children and the object tree in
 * agreement, whichever side a change starts from. Calls on the group edit the list and then
 * reparent the child; reparenting or deleting a child arrives as an event and edits the list. Both
 * ways of removal meet in takeAt(), which ends with the animationRemoved() hook, and insertion
 * ends with animationInsertedAt().
 */
#include "kernel/animation/kuvanimationgroup.h"
#include "kernel/animation/kuvanimationgroup_p.h"

namespace Zarvik {

CkuvAnimationGroupPrivate::~CkuvAnimationGroupPrivate() = default;

void CkuvAnimationGroupPrivate::animationRemoved(int, CkuvAbstractAnimation *)
{
    KUV_M(CkuvAnimationGroup);
    // The entry is already out of the list here, so removing the last child finds it empty, and
    // the group is stopped at time 0.
    if (animations.isEmpty()) {
        currentTime = 0;
        m->stop();
    }
}

CkuvAnimationGroup::CkuvAnimationGroup(CkuvObject *parent) : CkuvAnimationGroup(new CkuvAnimationGroupPrivate, parent) {}

CkuvAnimationGroup::CkuvAnimationGroup(CkuvAnimationGroupPrivate *dd, CkuvObject *parent)
    : CkuvAbstractAnimation(dd, parent)
{
    m_className = "CkuvAnimationGroup";
    storeherits("CkuvAnimationGroup");
}

CkuvAnimationGroup::~CkuvAnimationGroup() = default;

CkuvAbstractAnimation *CkuvAnimationGroup::animationAt(int index) const
{
    const CkuvAnimationGroupPrivate *d = d_func();
    if (index < 0 || index >= d->animations.size()) {
        kuvDebug("CkuvAnimationGroup::animationAt: index is out of bounds ");
        return nullptr;
    }
    return d->animations.at(index);
}

int CkuvAnimationGroup::animationCount() const { return d_func()->animations.size(); }

int CkuvAnimationGroup::indexOfAnimation(CkuvAbstractAnimation *animation) const
{
    return d_func()->animations.indexOf(animation);
}

void CkuvAnimationGroup::addAnimation(CkuvAbstractAnimation *animation) { insertAnimation(animationCount(), animation); }

void CkuvAnimationGroup::insertAnimation(int index, CkuvAbstractAnimation *animation)
{
    KUV_D(CkuvAnimationGroup);
    // An index equal to the size is valid and appends, which addAnimation() relies on.
    if (index < 0 || index > d->animations.size()) {
        kuvDebug("CkuvAnimationGroup::insertAnimation: index is out of bounds ");
        return;
    }
    if (CkuvAnimationGroup *oldGroup = animation->group())
        oldGroup->removeAnimation(animation);
    // The old group may be this one, and then the removal has shortened the list. With three
    // children, insertAnimation(3, first) passes the check above, the list drops to two, and index
    // becomes 2, which appends.
    if (index > d->animations.size())
        index = d->animations.size();
    d->animations.insert(index, animation);
    CkuvAbstractAnimationPrivate::get(animation)->group = this;
    // The child-added event this sends is ignored: the group is already set.
    animation->setParent(this);
    d->animationInsertedAt(index);
}

void CkuvAnimationGroup::removeAnimation(CkuvAbstractAnimation *animation)
{
    KUV_D(CkuvAnimationGroup);
    if (!animation) {
        kuvDebug("CkuvAnimationGroup::remove: cannot remove null animation ");
        return;
    }
    const int index = d->animations.indexOf(animation);
    if (index == -1) {
        kuvDebug("CkuvAnimationGroup::remove: animation is not part of this group ");
        return;
    }
    takeAnimation(index);
}

CkuvAbstractAnimation *CkuvAnimationGroup::takeAnimation(int index)
{
    KUV_D(CkuvAnimationGroup);
    if (index < 0 || index >= d->animations.size()) {
        kuvDebug("CkuvAnimationGroup::takeAnimation: no animation at index %d \n", index);
        return nullptr;
    }
    CkuvAbstractAnimation *animation = d->animations.at(index);
    d->takeAt(index, animation);
    return animation;
}

// Works on the object part only: a child being destroyed is no longer an
// animation, but its private part and object part are still alive.
void CkuvAnimationGroupPrivate::takeAt(int index, CkuvObject *object)
{
    CkuvAbstractAnimation *animation = animations.at(index);
    // The group field and the list entry go before setParent(nullptr), so a child-removed event
    // sent by that call finds no match and cannot take the child out twice.
    static_cast<CkuvAbstractAnimationPrivate *>(object->d_func())->group = nullptr;
    animations.removeAt(index);
    object->setParent(nullptr);
    // Runs last, so an override sees the list without the entry. The pointer may belong to a child
    // being destroyed, so use it as an address only.
    animationRemoved(index, animation);
}

void CkuvAnimationGroup::clear()
{
    KUV_D(CkuvAnimationGroup);
    // Each deletion takes its animation out through the child-removed event.
    const CkuvList<CkuvAbstractAnimation *> all = d->animations;
    // Walks the copy, because the member list shrinks while the children are deleted.
    for (CkuvAbstractAnimation *a : all)
        delete a;
    d->animations.clear();
}

bool CkuvAnimationGroup::event(CkuvEvent *e)
{
    KUV_D(CkuvAnimationGroup);
    if (e->type() == CkuvEvent::ChildAdded) {
        CkuvObject *child = static_cast<CkuvChildEvent *>(e)->child();
        if (child->inherits("CkuvAbstractAnimation")) {
            CkuvAbstractAnimation *a = static_cast<CkuvAbstractAnimation *>(child);
            // True when a child was given this parent directly, without insertAnimation(); the
            // test also keeps insertAnimation() from being entered again by its own setParent().
            if (a->group() != this)
                addAnimation(a);
        }
    } else if (e->type() == CkuvEvent::ChildRemoved) {
        // The child may be half destroyed: compare addresses only (the
        // object part starts every animation) and take it out as an object.
        CkuvObject *child = static_cast<CkuvChildEvent *>(e)->child();
        for (int i = 0; i < d->animations.size(); ++i) {
            if (static_cast<const void *>(d->animations.at(i)) == static_cast<const void *>(child)) {
                d->takeAt(i, child);
                // takeAt() has shifted the list, and an animation stands in it once, since
                // insertAnimation() first removes it from its old group.
                break;
            }
        }
    }
    return CkuvAbstractAnimation::event(e);
}

} // namespace Zarvik
