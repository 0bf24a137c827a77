/*
 * Lets a style get from a base pointer back to the concrete record behind it, without virtual
 * functions. The constructors stamp a record with its type and version, the copy macros carry that
 * stamp along, and kuvstyleoption_cast compares it with the constants of the wanted record before
 * it converts the pointer. Filling therefore has an order: construct the concrete record, call
 * init() for the common fields, set the record's own fields and any extra state flags, then pass
 * it on as a base pointer. Controls with sub-controls share one more base, and hint results are a
 * separate family with the same two numbers.
 */
#pragma once
// Style options: plain value records that a widget fills before it asks the
// style to draw, measure or hit-test, so that the style never reads the
// widget. Every record carries a type number and a layout version; a newer
// version of a record extends the older one and may stand in for it.

#include "kernel/kuvglobal.h"
#include "kernel/tools/kuvbrush.h"
#include "kernel/tools/kuvfont.h"
#include "kernel/tools/kuvpoint.h"
#include "kernel/tools/kuvrect.h"
#include "kernel/tools/kuvregion.h"
#include "kernel/tools/kuvrgba.h"
#include "kernel/tools/kuvsize.h"
#include "window/kuvicon.h"
#include "window/kuvmodelindex.h"
#include "window/styles/kuvpalette.h"
#include "window/widgets/layouts/kuvlayoutitem.h"

#include <string>
#include <type_traits>

namespace KUV {
enum LayoutDirection { LeftToRight = 0, RightToLeft = 1 };
enum TextElideMode { ElideLeft = 0, ElideRight = 1, ElideMiddle = 2, ElideNone = 3 };
enum ArrowType { NoArrow = 0, UpArrow = 1, DownArrow = 2, LeftArrow = 3, RightArrow = 4 };
enum ToolButtonStyle {
    ToolButtonIconOnly = 0,
    ToolButtonTextOnly = 1,
    ToolButtonTextBesideIcon = 2,
    ToolButtonTextUnderIcon = 3
};
} // namespace KUV

namespace Zarvik {

// Only pointers to the widget appear here, so this declaration is enough and the header need not
// include the widget's.
class CkuvWidget;

// The common part of the records. With no virtual functions, the type and version fields are the
// only runtime evidence of which derived record a pointer to this class leads to, so they must
// match the object that was really constructed.
class KUV_EXPORT CkuvStyleOption {
public:
    // The position of a number matters, not just its being unique: the cast to
    // CkuvStyleOptionComplex accepts whatever lies above OptionComplex. A new simple record needs
    // a free number below it, a new complex one a number above it.
    enum OptionType {
        OptionDefault = 0,
        OptionFocusRect = 1,
        OptionButton = 2,
        OptionTab = 3,
        OptionMenuItem = 4,
        OptionFrame = 5,
        OptionProgressBar = 6,
        OptionToolBox = 7,
        OptionHeader = 8,
        OptionDockWidget = 10,
        OptionViewItem = 12,
        OptionTabWidgetFrame = 13,
        OptionTabBarBase = 14,
        OptionRubberBand = 15,
        // Complex records carry numbers above this one.
        OptionComplex = 0xf0000,
        OptionSlider = 0xf0001,
        OptionSpinBox = 0xf0002,
        OptionToolButton = 0xf0003,
        OptionComboBox = 0xf0004,
        OptionTitleBar = 0xf0006,
        OptionGroupBox = 0xf0007
    };
    // Single bits, combined with | in the state field. An enabled widget with the focus in the
    // active window has 0x1 | 0x100 | 0x10000 = 0x10101.
    enum StateFlag {
        StateEnabled = 0x1,
        StateRaised = 0x2,
        StateSunken = 0x4,
        StateOff = 0x8,
        StateNoChange = 0x10,
        StateOn = 0x20,
        StateDownArrow = 0x40,
        StateHorizontal = 0x80,
        StateHasFocus = 0x100,
        StateAutoRaise = 0x1000,
        StateMouseOver = 0x2000,
        StateUpArrow = 0x4000,
        StateSelected = 0x8000,
        StateActive = 0x10000,
        StateOpen = 0x40000,
        StateChildren = 0x80000,
        StateItem = 0x100000,
        StateSibling = 0x200000,
        StateKeyboardFocusChange = 0x800000
    };
    // The compile-time stamp of the class, as opposed to the version and type fields of an object.
    // Each derived record hides both with its own enum; one that left it out would silently use
    // the numbers of its base in the constructors and the cast.
    enum { Type = OptionDefault, Version = 1 };

