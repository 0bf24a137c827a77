/*
 * Manages the optional heap-held tab list behind a paragraph's layout option; the other settings
 * are plain fields copied one by one. A null list reads the same as an empty one.
 */
#include "window/text/kuvtextoption.h"

#include "window/kuvapplication.h"

namespace Zarvik {

// The tab distance and the tab list keep the initial values given in the class, -1.0 and null.
CkuvTextOption::CkuvTextOption()
    : m_align(1), m_wrapMode(WordWrap), m_design(0), m_direction(CkuvApplication::layoutDirection() ? 1 : 0),
      m_flags(0)
{
}

CkuvTextOption::CkuvTextOption(CkuvFlags<KUV::AlignmentFlag> alignment) : CkuvTextOption(int(alignment)) {}

CkuvTextOption::CkuvTextOption(int alignment) : CkuvTextOption()
{
    setAlignment(alignment);
}

CkuvTextOption::CkuvTextOption(const CkuvTextOption &o)
    : m_align(o.m_align), m_wrapMode(o.m_wrapMode), m_design(o.m_design), m_direction(o.m_direction),
      m_flags(o.m_flags), m_tabStop(o.m_tabStop), m_tabs(o.m_tabs ? new CkuvList<Tab>(*o.m_tabs) : nullptr)
{
}

CkuvTextOption &CkuvTextOption::operator=(const CkuvTextOption &o)
{
    // Without this test, self-assignment would free the list and then copy from the freed memory.
    if (this == &o)
        return *this;
    delete m_tabs;
    m_tabs = o.m_tabs ? new CkuvList<Tab>(*o.m_tabs) : nullptr;
    m_align = o.m_align;
    m_wrapMode = o.m_wrapMode;
    m_design = o.m_design;
    m_direction = o.m_direction;
    m_flags = o.m_flags;
    m_tabStop = o.m_tabStop;
    return *this;
}

CkuvTextOption::~CkuvTextOption() { delete m_tabs; }

void CkuvTextOption::setTabs(const CkuvList<Tab> &tabs)
{
    if (!m_tabs)
        m_tabs = new CkuvList<Tab>;
    *m_tabs = tabs;
}

CkuvList<CkuvTextOption::Tab> CkuvTextOption::tabs() const { return m_tabs ? *m_tabs : CkuvList<Tab>(); }

void CkuvTextOption::setTabArray(const CkuvList<double> &positions)
{
    CkuvList<Tab> tabs;
    for (int i = 0; i < positions.size(); ++i)
        tabs.append(Tab(positions.at(i)));
    setTabs(tabs);
}

CkuvList<double> CkuvTextOption::tabArray() const
{
    // Only positions come back: a list set with types or delimiters loses them if it goes through
    // here and then setTabArray.
    CkuvList<double> out;
    if (m_tabs)
        for (int i = 0; i < m_tabs->size(); ++i)
            out.append(m_tabs->at(i).position);
    return out;
}

} // namespace Zarvik
