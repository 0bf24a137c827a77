/*
 * Copies style records so that none claims fields it was never given, and fills the common fields
 * from a widget. Assigning from a first-version record runs down the chain of older versions, so
 * the oldest fields are copied first. Each newer version then adds its own through taken(), which
 * goes by the source's real version, and stamps its own number last.
 */
#include "window/styles/kuvstyleoption.h"

#include "window/widgets/core/kuvwidget.h"

namespace Zarvik {

// Keeping the source's type here would let a sliced copy of a button record pass the cast to
// CkuvStyleOptionButton, though its button fields are gone.
CkuvStyleOption::CkuvStyleOption(const CkuvStyleOption &other)
    : version(Version), type(OptionDefault), state(other.state), rect(other.rect), direction(other.direction),
      palette(other.palette), font(other.font)
{
}

CkuvStyleOption &CkuvStyleOption::operator=(const CkuvStyleOption &other)
{
    state = other.state;
    rect = other.rect;
    direction = other.direction;
    font = other.font;
    palette = other.palette;
    return *this;
}

void CkuvStyleOption::init(const CkuvWidget *widget)
{
    // Flags set earlier are lost, even the one a focus rectangle record sets in its constructor,
    // so extra flags must be added after this call. With a null widget nothing else changes.
    state = 0;
    if (!widget)
        return;
    if (widget->isEnabled())
        state |= StateEnabled;
    if (widget->hasFocus())
        state |= StateHasFocus;
    if (widget->window()->testAttribute(KUV::WA_KeyboardFocusChange))
        state |= StateKeyboardFocusChange;
    if (widget->isActiveWindow())
        state |= StateActive;
    // Widgets that draw mirrored set the direction themselves; the rectangle
    // keeps the widget's own right and bottom edges but starts at (1, 1).
    direction = KUV::LeftToRight;
    // A 100 by 30 widget gives the corners (1, 1) and (99, 29).
    rect = CkuvRect::fromCoords(1, 1, widget->width() - 1, widget->height() - 1);
    palette = widget->palette();
    font = widget->font();
}

namespace {

// A field added in version N of a record is taken from a source of the same
// type whose version is N or newer; an older source gives the default.
template <typename Newer, typename Field>
Field taken(const CkuvStyleOption &source, Field Newer::*field, Field fallback)
{
    // A version 3 item assigned to a version 4 one passes this cast for widget but not for index,
    // which then gets the fallback.
    const Newer *newer = kuvstyleoption_cast<const Newer *>(&source);
    return newer ? newer->*field : fallback;
}

} // namespace

CkuvStyleOptionFrameV2 &CkuvStyleOptionFrameV2::operator=(const CkuvStyleOptionFrame &other)
{
    CkuvStyleOptionFrame::operator=(other);
    features = taken(other, &CkuvStyleOptionFrameV2::features, 0);
    version = Version;
    return *this;
}

CkuvStyleOptionProgressBarV2 &CkuvStyleOptionProgressBarV2::operator=(const CkuvStyleOptionProgressBar &other)
{
    CkuvStyleOptionProgressBar::operator=(other);
    orientation = taken(other, &CkuvStyleOptionProgressBarV2::orientation, KUV::Horizontal);
    invertedAppearance = taken(other, &CkuvStyleOptionProgressBarV2::invertedAppearance, false);
    bottomToTop = taken(other, &CkuvStyleOptionProgressBarV2::bottomToTop, false);
    version = Version;
    return *this;
}

CkuvStyleOptionDockWidgetV2 &CkuvStyleOptionDockWidgetV2::operator=(const CkuvStyleOptionDockWidget &other)
{
    CkuvStyleOptionDockWidget::operator=(other);
    verticalTitleBar = taken(other, &CkuvStyleOptionDockWidgetV2::verticalTitleBar, false);
    version = Version;
    return *this;
}

CkuvStyleOptionViewItemV2 &CkuvStyleOptionViewItemV2::operator=(const CkuvStyleOptionViewItem &other)
{
    CkuvStyleOptionViewItem::operator=(other);
    features = taken(other, &CkuvStyleOptionViewItemV2::features, 0);
    version = Version;
    return *this;
}

CkuvStyleOptionViewItemV3 &CkuvStyleOptionViewItemV3::operator=(const CkuvStyleOptionViewItem &other)
{
    CkuvStyleOptionViewItemV2::operator=(other);
    // Field is deduced from both arguments, so a bare nullptr would not compile.
    widget = taken(other, &CkuvStyleOptionViewItemV3::widget, static_cast<const CkuvWidget *>(nullptr));
    // The base assignment has just stamped 2; without this line the cast to version 3 would refuse
    // the record.
    version = Version;
    return *this;
}

CkuvStyleOptionViewItemV4 &CkuvStyleOptionViewItemV4::operator=(const CkuvStyleOptionViewItem &other)
{
    CkuvStyleOptionViewItemV3::operator=(other);
    index = taken(other, &CkuvStyleOptionViewItemV4::index, CkuvModelIndex());
    checkState = taken(other, &CkuvStyleOptionViewItemV4::checkState, 0);
    viewItemPosition = taken(other, &CkuvStyleOptionViewItemV4::viewItemPosition, 0);
    version = Version;
    return *this;
}

} // namespace Zarvik