    // Neither number has an initialiser because the constructors set both; afterwards only the
    // assignments of the newer records write version again.
    int version;
    int type;
    int state = 0;
    CkuvRect rect;
    KUV::LayoutDirection direction = KUV::LeftToRight;
    CkuvPalette palette;
    CkuvFont font;

    CkuvStyleOption(int version = Version, int type = OptionDefault) : version(version), type(type) {}
    // A copy is only ever a base record: version 1, type 0.
    CkuvStyleOption(const CkuvStyleOption &other);
    // Takes the common fields; the target keeps its own version and type.
    CkuvStyleOption &operator=(const CkuvStyleOption &other);
    // State, direction, rectangle, palette and font of the widget.
    void init(const CkuvWidget *widget);
};

// Derived records keep their own type and take the source's version when
// copied; the base assignment leaves both alone. The constructor taking a
// version is for the newer records only, so that no record claims a version
// whose fields it does not have.
#define KUV_STYLE_OPTION_COPY(Class)                                    \
    Class(const Class &other) : Class(other.version) { *this = other; } \
    Class &operator=(const Class &) = default;

// The members a first-version record needs. The copy constructor is spelled out because a
// defaulted one would run the base's copy constructor, which resets type to OptionDefault, and the
// copy would then fail the cast to its own class. Here the version constructor stamps the object
// first and the assignment fills in the fields. The closing public: restores the access a struct
// has by default, so members may follow the macro.
#define KUV_STYLE_OPTION_RECORD(Class, Base)                         \
    Class() : Class(Version) {}                                      \
    KUV_STYLE_OPTION_COPY(Class)                                     \
protected:                                                           \
    explicit Class(int version) : Base(version, Type) {}             \
public:

// A newer version of Older; it converts from the first version, Root,
// taking each field the source's own version has.
#define KUV_STYLE_OPTION_NEWER(Class, Older, Root)                   \
    Class() : Class(Version) {}                                      \
    KUV_STYLE_OPTION_COPY(Class)                                     \
    Class(const Root &other) : Class(Version) { *this = other; }     \
    Class &operator=(const Root &other);                             \
protected:                                                           \
    explicit Class(int version) : Older(version) {}                  \
public:

// The option as record T (a pointer to a record), or null when the option is
// not of T's type or is an older version than T.
template <typename T>
T kuvstyleoption_cast(const CkuvStyleOption *option)
{
    typedef typename std::remove_pointer<T>::type Target;
    typedef typename std::remove_cv<Target>::type Record;
    static_assert(std::is_pointer<T>::value && std::is_const<Target>::value, "cast to a pointer to a const record");
    // Newer versions pass because they derive from the older ones: a view item of version 4 can be
    // read as version 2, while a frame of version 1 is refused as CkuvStyleOptionFrameV2.
    if (!option || option->version < int(Record::Version))
        return nullptr;
    // Any option is a CkuvStyleOption, so the cast to the base skips the type test; comparing with
    // OptionDefault would refuse every derived record.
    if constexpr (!std::is_same<Record, CkuvStyleOption>::value) {
        // The complex base stands for a range, not for one number. A slider (0xf0001) passes, a
        // button (2) does not, and neither does the bare number 0xf0000.
        if (int(Record::Type) == CkuvStyleOption::OptionComplex) {
            if (option->type <= CkuvStyleOption::OptionComplex)
                return nullptr;
        } else if (option->type != int(Record::Type)) {
            return nullptr;
        }
    }
    // Nothing is checked at run time here; the conversion is valid only because the type and
    // version tests above vouch for the object's real class.
    return static_cast<T>(option);
}

// The same cast for an option the caller may change. The tests are left to the const overload, and
// const_cast only gives back the write access the argument already had.
template <typename T>
T kuvstyleoption_cast(CkuvStyleOption *option)
{
    typedef typename std::add_const<typename std::remove_pointer<T>::type>::type Target;
    // The static_cast to a const pointer picks the other overload; without it this function would
    // call itself without end.
    return const_cast<T>(kuvstyleoption_cast<Target *>(static_cast<const CkuvStyleOption *>(option)));
}

// Written without KUV_STYLE_OPTION_RECORD because its version constructor has to set a state flag
// as well.
struct KUV_EXPORT CkuvStyleOptionFocusRect : public CkuvStyleOption {
    enum { Type = OptionFocusRect, Version = 1 };
    CkuvRgba backgroundColor;

