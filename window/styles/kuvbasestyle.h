/*
 * Sets out the contract between widgets and styles: a caller passes a numbered element with an
 * option record and gets drawing, a rectangle, a size or an integer back. The drawing, geometry,
 * metric, hint and image queries are pure virtual, while polishing, item text, item pixmaps and
 * the standard palette have base versions that a style may override. Static helpers handle layout
 * direction and slider arithmetic, so that styles share one mapping. Widget pointers default to
 * null on the pure virtual queries, so an implementation has to manage without one.
 */
#pragma once
// The style interface: how every control is drawn, measured and hit-tested.
// A style keeps no state between calls, names colours by palette role,
// never changes the caller's option record and hands the painter back as it
// got it. The numbered enumerations are shared with stored forms and style
// sheets, so their numbers never change.

#include "kernel/kuvobject.h"
#include "kernel/tools/kuvfont.h"
#include "kernel/tools/kuvimage.h"
#include "kernel/tools/kuvpoint.h"
#include "kernel/tools/kuvrect.h"
#include "kernel/tools/kuvsize.h"
#include "window/styles/kuvpalette.h"
#include "window/styles/kuvstyleoption.h"

#include <string>

namespace Zarvik {

// Only pointers and references to these three are used below, so declaring them avoids pulling
// their headers into every style.
class CkuvApplication;
class CkuvPainter;
class CkuvWidget;

// Abstract: a concrete style must implement each pure virtual below before it can be created. The
// calls are const, so an answer has to come from the arguments and from the style's constant data.
class KUV_EXPORT CkuvBaseStyle : public CkuvObject {
public:
    // Styles handle numbers between and beyond the named members, so every
    // enumeration holds any int.
    enum PrimitiveElement : int {
        // The fixed int type makes a cast from an unnamed number well defined. The numbers 1, 12,
        // 19, 20 and 29 have no member here, yet a style can still receive them, so a switch over
        // this type needs a default.
        PrimitiveFrame = 0,
        PrimitiveFrameDockWidget = 2,
        PrimitiveFrameFocusRect = 3,
        PrimitiveFrameGroupBox = 4,
        PrimitiveFrameLineEdit = 5,
        PrimitiveFrameMenu = 6,
        PrimitiveFrameStatusBar = 7,
        PrimitiveFrameTabWidget = 8,
        PrimitiveFrameWindow = 9,
        PrimitiveFrameButtonBevel = 10,
        PrimitiveFrameButtonTool = 11,
        PrimitivePanelButtonCommand = 13,
        PrimitivePanelButtonBevel = 14,
        PrimitivePanelButtonTool = 15,
        PrimitivePanelMenuBar = 16,
        PrimitivePanelToolBar = 17,
        PrimitivePanelLineEdit = 18,
        PrimitiveIndicatorArrowDown = 21,
        PrimitiveIndicatorArrowLeft = 22,
        PrimitiveIndicatorArrowRight = 23,
        PrimitiveIndicatorArrowUp = 24,
        PrimitiveIndicatorBranch = 25,
        PrimitiveIndicatorButtonDropDown = 26,
        PrimitiveIndicatorViewItemCheck = 27,
        PrimitiveIndicatorCheckBox = 28,
        PrimitiveIndicatorHeaderArrow = 30,
        PrimitiveIndicatorMenuCheckMark = 31,
        PrimitiveIndicatorProgressChunk = 32,
        PrimitiveIndicatorRadioButton = 33,
        PrimitiveIndicatorSpinDown = 34,
        PrimitiveIndicatorSpinMinus = 35,
        PrimitiveIndicatorSpinPlus = 36,
        PrimitiveIndicatorSpinUp = 37,
        PrimitiveIndicatorToolBarHandle = 38,
        PrimitiveIndicatorToolBarSeparator = 39,
        PrimitivePanelTipLabel = 40
    };
    enum ControlElement : int {
        // Numbers are skipped here too: 14, 16, 17, 19, 26, 29 and 30 have no member.
        ControlPushButton = 0,
        ControlPushButtonBevel = 1,
        ControlPushButtonLabel = 2,
        ControlCheckBox = 3,
        ControlCheckBoxLabel = 4,
        ControlRadioButton = 5,
        ControlRadioButtonLabel = 6,
        ControlTabBarTab = 7,
        ControlTabBarTabShape = 8,
        ControlTabBarTabLabel = 9,
        ControlProgressBar = 10,
        ControlProgressBarGroove = 11,
        ControlProgressBarContents = 12,
        ControlProgressBarLabel = 13,
        ControlMenuScroller = 15,
        ControlMenuTearoff = 18,
        ControlMenuBarItem = 20,
        ControlMenuBarEmptyArea = 21,
        ControlToolButtonLabel = 22,
        ControlHeader = 23,
        ControlHeaderSection = 24,
        ControlHeaderLabel = 25,
        ControlToolBoxTab = 27,
        ControlSizeGrip = 28,
        ControlDockWidgetTitle = 31,
        ControlScrollBarAddLine = 32,
        ControlScrollBarSubLine = 33,
        ControlScrollBarAddPage = 34,
        ControlScrollBarSubPage = 35,
        ControlScrollBarSlider = 36,
        ControlScrollBarFirst = 37,
        ControlScrollBarLast = 38,
        ControlFocusFrame = 39,
        ControlComboBoxLabel = 40
    };
    enum ComplexControl : int {
        ComplexSpinBox = 0,
        ComplexComboBox = 1,
        ComplexScrollBar = 2,
        ComplexSlider = 3,
        ComplexToolButton = 4,
        ComplexTitleBar = 5,
        // The common style has no part function for the dial. Asking it for a dial part prints a
        // message and gives the null rectangle.
        ComplexDial = 6
    };
    // Bit flags; the same bits mean different parts of different controls.
    enum SubControl : int {
        // Zero is what a hit test returns when the point lies on no part, so it must never be
        // given to a real part.
        SubNone = 0,
        // A value means nothing without its ComplexControl: 1 is the up button of a spin box, the
        // frame of a combo box and the groove of a slider. Pass the two together and never compare
        // parts across controls.
        SubSpinBoxUp = 1,
        SubSpinBoxDown = 2,
        SubSpinBoxFrame = 4,
        SubSpinBoxEditField = 8,
        SubComboBoxFrame = 1,
        SubComboBoxEditField = 2,
        SubComboBoxArrow = 4,
        SubComboBoxListBoxPopup = 8,
        SubScrollBarAddLine = 1,
        SubScrollBarSubLine = 2,
        SubScrollBarAddPage = 4,
        SubScrollBarSubPage = 8,
        SubScrollBarFirst = 16,
        SubScrollBarLast = 32,
        SubScrollBarSlider = 64,
        SubScrollBarGroove = 128,
        SubSliderGroove = 1,
        SubSliderHandle = 2,
        SubSliderTickmarks = 4,
        SubDialTickmarks = 4,
        SubToolButton = 1,
        SubToolButtonMenu = 2,
        SubTitleBarSysMenu = 1,
        // The title bar values 2 and 4 have no name here, but the common style answers them by
        // number, as the minimise and maximise buttons.
        SubTitleBarCloseButton = 8,
        SubTitleBarShadeButton = 32,
        SubTitleBarUnshadeButton = 64,
        SubTitleBarLabel = 256
    };
    enum SubElement : int {
        // The common style looks these numbers up in a table of functions, and one function often
        // serves several elements. An element without an entry gives the null rectangle.
        ElementPushButtonContents = 0,
        ElementPushButtonFocusRect = 1,
        ElementCheckBoxIndicator = 2,
        ElementCheckBoxContents = 3,
        ElementCheckBoxFocusRect = 4,
        ElementCheckBoxClickRect = 5,
        ElementRadioButtonIndicator = 6,
        ElementRadioButtonContents = 7,
        ElementRadioButtonFocusRect = 8,
        ElementRadioButtonClickRect = 9,
        ElementComboBoxFocusRect = 10,
        ElementSliderFocusRect = 11,
        ElementProgressBarGroove = 14,
        ElementProgressBarContents = 15,
        ElementProgressBarLabel = 16,
        ElementToolBoxTabContents = 26,
        ElementHeaderLabel = 27,
        ElementHeaderArrow = 28,
        ElementTabWidgetTabBar = 29,
        ElementTabWidgetTabPane = 30,
        ElementTabWidgetTabContents = 31,
        ElementTabWidgetLeftCorner = 32,
        ElementTabWidgetRightCorner = 33,
        ElementViewItemCheckIndicator = 34,
        ElementTabBarTearIndicator = 35,
        ElementLineEditContents = 37
    };
    enum PixelMetric : int {
        // In the common style the number is also the index into its table of fixed values.
        // Changing a number here without moving the table entry would silently return another
        // metric's value.
        MetricButtonMargin = 0,
        MetricButtonDefaultIndicator = 1,
        MetricMenuButtonIndicator = 2,
        MetricButtonShiftHorizontal = 3,
        MetricButtonShiftVertical = 4,
        MetricDefaultFrameWidth = 5,
        MetricSpinBoxFrameWidth = 6,
        MetricComboBoxFrameWidth = 7,
        MetricMaximumDragDistance = 8,
        MetricScrollBarExtent = 9,
        MetricScrollBarSliderMin = 10,
        MetricSliderThickness = 11,
        MetricSliderControlThickness = 12,
        MetricSliderLength = 13,
        MetricSliderTickmarkOffset = 14,
        MetricSliderSpaceAvailable = 15,
        MetricDockWidgetSeparatorExtent = 16,
        MetricDockWidgetFrameWidth = 18,
        MetricTabBarTabHSpace = 20,
        MetricTabBarTabVSpace = 21,
        MetricTabBarBaseHeight = 22,
        MetricTabBarBaseOverlap = 23,
        MetricProgressBarChunkWidth = 24,
        MetricSplitterWidth = 25,
        MetricTitleBarHeight = 26,
        MetricIndicatorWidth = 37,
        MetricIndicatorHeight = 38,
        MetricExclusiveIndicatorWidth = 39,
        MetricExclusiveIndicatorHeight = 40,
        MetricHeaderMargin = 48,
        MetricHeaderGripMargin = 50,
        MetricTabBarTabShiftHorizontal = 51,
        MetricTabBarTabShiftVertical = 52,
        MetricTabBarScrollButtonWidth = 53,
        MetricDefaultTopLevelMargin = 61,
        MetricDefaultLayoutSpacing = 63,
        MetricToolBarIconSize = 64,
        MetricListViewIconSize = 65,
        MetricIconViewIconSize = 66,
        MetricSmallIconSize = 67,
        MetricLargeIconSize = 68,
        MetricFocusFrameVMargin = 69,
        MetricFocusFrameHMargin = 70
    };
    enum StyleHint : int {
        // Like the metrics, these numbers index a table in the common style, which answers 0 for a
        // number outside it.
        HintEtchDisabledText = 0,
        HintDitherDisabledText = 1,
        HintScrollBarMiddleClickAbsolutePosition = 2,
        HintScrollBarScrollWhenPointerLeavesControl = 3,
        HintTabBarSelectMouseType = 4,
        HintTabBarAlignment = 5,
        HintScrollViewFrameOnlyAroundContents = 19,
        HintScrollBarStopMouseOverSlider = 29,
        HintBlinkCursorWhenTextSelected = 30,
        HintRichTextFullWidthSelection = 31,
        HintTableGridLineColor = 36,
        HintLineEditPasswordCharacter = 37,
        HintDialogButtonsDefaultButton = 38,
        HintDialogButtonLayout = 39,
        HintToolBoxSelectedPageTitleBold = 42,
        HintTabBarPreferNoArrows = 43,
        HintScrollBarLeftClickAbsolutePosition = 44,
        HintUnderlineShortcut = 45,
        HintSpinBoxAnimateButton = 46,
        HintSpinBoxKeyPressAutoRepeatRate = 47,
        HintSpinBoxClickAutoRepeatRate = 48,
        HintButtonFocusPolicy = 53,
        HintToolButtonPopupDelay = 57,
        HintFocusFrameMask = 58,
        HintSpinControlsDisableOnBounds = 61,
        // The common style gives the fixed value 10 for Hint62. For Hint63 it gives the option's
        // layout direction, or 0 without an option.
        Hint62 = 62,
        Hint63 = 63
    };
    enum ContentsType : int {
        // The common style has size functions for eight of these; for the others it hands the
        // contents size back unchanged.
        ContentsPushButton = 0,
        ContentsCheckBox = 1,
        ContentsRadioButton = 2,
        ContentsToolButton = 3,
        ContentsComboBox = 4,
        ContentsSplitter = 5,
        ContentsMenuItem = 7,
        ContentsTabBarTab = 11,
        ContentsSlider = 12,
        ContentsScrollBar = 13,
        ContentsSpinBox = 15,
        ContentsSizeGrip = 16,
        ContentsTabWidget = 17,
        ContentsDialogButtons = 18,
        ContentsHeaderSection = 19
    };
    enum StandardPixmap : int {
        // The common style supplies no image for these and returns an empty one whatever is asked.
        PixmapTitleBarCloseButton = 3,
        PixmapTitleBarShadeButton = 5,
        PixmapTitleBarUnshadeButton = 6,
        PixmapToolWindowCloseButton = 8
    };
    // Icon modes as the generated icon images take them.
    static constexpr CkuvIcon::Mode IconNormal = CkuvIcon::Normal;
    // These aliases let a style write the modes without the icon class's name, for example as case
    // labels when it tints an icon.
    static constexpr CkuvIcon::Mode IconDisabled = CkuvIcon::Disabled;
    static constexpr CkuvIcon::Mode IconActive = CkuvIcon::Active;
    static constexpr CkuvIcon::Mode IconSelected = CkuvIcon::Selected;
    // The colour role that leaves the painter's font colour alone.
    enum { NoRole = CkuvPalette::NColorRoles };

