/*
 * Lets a pass override just the operations it cares about and inherit the rest of the walk. An
 * override replaces the default completely: to go on below that element it must call the base
 * version or visit the children itself, otherwise the walk ends there for that branch. Subclasses
 * may depend on the order of visits, so changing a default changes what they see.
 */
#pragma once
// The base of every pass over a form: one visiting operation per element
// kind, whose default visits the element's children in document order.

#include "kernel/kuvglobal.h"

namespace Zarvik {

// Declarations are enough because only pointers appear here; a pass that looks inside an element
// includes the form model's header itself.
class CkuvDomUI;
class CkuvDomLayoutDefault;
class CkuvDomLayoutFunction;
class CkuvDomTabStops;
class CkuvDomCustomWidgets;
class CkuvDomCustomWidget;
class CkuvDomLayout;
class CkuvDomLayoutItem;
class CkuvDomWidget;
class CkuvDomSpacer;
class CkuvDomColor;
class CkuvDomColorGroup;
class CkuvDomPalette;
class CkuvDomFont;
class CkuvDomPoint;
class CkuvDomRect;
class CkuvDomSizePolicy;
class CkuvDomSize;
class CkuvDomDate;
class CkuvDomTime;
class CkuvDomDateTime;
class CkuvDomProperty;
class CkuvDomImages;
class CkuvDomImage;
class CkuvDomIncludes;
class CkuvDomInclude;
class CkuvDomAction;
class CkuvDomActionGroup;
class CkuvDomActionRef;
class CkuvDomConnections;
class CkuvDomConnection;
class CkuvDomConnectionHints;
class CkuvDomConnectionHint;

class KUV_EXPORT CkuvTreeWalker {
public:
    CkuvTreeWalker() = default;
    // Virtual, so a pass may be deleted through a pointer to this base.
    virtual ~CkuvTreeWalker();

    // The entry point of a walk. The default dereferences the form at once, so it must not be
    // null.
    virtual void acceptUI(CkuvDomUI *ui);
    // No default operation calls this one or acceptLayoutFunction; a pass that wants them
    // overrides a caller, such as acceptLayout.
    virtual void acceptLayoutDefault(CkuvDomLayoutDefault *layoutDefault);
    virtual void acceptLayoutFunction(CkuvDomLayoutFunction *layoutFunction);
    virtual void acceptTabStops(CkuvDomTabStops *tabStops);
    virtual void acceptCustomWidgets(CkuvDomCustomWidgets *customWidgets);
    virtual void acceptCustomWidget(CkuvDomCustomWidget *customWidget);
    virtual void acceptLayout(CkuvDomLayout *layout);
    virtual void acceptLayoutItem(CkuvDomLayoutItem *layoutItem);
    virtual void acceptWidget(CkuvDomWidget *widget);
    virtual void acceptSpacer(CkuvDomSpacer *spacer);
    virtual void acceptColor(CkuvDomColor *color);
    // The default acceptPalette calls this three times without saying which group is meant, so a
    // pass that must tell them apart overrides acceptPalette too.
    virtual void acceptColorGroup(CkuvDomColorGroup *colorGroup);
    virtual void acceptPalette(CkuvDomPalette *palette);
    virtual void acceptFont(CkuvDomFont *font);
    virtual void acceptPoint(CkuvDomPoint *point);
    virtual void acceptRect(CkuvDomRect *rect);
    virtual void acceptSizePolicy(CkuvDomSizePolicy *sizePolicy);
    virtual void acceptSize(CkuvDomSize *size);
    virtual void acceptDate(CkuvDomDate *date);
    virtual void acceptTime(CkuvDomTime *time);
    virtual void acceptDateTime(CkuvDomDateTime *dateTime);
    virtual void acceptProperty(CkuvDomProperty *property);
    virtual void acceptImages(CkuvDomImages *images);
    virtual void acceptImage(CkuvDomImage *image);
    virtual void acceptIncludes(CkuvDomIncludes *includes);
    virtual void acceptInclude(CkuvDomInclude *include);
    virtual void acceptAction(CkuvDomAction *action);
    virtual void acceptActionGroup(CkuvDomActionGroup *actionGroup);
    virtual void acceptActionRef(CkuvDomActionRef *actionRef);
    virtual void acceptConnections(CkuvDomConnections *connections);
    virtual void acceptConnection(CkuvDomConnection *connection);
    virtual void acceptConnectionHints(CkuvDomConnectionHints *connectionHints);
    virtual void acceptConnectionHint(CkuvDomConnectionHint *connectionHint);
};

} // namespace Zarvik