    CkuvStyleOptionFocusRect() : CkuvStyleOptionFocusRect(Version) {}
    KUV_STYLE_OPTION_COPY(CkuvStyleOptionFocusRect)
protected:
    explicit CkuvStyleOptionFocusRect(int version) : CkuvStyleOption(version, Type)
    {
        // Holds only until state is next written: init() clears it, and in a copy the assignment
        // that follows replaces it with the source's state.
        state |= StateKeyboardFocusChange;
    }
};

struct KUV_EXPORT CkuvStyleOptionFrame : public CkuvStyleOption {
    enum { Type = OptionFrame, Version = 1 };
    int lineWidth = 0;
    int midLineWidth = 0;

    KUV_STYLE_OPTION_RECORD(CkuvStyleOptionFrame, CkuvStyleOption)
};

struct KUV_EXPORT CkuvStyleOptionFrameV2 : public CkuvStyleOptionFrame {
    // Shares the type number of CkuvStyleOptionFrame, so a style that knows only the first version
    // still accepts this record and just does not see features.
    enum { Type = OptionFrame, Version = 2 };
    int features = 0;

    KUV_STYLE_OPTION_NEWER(CkuvStyleOptionFrameV2, CkuvStyleOptionFrame, CkuvStyleOptionFrame)
};

struct KUV_EXPORT CkuvStyleOptionButton : public CkuvStyleOption {
    enum { Type = OptionButton, Version = 1 };
    // 0x1 flat, 0x2 has a menu, 0x8 auto-default.
    int features = 0;
    std::string text;
    CkuvIcon icon;
    // Starts negative, so a size that was never filled in differs from a real one of 0 by 0.
    CkuvSize iconSize{-1, -1};

    KUV_STYLE_OPTION_RECORD(CkuvStyleOptionButton, CkuvStyleOption)
};

struct KUV_EXPORT CkuvStyleOptionTab : public CkuvStyleOption {
    enum { Type = OptionTab, Version = 1 };
    int shape = 0;
    std::string text;
    CkuvIcon icon;
    int row = 0;
    int position = 0;
    int selectedPosition = 0;
    int cornerWidgets = 0;

    KUV_STYLE_OPTION_RECORD(CkuvStyleOptionTab, CkuvStyleOption)
};

struct KUV_EXPORT CkuvStyleOptionMenuItem : public CkuvStyleOption {
    enum { Type = OptionMenuItem, Version = 1 };
    // 2 is a separator.
    int menuItemType = 0;
    int checkType = 0;
    bool checked = false;
    // Starts true, unlike checked, so a menu without checkable items has to clear it.
    bool menuHasCheckableItems = true;
    CkuvRect menuRect;
    std::string text;
    CkuvIcon icon;
    int maxIconWidth = 0;
    int tabWidth = 0;
    // Hides the font of CkuvStyleOption. init() fills the base field only, so whoever fills the
    // record must set this one too, and a style reading through a base pointer sees the other.
    CkuvFont font;

