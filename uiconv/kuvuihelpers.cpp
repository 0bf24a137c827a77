#include "uiconv/kuvui_p.h"

namespace Zarvik {
namespace KuvUi {

CkuvString doubleText(double value)
{
    for (int precision = 6; precision < 17; ++precision) {
        const CkuvString text = CkuvString::number(value, 'g', precision);
        bool ok = false;
        if (text.toDouble(&ok) == value && ok)
            return text;
    }
    return CkuvString::number(value, 'g', 17);
}

CkuvString floatText(float value)
{
    // Nine digits always identify a float, but the reader refuses text above
    // the largest float, so near that limit only the double's own digits do.
    for (int precision = 6; precision < 17; ++precision) {
        const CkuvString text = CkuvString::number(double(value), 'g', precision);
        bool ok = false;
        if (text.toFloat(&ok) == value && ok)
            return text;
    }
    return CkuvString::number(double(value), 'g', 17);
}

CkuvString ownText(const CkuvDomElement &element)
{
    CkuvString text;
    for (CkuvDomNode n = element.firstChild(); !n.isNull(); n = n.nextSibling()) {
        if (n.isText())
            text += n.nodeValue();
    }
    return text;
}

void appendValue(CkuvDomDocument &document, CkuvDomElement &parent, const char *tag, const CkuvString &value)
{
    CkuvDomElement child = document.createElement(CkuvString(tag));
    child.appendChild(document.createTextNode(value));
    parent.appendChild(child);
}

} // namespace KuvUi
} // namespace Zarvik