    CkuvBaseStyle();
    // Virtual, so deleting a style through a base pointer also runs the derived destructor.
    ~CkuvBaseStyle() override;

    // The overloads share one name, so a derived class that declares just one of them hides the
    // rest. It needs a using declaration for the others to stay callable through the derived type.
    virtual void polish(CkuvWidget *widget);
    virtual void unpolish(CkuvWidget *widget);
    virtual void polish(CkuvPalette &palette);
    virtual void polish(CkuvApplication *application);
    virtual void unpolish(CkuvApplication *application);

    virtual CkuvRect itemTextRect(const CkuvFont &font, const CkuvRect &rect, int alignment, bool enabled,
                                  const std::string &text) const;
    virtual CkuvRect itemPixmapRect(const CkuvRect &rect, int alignment, const CkuvImage &image) const;
    // Default arguments come from the static type of the call, not from the override that runs. An
    // override should repeat NoRole and false, or the same call would behave differently through a
    // derived pointer.
    virtual void drawItemText(CkuvPainter *painter, const CkuvRect &rect, int alignment, const CkuvPalette &palette,
                              bool enabled, const std::string &text, int textRole = NoRole,
                              bool rotate = false) const;
    virtual void drawItemPixmap(CkuvPainter *painter, const CkuvRect &rect, int alignment,
                                const CkuvImage &image) const;
    virtual CkuvPalette standardPalette() const;