    KUV_STYLE_OPTION_RECORD(CkuvStyleOptionMenuItem, CkuvStyleOption)
};

struct KUV_EXPORT CkuvStyleOptionProgressBar : public CkuvStyleOption {
    enum { Type = OptionProgressBar, Version = 1 };
    // The range is empty until filled, so a share computed as (progress - minimum) / (maximum -
    // minimum) needs a case for equal bounds. With 0, 200 and 50 it gives a quarter.
    int minimum = 0;
    int maximum = 0;
    int progress = 0;
    std::string text;
    int textAlignment = 0;
    bool textVisible = false;

    KUV_STYLE_OPTION_RECORD(CkuvStyleOptionProgressBar, CkuvStyleOption)
};

struct KUV_EXPORT CkuvStyleOptionProgressBarV2 : public CkuvStyleOptionProgressBar {
    enum { Type = OptionProgressBar, Version = 2 };
    // The defaults of these three fields equal the fallbacks in the assignment from the first
    // version. Keep them the same, or a converted record would differ from a newly constructed
    // one.
    KUV::Orientation orientation = KUV::Horizontal;
    bool invertedAppearance = false;
    bool bottomToTop = false;

    KUV_STYLE_OPTION_NEWER(CkuvStyleOptionProgressBarV2, CkuvStyleOptionProgressBar, CkuvStyleOptionProgressBar)
};

struct KUV_EXPORT CkuvStyleOptionToolBox : public CkuvStyleOption {
    enum { Type = OptionToolBox, Version = 1 };
    std::string text;
    CkuvIcon icon;

    KUV_STYLE_OPTION_RECORD(CkuvStyleOptionToolBox, CkuvStyleOption)
};

struct KUV_EXPORT CkuvStyleOptionHeader : public CkuvStyleOption {
    enum { Type = OptionHeader, Version = 1 };
    int section = 0;
    std::string text;
    int textAlignment = 0;
    CkuvIcon icon;
    int iconAlignment = 0;
    int position = 0;
    int selectedPosition = 0;
    int sortIndicator = 0;
    int orientation = 1;
    // Separate from the base font that init() fills; it has to be set as well.
    CkuvFont font;

    KUV_STYLE_OPTION_RECORD(CkuvStyleOptionHeader, CkuvStyleOption)
};

struct KUV_EXPORT CkuvStyleOptionDockWidget : public CkuvStyleOption {
    enum { Type = OptionDockWidget, Version = 1 };
    std::string title;
    bool closable = false;
    bool movable = false;
    bool floatable = false;

    KUV_STYLE_OPTION_RECORD(CkuvStyleOptionDockWidget, CkuvStyleOption)
};

struct KUV_EXPORT CkuvStyleOptionDockWidgetV2 : public CkuvStyleOptionDockWidget {
    enum { Type = OptionDockWidget, Version = 2 };
    bool verticalTitleBar = false;

    KUV_STYLE_OPTION_NEWER(CkuvStyleOptionDockWidgetV2, CkuvStyleOptionDockWidget, CkuvStyleOptionDockWidget)
};

struct KUV_EXPORT CkuvStyleOptionViewItem : public CkuvStyleOption {
    enum { Type = OptionViewItem, Version = 1 };
    int displayAlignment = 0;
    int decorationAlignment = 0;
    // Not the enum's zero value: a view item that leaves this alone asks for ElideMiddle, not
    // ElideLeft.
    KUV::TextElideMode textElideMode = KUV::ElideMiddle;
    int decorationPosition = 0;
    CkuvSize decorationSize{-1, -1};
    // Hides the base font too, so init() does not reach it. The assignments of the newer versions
    // copy both fonts.
    CkuvFont font;
    bool showDecorationSelected = false;

    KUV_STYLE_OPTION_RECORD(CkuvStyleOptionViewItem, CkuvStyleOption)
};

struct KUV_EXPORT CkuvStyleOptionViewItemV2 : public CkuvStyleOptionViewItem {
    enum { Type = OptionViewItem, Version = 2 };
    int features = 0;

