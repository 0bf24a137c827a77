#pragma once
#include "kernel/kuvmap.h"
#include "kernel/tools/kuvimage.h"
#include "kernel/variant/kuvvariant.h"
#include "plot/scales/kuvplottext.h"

namespace Zarvik {

// One legend entry: its values by role. Title and icon travel as variants of the user types
// registered under "CkuvPlotText" and "CkuvImage".
class KUV_EXPORT CkuvPlotLegendData {
public:
    enum Mode { ReadOnly = 0, Clickable = 1, Checkable = 2 };
    enum Role { ModeRole = 0, TitleRole = 1, IconRole = 2, UserRole = 32 };

    CkuvPlotLegendData();
    ~CkuvPlotLegendData();

    void setValues(const CkuvMap<int, CkuvVariant> &values) { m_map = values; }
    const CkuvMap<int, CkuvVariant> &values() const { return m_map; }
    bool hasRole(int role) const { return m_map.contains(role); }
    void setValue(int role, const CkuvVariant &value) { m_map[role] = value; }
    CkuvVariant value(int role) const;
    bool isValid() const { return !m_map.isEmpty(); }

    CkuvPlotText title() const;
    CkuvImage icon() const;
    int mode() const;

    // The process-wide ids of the two user types, registered on first use.
    static int textTypeId();
    static int imageTypeId();
    static CkuvVariant fromText(const CkuvPlotText &text);
    static CkuvVariant fromImage(const CkuvImage &image);

private:
    CkuvMap<int, CkuvVariant> m_map;
};

} // namespace Zarvik

