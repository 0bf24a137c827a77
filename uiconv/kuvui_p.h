// Helpers shared by the generated form-model classes in kuvui.cpp.
#ifndef KUVUI_P_H
#define KUVUI_P_H

#include "kernel/kuvlist.h"
#include "kernel/text/kuvstring.h"
#include "kernel/text/kuvstringlist.h"
#include "kernel/xml/kuvdom.h"

namespace Zarvik {
namespace KuvUi {

// Decimal integer, 0 when the text is not one within 32 bits.
inline int toInt(const CkuvString &text)
{
    bool ok = false;
    const int v = text.toInt(&ok, 10);
    return ok ? v : 0;
}

inline double toDouble(const CkuvString &text)
{
    bool ok = false;
    const double v = text.toDouble(&ok);
    return ok ? v : 0.0;
}

inline float toFloat(const CkuvString &text)
{
    bool ok = false;
    const float v = text.toFloat(&ok);
    return ok ? v : 0.0f;
}

// Six significant digits in the 'g' form, or as many more as it takes to
// read back the same value: a form read and written again keeps its numbers.
CkuvString doubleText(double value);
CkuvString floatText(float value);

inline CkuvString boolText(bool value) { return CkuvString(value ? "true" : "false"); }

inline CkuvString tagOf(const CkuvString &tagName, const char *defaultTag)
{
    return tagName.isEmpty() ? CkuvString(defaultTag) : tagName.toLower();
}

// The element's own character data: its text-node children joined in order.
CkuvString ownText(const CkuvDomElement &element);

void appendValue(CkuvDomDocument &document, CkuvDomElement &parent, const char *tag, const CkuvString &value);

inline void appendOwnText(CkuvDomDocument &document, CkuvDomElement &element, const CkuvString &text)
{
    if (!text.isEmpty())
        element.appendChild(document.createTextNode(text));
}

inline void appendStrings(CkuvDomDocument &document, CkuvDomElement &parent, const char *tag,
                          const CkuvStringList &strings)
{
    for (const CkuvString &s : strings)
        appendValue(document, parent, tag, s);
}

template <class T> T *readNew(const CkuvDomElement &element)
{
    T *object = new T;
    object->read(element);
    return object;
}

template <class T> void deleteAll(CkuvList<T *> &list)
{
    for (T *object : list)
        delete object;
    list.clear();
}

template <class T> void appendOne(CkuvDomDocument &document, CkuvDomElement &parent, const T *object, const char *tag)
{
    if (object)
        parent.appendChild(object->write(document, CkuvString(tag)));
}

template <class T>
void appendAll(CkuvDomDocument &document, CkuvDomElement &parent, const CkuvList<T *> &list, const char *tag)
{
    for (const T *object : list)
        appendOne(document, parent, object, tag);
}

} // namespace KuvUi
} // namespace Zarvik

#endif
