#pragma once
// How one paragraph is laid out: alignment, wrap mode, direction, flags and
// tab stops. A value; the explicit tab list is owned and copied with it.

#include "kernel/kuvflags.h"
#include "kernel/kuvglobal.h"
#include "kernel/kuvlist.h"
#include "kernel/text/kuvchar.h"
#include "window/widgets/layouts/kuvlayoutitem.h"

namespace Zarvik {

class KUV_EXPORT CkuvTextOption {
public:
    // 1: wrap at break opportunities (the plain default); 0 breaks like 1 but
    // counts whole lines into the minimum width; 2: never wrap on
    // its own (only at line separators); 3: may also break at any
    // character boundary; 4: the document's default, breaking like 1.
    // Based on int, so that every value of the four bits an option keeps is
    // a WrapMode.
    enum WrapMode : int { WrapWideMinimum = 0, WordWrap = 1, ManualWrap = 2, WrapAnywhere = 3, WrapAtWordBoundaryOrAnywhere = 4 };

    struct Tab {
        Tab() = default;
        Tab(double pos, int t = 0, CkuvChar delim = CkuvChar()) : position(pos), type(t), delimiter(delim) {}
        bool operator==(const Tab &o) const { return position == o.position && type == o.type && delimiter == o.delimiter; }
        bool operator!=(const Tab &o) const { return !(*this == o); }
        double position = 0.0;
        int type = 0;
        CkuvChar delimiter;
    };

    // Left aligned, wrap mode 1, the application's direction at this moment.
    CkuvTextOption();
    // The same with the low byte of alignment.
    CkuvTextOption(CkuvFlags<KUV::AlignmentFlag> alignment);
    CkuvTextOption(int alignment);
    CkuvTextOption(const CkuvTextOption &other);
    CkuvTextOption &operator=(const CkuvTextOption &other);
    ~CkuvTextOption();

    KUV::Alignment alignment() const { return KUV::Alignment(CkuvFlag(int(m_align))); }
    void setAlignment(int alignment) { m_align = unsigned(alignment) & 0xff; }
    int wrapMode() const { return int(m_wrapMode); }
    void setWrapMode(int mode) { m_wrapMode = unsigned(mode) & 0xf; }
    bool useDesignMetrics() const { return m_design != 0; }
    void setUseDesignMetrics(bool on) { m_design = on ? 1 : 0; }
    // 0 left to right, 1 right to left.
    int textDirection() const { return int(m_direction); }
    void setTextDirection(int direction) { m_direction = direction ? 1 : 0; }
    int flags() const { return int(m_flags); }
    void setFlags(int flags) { m_flags = unsigned(flags) & 0x7ffff; }
    double tabStop() const { return m_tabStop; }
    void setTabStop(double distance) { m_tabStop = distance; }

    void setTabs(const CkuvList<Tab> &tabs);
    CkuvList<Tab> tabs() const;
    // One tab of type 0 per position.
    void setTabArray(const CkuvList<double> &positions);
    CkuvList<double> tabArray() const;

private:
    unsigned m_align : 8;
    unsigned m_wrapMode : 4;
    unsigned m_design : 1;
    unsigned m_direction : 1;
    unsigned m_flags : 19;
    double m_tabStop = -1.0;
    CkuvList<Tab> *m_tabs = nullptr;
};

} // namespace Zarvik