    KUV_STYLE_OPTION_NEWER(CkuvStyleOptionViewItemV2, CkuvStyleOptionViewItem, CkuvStyleOptionViewItem)
};

struct KUV_EXPORT CkuvStyleOptionViewItemV3 : public CkuvStyleOptionViewItemV2 {
    enum { Type = OptionViewItem, Version = 3 };
    // A plain pointer that is copied with the record and not owned by it, so the record must not
    // be used after the widget is gone. It is null when the source was older than version 3.
    const CkuvWidget *widget = nullptr;

    KUV_STYLE_OPTION_NEWER(CkuvStyleOptionViewItemV3, CkuvStyleOptionViewItemV2, CkuvStyleOptionViewItem)
};

struct KUV_EXPORT CkuvStyleOptionViewItemV4 : public CkuvStyleOptionViewItemV3 {
    // The newest view item: with type 12 and version 4 it passes the casts to all three older
    // versions. Assigning another version 4 record declared as such copies every field; assigning
    // through a reference to an older class uses the field-by-field conversion.
    enum { Type = OptionViewItem, Version = 4 };
    CkuvModelIndex index;
    int checkState = 0;
    CkuvIcon icon;
    int viewItemPosition = 0;
    CkuvBrush backgroundBrush;

    // The icon and the background brush are not taken from the source.
    KUV_STYLE_OPTION_NEWER(CkuvStyleOptionViewItemV4, CkuvStyleOptionViewItemV3, CkuvStyleOptionViewItem)
};

struct KUV_EXPORT CkuvStyleOptionTabWidgetFrame : public CkuvStyleOption {
    enum { Type = OptionTabWidgetFrame, Version = 1 };
    int lineWidth = 0;
    int midLineWidth = 0;
    int shape = 0;
    CkuvSize tabBarSize{-1, -1};
    CkuvSize rightCornerWidgetSize{-1, -1};
    CkuvSize leftCornerWidgetSize{-1, -1};

    KUV_STYLE_OPTION_RECORD(CkuvStyleOptionTabWidgetFrame, CkuvStyleOption)
};

struct KUV_EXPORT CkuvStyleOptionTabBarBase : public CkuvStyleOption {
    enum { Type = OptionTabBarBase, Version = 1 };
    int shape = 0;
    CkuvRect tabBarRect;
    CkuvRect selectedTabRect;

    KUV_STYLE_OPTION_RECORD(CkuvStyleOptionTabBarBase, CkuvStyleOption)
};

struct KUV_EXPORT CkuvStyleOptionRubberBand : public CkuvStyleOption {
    // Has no fields of its own; the type number alone tells the style what to draw, from the
    // common fields.
    enum { Type = OptionRubberBand, Version = 1 };

    KUV_STYLE_OPTION_RECORD(CkuvStyleOptionRubberBand, CkuvStyleOption)
};

// The base of the records of controls made of sub-controls; the cast to it
// accepts every complex record.
struct KUV_EXPORT CkuvStyleOptionComplex : public CkuvStyleOption {
    // No concrete record here is stamped with this number; the cast treats it as the lower bound
    // of the complex types.
    enum { Type = OptionComplex, Version = 1 };
    // -1: all sub-controls.
    int subControls = -1;
    int activeSubControls = 0;

    CkuvStyleOptionComplex(const CkuvStyleOptionComplex &other) : CkuvStyleOptionComplex(other.version, other.type)
    {
        *this = other;
    }
    CkuvStyleOptionComplex &operator=(const CkuvStyleOptionComplex &) = default;
protected:
    // Takes the type as an argument because each derived record passes its own. Being protected,
    // it keeps a complex record without a concrete type from being constructed directly.
    CkuvStyleOptionComplex(int version, int type) : CkuvStyleOption(version, type) {}
};

struct KUV_EXPORT CkuvStyleOptionSlider : public CkuvStyleOptionComplex {
    enum { Type = OptionSlider, Version = 1 };
    int orientation = 1;
    // Equal bounds are the default here as well, so code that divides by the range must treat them
    // as a case of their own.
    int minimum = 0;
    int maximum = 0;
    // 0 none, 1 above or left, 2 below or right, 3 both sides.
    int tickPosition = 0;
    int tickInterval = 0;
    bool upsideDown = false;
    int sliderPosition = 0;
    int sliderValue = 0;
    int singleStep = 0;
    int pageStep = 0;
    double notchTarget = 0.0;
    bool dialWrapping = false;

