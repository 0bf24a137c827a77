/*
 * Stores the values of one legend entry by role and turns them back into a title, an icon and a
 * mode. Texts and images are wrapped under type ids registered at run time, and the readers
 * compare a variant's type with those ids before casting its data. A missing or unusable value
 * gives an empty default, so callers need not test for a role first.
 */
#include "plot/items/kuvplotlegenddata.h"

#include "kernel/variant/kuvtypeinfo.h"

namespace Zarvik {

CkuvPlotLegendData::CkuvPlotLegendData() {}
CkuvPlotLegendData::~CkuvPlotLegendData() {}

CkuvVariant CkuvPlotLegendData::value(int role) const
{
    return m_map.contains(role) ? m_map.value(role) : CkuvVariant();
}

int CkuvPlotLegendData::textTypeId()
{
    // The function-local static registers the type once, on the first call, and later calls return
    // the same id.
    static const int id = CkuvTypeInfo::registerType("CkuvPlotText", kuvTypeInfoDeleteHelper<CkuvPlotText>,
                                                     kuvTypeInfoConstructHelper<CkuvPlotText>);
    return id;
}

int CkuvPlotLegendData::imageTypeId()
{
    static const int id = CkuvTypeInfo::registerType("CkuvImage", kuvTypeInfoDeleteHelper<CkuvImage>,
                                                     kuvTypeInfoConstructHelper<CkuvImage>);
    return id;
}

CkuvVariant CkuvPlotLegendData::fromText(const CkuvPlotText &text)
{
    return CkuvVariant(textTypeId(), &text);
}

CkuvVariant CkuvPlotLegendData::fromImage(const CkuvImage &image)
{
    return CkuvVariant(imageTypeId(), &image);
}

CkuvPlotText CkuvPlotLegendData::title() const
{
    if (!m_map.contains(TitleRole))
        return CkuvPlotText();
    const CkuvVariant v = m_map.value(TitleRole);
    // The exact type is tried first because only it keeps the text's own format and flags; strings
    // and convertible values become automatic-format texts. The cast is valid only after this id
    // check.
    if (v.userType() == textTypeId())
        return *static_cast<const CkuvPlotText *>(v.constData());
    if (v.userType() == int(CkuvVariant::String))
        return CkuvPlotText(v.toString(), CkuvPlotText::AutoText);
    if (v.userType() == int(CkuvVariant::StdString))
        {
        const std::string s = v.toStdString();
        return CkuvPlotText(CkuvString::fromAscii(s.data(), int(s.size())), CkuvPlotText::AutoText);
    }
    if (v.canConvert(CkuvVariant::String))
        return CkuvPlotText(v.toString(), CkuvPlotText::AutoText);
    return CkuvPlotText();
}

CkuvImage CkuvPlotLegendData::icon() const
{
    if (!m_map.contains(IconRole))
        return CkuvImage();
    const CkuvVariant v = m_map.value(IconRole);
    if (v.userType() == imageTypeId())
        return *static_cast<const CkuvImage *>(v.constData());
    return CkuvImage();
}

int CkuvPlotLegendData::mode() const
{
    if (!m_map.contains(ModeRole))
        return 0;
    bool ok = false;
    const int m = m_map.value(ModeRole).toInt(&ok);
    // A value that does not convert counts as ReadOnly (0). A number that does convert is returned
    // without a range check.
    return ok ? m : 0;
}

} // namespace Zarvik