    virtual void drawPrimitive(PrimitiveElement element, const CkuvStyleOption *option, CkuvPainter *painter,
                               const CkuvWidget *widget = nullptr) const = 0;
    virtual void drawControl(ControlElement element, const CkuvStyleOption *option, CkuvPainter *painter,
                             const CkuvWidget *widget = nullptr) const = 0;
    virtual CkuvRect subElementRect(SubElement element, const CkuvStyleOption *option,
                                    const CkuvWidget *widget = nullptr) const = 0;
    virtual void drawComplexControl(ComplexControl control, const CkuvStyleOptionComplex *option,
                                    CkuvPainter *painter, const CkuvWidget *widget = nullptr) const = 0;
    // Returns one flag, not a combination. The point is in the same visual coordinates that
    // subControlRect returns, so right to left needs no extra step.
    virtual SubControl hitTestComplexControl(ComplexControl control, const CkuvStyleOptionComplex *option,
                                             const CkuvPoint &point, const CkuvWidget *widget = nullptr) const = 0;
    // Hit testing in the common style is built on this call, so an override that moves a part
    // moves its clickable area as well.
    virtual CkuvRect subControlRect(ComplexControl control, const CkuvStyleOptionComplex *option,
                                    SubControl subControl, const CkuvWidget *widget = nullptr) const = 0;
    // The option may be null, so each metric needs an answer that does not depend on it.
    virtual int pixelMetric(PixelMetric metric, const CkuvStyleOption *option = nullptr,
                            const CkuvWidget *widget = nullptr) const = 0;
    virtual CkuvSize sizeFromContents(ContentsType type, const CkuvStyleOption *option, const CkuvSize &contentsSize,
                                      const CkuvWidget *widget = nullptr) const = 0;
    // Most answers fit the int. An answer that needs more goes into returnData, whose type and
    // version must be checked before it is cast and written.
    virtual int styleHint(StyleHint hint, const CkuvStyleOption *option = nullptr,
                          const CkuvWidget *widget = nullptr, CkuvStyleHintReturn *returnData = nullptr) const = 0;
    virtual CkuvImage standardPixmap(StandardPixmap pixmap, const CkuvStyleOption *option = nullptr,
                                     const CkuvWidget *widget = nullptr) const = 0;
    virtual CkuvImage generatedIconPixmap(CkuvIcon::Mode iconMode, const CkuvImage &image,
                                          const CkuvStyleOption *option) const = 0;

    // Maps a logical rectangle, laid out for left to right, into the bounding one for the given
    // direction. The common style relies on a second mapping undoing the first, so an even number
    // of mappings leaves a rectangle unmirrored.
    static CkuvRect visualRect(int direction, const CkuvRect &bounding, const CkuvRect &logical);
    static CkuvPoint visualPos(int direction, const CkuvRect &bounding, const CkuvPoint &pos);
    static int visualAlignment(int direction, int alignment);
    static CkuvRect alignedRect(int direction, int alignment, const CkuvSize &size, const CkuvRect &rect);
    // The span is the free travel, that is the groove length less the handle length, not the whole
    // groove. The common style passes a span of 0 when minimum and maximum are equal.
    static int sliderPositionFromValue(int min, int max, int value, int span, bool upsideDown = false);
    // The opposite conversion. It needs the same span and upsideDown as the forward call, or the
    // handle would jump when a drag begins.
    static int sliderValueFromPosition(int min, int max, int pos, int span, bool upsideDown = false);
};

} // namespace Zarvik
