// The item editor factories.

#include "window/views/kuvitemeditorfactory.h"

#include "window/widgets/display/kuvlabel.h"
#include "window/widgets/inputs/kuvcombobox.h"
#include "window/widgets/inputs/kuvlineedit.h"
#include "window/widgets/inputs/kuvspinbox.h"

#include <climits>

namespace Zarvik {

namespace {

// Null until setDefaultFactory() installs a factory, which is owned here from then on and deleted
// when replaced or at process exit. defaultFactory() looks here first, and other factories end up
// there for types they have no creator for.
CkuvItemEditorFactory *installed = nullptr;

// Deletes the installed default factory at process exit.
struct CkuvDefaultFactoryCleaner {
    ~CkuvDefaultFactoryCleaner()
    {
        delete installed;
        // Leaves no dangling pointer behind for code that still asks for the default later during
        // exit.
        installed = nullptr;
    }
};

} // namespace

// The creators still registered stay with whoever made them: a creator
// may serve several factories, or be a static object.
CkuvItemEditorFactory::~CkuvItemEditorFactory() {}

void CkuvItemEditorFactory::registerEditor(CkuvVariant::Type type, CkuvItemEditorCreatorBase *creator)
{
    CkuvItemEditorCreatorBase *old = m_creators.value(int(type), nullptr);
    // Registering the same creator again for its type must not delete it, or the table would keep
    // a dead pointer.
    if (old && old != creator)
        delete old;
    m_creators.insert(int(type), creator);
}

CkuvWidget *CkuvItemEditorFactory::createEditor(CkuvVariant::Type type, CkuvWidget *parent) const
{
    if (const CkuvItemEditorCreatorBase *creator = m_creators.value(int(type), nullptr))
        return creator->createWidget(parent);
    const CkuvItemEditorFactory *fallback = defaultFactory();
    // The default factory stops here with null; without the test it would call itself without end.
    // Another factory passes the type on, so it needs creators just for the types it treats
    // differently.
    return fallback == this ? nullptr : fallback->createEditor(type, parent);
}

CkuvByteArray CkuvItemEditorFactory::valuePropertyName(CkuvVariant::Type type) const
{
    if (const CkuvItemEditorCreatorBase *creator = m_creators.value(int(type), nullptr))
        return creator->valuePropertyName();
    const CkuvItemEditorFactory *fallback = defaultFactory();
    // Takes the same route as createEditor(), so the widget and its property name come from the
    // same factory.
    return fallback == this ? CkuvByteArray() : fallback->valuePropertyName(type);
}

const CkuvItemEditorFactory *CkuvItemEditorFactory::defaultFactory()
{
    if (installed)
        return installed;
    static const CkuvDefaultItemEditorFactory builtIn;
    return &builtIn;
}

void CkuvItemEditorFactory::setDefaultFactory(CkuvItemEditorFactory *factory)
{
    static CkuvDefaultFactoryCleaner cleaner;
    KUV_UNUSED(cleaner);
    // Without this test, installing the current factory again would delete it and keep the
    // pointer.
    if (installed == factory)
        return;
    // A null factory just removes the installed one, and defaultFactory() returns to the built-in
    // table.
    delete installed;
    installed = factory;
}

CkuvWidget *CkuvDefaultItemEditorFactory::createEditor(CkuvVariant::Type type, CkuvWidget *parent) const
{
    switch (type) {
    case CkuvVariant::Bool: {
        CkuvComboBox *box = new CkuvComboBox(parent);
        box->setFrame(false);
        // The order matters: False at position 0 and True at 1 make the position, read through the
        // currentItem property, match the bool.
        box->insertItem(0, CkuvIcon(), "False", CkuvVariant());
        box->insertItem(1, CkuvIcon(), "True", CkuvVariant());
        return box;
    }
    case CkuvVariant::Int:
    case CkuvVariant::UInt: {
        CkuvSpinBox *box = new CkuvSpinBox(parent);
        box->setFrame(false);
        // Int is opened down to INT_MIN; UInt keeps the minimum the box starts with.
        if (type == CkuvVariant::Int)
            box->setMinimum(INT_MIN);
        box->setMaximum(INT_MAX);
        return box;
    }
    case CkuvVariant::Double: {
        CkuvDoubleSpinBox *box = new CkuvDoubleSpinBox(parent);
        box->setFrame(false);
        return box;
    }
    case CkuvVariant::StringList: {
        CkuvComboBox *box = new CkuvComboBox(parent);
        box->setFrame(false);
        return box;
    }
    case CkuvVariant::Image: return new CkuvLabel(parent, 0);
    default: {
        CkuvLineEdit *edit = new CkuvLineEdit(parent);
        edit->setFrame(false);
        return edit;
    }
    }
}

// Has to stay in step with createEditor(): each name must be a property of the widget made there
// for that type.
CkuvByteArray CkuvDefaultItemEditorFactory::valuePropertyName(CkuvVariant::Type type) const
{
    switch (type) {
    case CkuvVariant::Bool: return CkuvByteArray("currentItem");
    case CkuvVariant::Int:
    case CkuvVariant::UInt:
    case CkuvVariant::Double: return CkuvByteArray("value");
    case CkuvVariant::StringList: return CkuvByteArray("contents");
    // Dates and times are edited as text in the line edit, which has no
    // property of their own; the delegate converts on the way in and out.
    default: return CkuvByteArray("text");
    }
}

} // namespace Zarvik