    KUV_STYLE_OPTION_RECORD(CkuvStyleOptionSlider, CkuvStyleOptionComplex)
};

struct KUV_EXPORT CkuvStyleOptionSpinBox : public CkuvStyleOptionComplex {
    enum { Type = OptionSpinBox, Version = 1 };
    int buttonSymbols = 1;
    int stepEnabled = 0;
    // Starts false here but true in CkuvStyleOptionComboBox, so a widget with a frame should set
    // it explicitly in either record.
    bool frame = false;

    KUV_STYLE_OPTION_RECORD(CkuvStyleOptionSpinBox, CkuvStyleOptionComplex)
};

struct KUV_EXPORT CkuvStyleOptionToolButton : public CkuvStyleOptionComplex {
    enum { Type = OptionToolButton, Version = 1 };
    int features = 0;
    std::string text;
    // Starts as DownArrow, not NoArrow, so a button without an arrow has to say so.
    KUV::ArrowType arrowType = KUV::DownArrow;
    KUV::ToolButtonStyle toolButtonStyle = KUV::ToolButtonIconOnly;
    CkuvPoint pos{0, 0};
    // One more font that hides the base field and that init() leaves alone.
    CkuvFont font;
    CkuvIcon icon;
    CkuvSize iconSize{-1, -1};

    KUV_STYLE_OPTION_RECORD(CkuvStyleOptionToolButton, CkuvStyleOptionComplex)
};

struct KUV_EXPORT CkuvStyleOptionComboBox : public CkuvStyleOptionComplex {
    enum { Type = OptionComboBox, Version = 1 };
    bool editable = false;
    CkuvRect popupRect;
    bool frame = true;
    std::string currentText;
    CkuvIcon currentIcon;
    CkuvSize iconSize{-1, -1};

    KUV_STYLE_OPTION_RECORD(CkuvStyleOptionComboBox, CkuvStyleOptionComplex)
};

struct KUV_EXPORT CkuvStyleOptionTitleBar : public CkuvStyleOptionComplex {
    enum { Type = OptionTitleBar, Version = 1 };
    std::string text;
    int titleBarState = 0;
    // Low byte 11: a tool window.
    int titleBarFlags = 0;

    KUV_STYLE_OPTION_RECORD(CkuvStyleOptionTitleBar, CkuvStyleOptionComplex)
};

struct KUV_EXPORT CkuvStyleOptionGroupBox : public CkuvStyleOptionComplex {
    enum { Type = OptionGroupBox, Version = 1 };
    int features = 0;
    std::string text;
    int textAlignment = 1;
    CkuvRgba textColor;
    int lineWidth = 0;
    int midLineWidth = 0;

    KUV_STYLE_OPTION_RECORD(CkuvStyleOptionGroupBox, CkuvStyleOptionComplex)
};

// Records a style fills in when asked for a hint.
struct KUV_EXPORT CkuvStyleHintReturn {
    int version;
    int type;

    // Has no default arguments: a concrete return record passes its own constants, which a style
    // can compare before it converts the pointer and writes the result.
    CkuvStyleHintReturn(int version, int type) : version(version), type(type) {}
};

struct KUV_EXPORT CkuvStyleHintReturnMask : public CkuvStyleHintReturn {
    // Numbered apart from the option types. The two families have no common base, so
    // kuvstyleoption_cast does not take this record.
    enum { Type = 0xf001, Version = 1 };
    CkuvRegion region;

    CkuvStyleHintReturnMask() : CkuvStyleHintReturn(Version, Type) {}
};

} // namespace Zarvik
