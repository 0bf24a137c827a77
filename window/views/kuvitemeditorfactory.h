#pragma once
// Which widget edits a value of a given variant type, and which property of
// that widget holds the value. The item delegate asks its own factory or the
// process-wide default one. GUI thread only; the default factory is a
// process-wide value, unguarded.

#include "kernel/kuvhash.h"
#include "kernel/text/kuvbytearray.h"
#include "kernel/variant/kuvvariant.h"

namespace Zarvik {

class CkuvWidget;

class KUV_EXPORT CkuvItemEditorCreatorBase {
public:
    virtual ~CkuvItemEditorCreatorBase() = default;
    virtual CkuvWidget *createWidget(CkuvWidget *parent) const = 0;
    virtual CkuvByteArray valuePropertyName() const = 0;
};

// A creator of editors of class T (constructed with the parent) whose value
// is the named property.
template <class T>
class CkuvItemEditorCreator : public CkuvItemEditorCreatorBase {
public:
    explicit CkuvItemEditorCreator(const CkuvByteArray &valuePropertyName) : m_property(valuePropertyName) {}
    CkuvWidget *createWidget(CkuvWidget *parent) const override { return new T(parent); }
    CkuvByteArray valuePropertyName() const override { return m_property; }

private:
    CkuvByteArray m_property;
};

class KUV_EXPORT CkuvItemEditorFactory {
public:
    CkuvItemEditorFactory() = default;
    // Leaves the creators registered with it to their owner.
    virtual ~CkuvItemEditorFactory();
    CkuvItemEditorFactory(const CkuvItemEditorFactory &) = delete;
    CkuvItemEditorFactory &operator=(const CkuvItemEditorFactory &) = delete;

    virtual CkuvWidget *createEditor(CkuvVariant::Type type, CkuvWidget *parent) const;
    virtual CkuvByteArray valuePropertyName(CkuvVariant::Type type) const;

    // Deletes a creator registered before for the type; the new one stays
    // its caller's to delete once the factory is gone.
    void registerEditor(CkuvVariant::Type type, CkuvItemEditorCreatorBase *creator);

    static const CkuvItemEditorFactory *defaultFactory();
    // Deletes the factory installed before; the system owns the new one.
    static void setDefaultFactory(CkuvItemEditorFactory *factory);

private:
    CkuvHash<int, CkuvItemEditorCreatorBase *> m_creators;
};

// The built-in table: combo box for bool and string lists, spin boxes for
// numbers, a label for images, a line edit for everything else.
class KUV_EXPORT CkuvDefaultItemEditorFactory : public CkuvItemEditorFactory {
public:
    CkuvWidget *createEditor(CkuvVariant::Type type, CkuvWidget *parent) const override;
    CkuvByteArray valuePropertyName(CkuvVariant::Type type) const override;
};

} // namespace Zarvik
