// The delegate interface's defaults and text eliding.

#include "window/views/kuvabstractitemdelegate.h"

#include "kernel/kuvobject_p.h"
#include "painting/kuvpainter.h"

#include <vector>

namespace Zarvik {

CkuvAbstractItemDelegate::CkuvAbstractItemDelegate(CkuvObject *parent)
    : CkuvAbstractItemDelegate(new CkuvObjectPrivate, parent)
{}

CkuvAbstractItemDelegate::CkuvAbstractItemDelegate(CkuvObjectPrivate *dd, CkuvObject *parent) : CkuvObject(dd, parent)
{
    storeherits("CkuvAbstractItemDelegate");
    m_className = "CkuvAbstractItemDelegate";
}

CkuvAbstractItemDelegate::~CkuvAbstractItemDelegate() = default;

// The default yields no editor widget, so the empty setEditorData(), setModelData() and
// updateEditorGeometry() below have nothing to work on until a subclass overrides them along with
// this one.
CkuvWidget *CkuvAbstractItemDelegate::createEditor(CkuvWidget *, const CkuvStyleOptionViewItem &,
                                                   const CkuvModelIndex &) const
{
    return nullptr;
}

void CkuvAbstractItemDelegate::setEditorData(CkuvWidget *, const CkuvModelIndex &) const {}

void CkuvAbstractItemDelegate::setModelData(CkuvWidget *, CkuvAbstractItemModel *, const CkuvModelIndex &) const {}

void CkuvAbstractItemDelegate::updateEditorGeometry(CkuvWidget *, const CkuvStyleOptionViewItem &,
                                                    const CkuvModelIndex &) const
{}

bool CkuvAbstractItemDelegate::editorEvent(CkuvEvent *, CkuvAbstractItemModel *, const CkuvStyleOptionViewItem &,
                                           const CkuvModelIndex &)
{
    return false;
}

// Byte offsets where the UTF-8 characters of text begin, and the end.
// Eliding cuts between whole characters, so the result stays valid UTF-8.
static std::vector<size_t> characterStarts(const std::string &text)
{
    std::vector<size_t> starts;
    // A byte of the form 10xxxxxx continues a character and any other byte begins one: the bytes
    // 61 c3 a9 62 give the starts 0, 1 and 3.
    for (size_t i = 0; i < text.size(); ++i)
        if ((static_cast<unsigned char>(text[i]) & 0xc0) != 0x80)
            starts.push_back(i);
    // With the end included, n characters give n + 1 offsets, so head(n) and tail(0) need no
    // special case. Empty text gives the single offset 0.
    starts.push_back(text.size());
    return starts;
}

std::string CkuvAbstractItemDelegate::elidedText(const CkuvFont &font, int width, int mode, const std::string &text)
{
    static const std::string ellipsis = "...";
    if (CkuvPainter::textWidth(font, text) < width)
        return text;
    const std::vector<size_t> at = characterStarts(text);
    const int n = int(at.size()) - 1;
    const int e = CkuvPainter::textWidth(font, ellipsis);
    auto head = [&](int k) { return text.substr(0, at[size_t(k)]); };
    auto tail = [&](int k) { return text.substr(at[size_t(n - k)]); };
    if (mode == KUV::ElideMiddle) {
        // Both ends keep k characters. For n = 10, k starts at 4, so the two middle characters go
        // first. With fewer than two characters k is negative and only the dots remain.
        int k = n / 2 - 1;
        if (k < 0)
            return ellipsis;
        std::string left, right;
        for (;;) {
            left = head(k);
            right = tail(k);
            if (k - 1 < 0)
                break;
            --k;
            if (!(width < CkuvPainter::textWidth(font, left) + e + CkuvPainter::textWidth(font, right)))
                break;
        }
        // The loop also stops at k = 0, where the last pair was not measured yet.
        if (width < CkuvPainter::textWidth(font, left) + e + CkuvPainter::textWidth(font, right))
            return ellipsis;
        return left + ellipsis + right;
    }
    const bool fromEnd = mode == KUV::ElideLeft;
    int kept = 0;
    while (kept < n) {
        const std::string next = fromEnd ? tail(kept + 1) : head(kept + 1);
        // With characters 7 wide, dots 9 wide and width 30, two characters give 23 and are kept; a
        // third gives 30 and stops the loop.
        if (CkuvPainter::textWidth(font, next) + e >= width)
            break;
        ++kept;
    }
    return fromEnd ? ellipsis + tail(kept) : head(kept) + ellipsis;
}

} // namespace Zarvik
