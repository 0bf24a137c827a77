// The frame: its style word, the border width derived from it, the
// contents margins that keep the border out of the contents, and drawing.

#include "window/widgets/display/kuvframe.h"
#include "window/widgets/display/kuvframe_p.h"

#include "kernel/kuvintproperty_p.h"
#include "kernel/tools/kuvpen.h"
#include "painting/kuvpainter.h"
#include "window/kuvwindowevents.h"
#include "window/styles/kuvdrawhelper.h"
#include "window/styles/kuvbasestyle.h"
#include "window/widgets/core/kuvcontrolstyle_p.h"

#include <cstring>
#include <functional>
#include <string>

namespace Zarvik {

// Gives a widget a border by turning one style word and two line widths into a border width, and
// that width into contents margins. The style and line-width setters end in updateFrameWidth(),
// which derives the width and has setFrameRect() move the margins round an unchanged frame
// rectangle. That rectangle is not stored: frameRect() works it out from the contents rectangle
// and the width, so width and margins must change together. Painting reads the same state in
// drawFrame(), which uses the kuvDraw helpers or hands the panel to the style. Properties reach
// the same getters and setters by name.
CkuvFramePrivate::CkuvFramePrivate() = default;
CkuvFramePrivate::~CkuvFramePrivate() = default;

int CkuvFramePrivate::derivedFrameWidth() const
{
    const int shape = frameStyle & CkuvFrame::ShapeMask;
    int shadow = frameStyle & CkuvFrame::ShadowMask;
    // A style without shadow bits is drawn flat, so it is measured flat too;
    // other combinations have no border (a huge width would push the
    // contents off the widget).
    if (shadow == 0)
        shadow = CkuvFrame::FlatShadow;
    const bool known = shadow == CkuvFrame::FlatShadow || shadow == CkuvFrame::RaisedShadow ||
                       shadow == CkuvFrame::SunkenShadow;
    switch (shape) {
    case CkuvFrame::Frameless: return 0;
    case CkuvFrame::BoxFrame:
    case CkuvFrame::HLine:
    case CkuvFrame::VLine:
        if (!known)
            return 0;
        // A flat box is a single line, while a shaded one has two lines with a middle band between
        // them. With lineWidth 2 and midLineWidth 1, flat gives 2 and sunken gives 2 * 2 + 1 = 5.
        return kuint16(shadow == CkuvFrame::FlatShadow ? lineWidth : 2 * lineWidth + midLineWidth);
    case CkuvFrame::ShadePanel: return known ? lineWidth : 0;
    case CkuvFrame::WinPanel:
    // These two panels are 2 wide whatever the shadow and line widths say.
    case CkuvFrame::StylePanel: return 2;
    default: return 0;
    }
}

void CkuvFramePrivate::updateFrameWidth()
{
    KUV_M(CkuvFrame);
    // Must be read before frameWidth changes, because frameRect() adds the current width to the
    // contents rectangle. Read afterwards, it would mix the new width with the old margins and the
    // border would drift.
    const CkuvRect r = m->frameRect();
    frameWidth = kuint16(derivedFrameWidth());
    m->setFrameRect(r);
}

CkuvFrame::CkuvFrame(CkuvWidget *parent, int flags) : CkuvFrame(new CkuvFramePrivate, parent, flags) {}

CkuvFrame::CkuvFrame(CkuvFramePrivate *dd, CkuvWidget *parent, int flags) : CkuvWidget(dd, parent, flags)
{
    m_className = "CkuvFrame";
    storeherits("CkuvFrame");
}

CkuvFrame::~CkuvFrame() = default;

int CkuvFrame::frameStyle() const { return d_func()->frameStyle; }
int CkuvFrame::frameShape() const { return d_func()->frameStyle & ShapeMask; }
int CkuvFrame::frameShadow() const { return d_func()->frameStyle & ShadowMask; }
int CkuvFrame::lineWidth() const { return d_func()->lineWidth; }
int CkuvFrame::midLineWidth() const { return d_func()->midLineWidth; }
int CkuvFrame::frameWidth() const { return d_func()->frameWidth; }

void CkuvFrame::setFrameStyle(int style)
{
    KUV_D(CkuvFrame);
    // An explicitly chosen size policy is left alone. Otherwise the policy follows the shape: each
    // line direction has its own, and 0x55 comes back only when a line turns into something else.
    // The old shape is needed for that, so this runs before frameStyle is overwritten.
    if (!testAttribute(KUV::WA_WState_OwnSizePolicy)) {
        const int oldShape = d->frameStyle & ShapeMask;
        const int shape = style & ShapeMask;
        if (shape == HLine)
            setSizePolicy(CkuvSizePolicy::fromWord(0x01));
        else if (shape == VLine)
            setSizePolicy(CkuvSizePolicy::fromWord(0x10));
        else if (oldShape == HLine || oldShape == VLine)
            setSizePolicy(CkuvSizePolicy::fromWord(0x55));
        // Our own choice: later shape changes keep adjusting the policy.
        setAttribute(KUV::WA_WState_OwnSizePolicy, false);
    }
    d->frameStyle = style & 0xffff;
    update();
    d->updateFrameWidth();
}

// setFrameStyle() replaces the whole word, so the half that stays is merged in first. From 0x31, a
// sunken box, choosing ShadePanel gives 2 | 0x30 = 0x32.
void CkuvFrame::setFrameShape(Shape shape) { setFrameStyle(shape | frameShadow()); }
void CkuvFrame::setFrameShadow(Shadow shadow) { setFrameStyle(shadow | frameShape()); }

void CkuvFrame::setLineWidth(int width)
{
    KUV_D(CkuvFrame);
    d->lineWidth = kuint16(width);
    d->updateFrameWidth();
}

void CkuvFrame::setMidLineWidth(int width)
{
    KUV_D(CkuvFrame);
    d->midLineWidth = kuint16(width);
    d->updateFrameWidth();
}

CkuvRect CkuvFrame::frameRect() const
{
    const int fw = d_func()->frameWidth;
    // Undoes the inset that setFrameRect() put into the margins, so the two are inverses as long
    // as frameWidth is the one the margins were set with.
    return contentsRect().adjusted(-fw, -fw, fw, fw);
}

void CkuvFrame::setFrameRect(const CkuvRect &r)
{
    const int fw = d_func()->frameWidth;
    // right() and bottom() are the last positions inside the rectangle, hence the - 1. In a widget
    // 100 wide, a frame from 0 to 99 with frame width 2 gives a left margin of 0 + 2 and a right
    // margin of (100 - 1 - 99) + 2 = 2. An invalid rectangle means the border runs along the
    // widget's edges.
    if (r.isValid())
        setContentsMargins(r.left() + fw, r.top() + fw, (width() - 1 - r.right()) + fw,
                           (height() - 1 - r.bottom()) + fw);
    else
        setContentsMargins(fw, fw, fw, fw);
}

CkuvSize CkuvFrame::sizeHint() const
{
    switch (frameShape()) {
    // A separator asks only for its thickness of 3; the -1 leaves its length open.
    case HLine: return CkuvSize(-1, 3);
    case VLine: return CkuvSize(3, -1);
    default: return CkuvWidget::sizeHint();
    }
}

void CkuvFrame::drawFrame(CkuvPainter *p)
{
    KUV_D(CkuvFrame);
    CkuvStyleOptionFrame opt;
    opt.init(this);
    opt.rect = frameRect();
    const int shape = frameShape();
    const int shadow = frameShadow();
    // These shapes are drawn from the line widths as set. The other panels are drawn as thick as
    // the derived border, so WinPanel gets 2 even when lineWidth is 1.
    if (shape == BoxFrame || shape == HLine || shape == VLine || shape == StylePanel) {
        opt.lineWidth = d->lineWidth;
        opt.midLineWidth = d->midLineWidth;
    } else {
        opt.lineWidth = d->frameWidth;
        opt.midLineWidth = 0;
    }
    if (shadow == SunkenShadow)
        opt.state |= CkuvStyleOption::StateSunken;
    else if (shadow == RaisedShadow)
        opt.state |= CkuvStyleOption::StateRaised;
    const bool sunken = shadow == SunkenShadow;
    // Shadow bits other than raised or sunken, none at all included, are drawn flat.
    const bool flat = shadow != RaisedShadow && shadow != SunkenShadow;
    const CkuvRgba flatColour = opt.palette.brush(CkuvPalette::Current, CkuvPalette::WindowText).color();
    const int lw = opt.lineWidth;
    const int mlw = opt.midLineWidth;
    const CkuvRect &r = opt.rect;

    switch (shape) {
    case BoxFrame:
        if (flat)
            kuvDrawPlainRect(p, r, flatColour, lw);
        else
            kuvDrawShadeRect(p, r, opt.palette, sunken, lw, mlw);
        break;
    case ShadePanel:
        if (flat)
            kuvDrawPlainRect(p, r, flatColour, lw);
        else
            kuvDrawShadePanel(p, r, opt.palette, sunken, lw);
        break;
    case WinPanel:
        if (flat)
            kuvDrawPlainRect(p, r, flatColour, lw);
        else
            kuvDrawWinPanel(p, r, opt.palette, sunken);
        break;
    case HLine:
    case VLine: {
        CkuvPoint p1, p2;
        if (shape == HLine) {
            const int h = r.bottom() - r.top() + 1;
            p1 = CkuvPoint(r.left(), h / 2);
            // The end point lies one past the inclusive right edge, so a frame from 0 to 99 is
            // drawn to 100. The flat pen's butt cap adds nothing beyond that.
            p2 = CkuvPoint(r.right() + 1, h / 2);
        } else {
            const int w = r.right() - r.left() + 1;
            p1 = CkuvPoint(r.left() + w / 2, 0);
            p2 = CkuvPoint(r.left() + w / 2, r.bottom() - r.top() + 1);
        }
        if (flat) {
            // The painter belongs to the caller, which may go on drawing with it as the label
            // does, so its pen is put back afterwards.
            const CkuvPen saved = p->pen();
            p->setPen(CkuvPen(flatColour, lw, KUV::SolidLine, KUV::ButtCap, KUV::MiterJoin));
            p->drawLine(p1.x(), p1.y(), p2.x(), p2.y());
            p->setPen(saved);
        } else {
            kuvDrawShadeLine(p, p1, p2, opt.palette, sunken, lw, mlw);
        }
        break;
    }
    // The style decides the look here and gets the line widths and the sunken or raised state
    // through the option.
    case StylePanel: style()->drawPrimitive(CkuvBaseStyle::PrimitiveFrame, &opt, p, this); break;
    default: break;
    }
}

void CkuvFrame::paintEvent(CkuvPaintEvent *)
{
    CkuvPainter p(this);
    drawFrame(&p);
}

void CkuvFrame::changeEvent(CkuvEvent *e)
{
    // Sets the width and margins again before the base class handles the new style.
    if (e->type() == CkuvEvent::StyleChange)
        d_func()->updateFrameWidth();
    CkuvWidget::changeEvent(e);
}

// ---- properties ----

namespace {
// Names that kuv_metacall() sends to kuv_static_metacall(). A property added there needs an entry
// here too, or it goes to CkuvWidget instead.
const char *const frameProperties[] = {"frameShape", "frameShadow", "lineWidth", "midLineWidth", "frameWidth"};

bool isFrameProperty(const char *name)
{
    for (const char *p : frameProperties)
        if (std::strcmp(p, name) == 0)
            return true;
    return false;
}
} // namespace

bool CkuvFrame::kuv_metacall(CkuvMetaProperty::Call call, const char *name, void **argv)
{
    if (!argv || !name)
        return false;
    // The answer is final for a frame property: if the call fails, CkuvWidget is not asked.
    if (isFrameProperty(name))
        return kuv_static_metacall(this, call, name, argv);
    return CkuvWidget::kuv_metacall(call, name, argv);
}

// Static so that a derived class can try the frame's properties on its own object without the name
// table; CkuvLabel does this after its own names.
bool CkuvFrame::kuv_static_metacall(CkuvFrame *f, CkuvMetaProperty::Call call, const char *name, void **argv)
{
    if (!f || !name || !argv)
        return false;
    typedef std::function<int()> Get;
    typedef std::function<void(const int &)> Set;
    // The mask keeps a written value from reaching the shadow bits: writing 0x32 sets shape 2 and
    // leaves the shadow as it was. frameShadow is masked the same way for the shape.
    if (std::strcmp(name, "frameShape") == 0)
        return kuvAnswerProperty<int>(call, argv, "Shape", Get([f] { return f->frameShape(); }),
                                      Set([f](int v) { f->setFrameShape(Shape(v & ShapeMask)); }));
    if (std::strcmp(name, "frameShadow") == 0)
        return kuvAnswerProperty<int>(call, argv, "Shadow", Get([f] { return f->frameShadow(); }),
                                      Set([f](int v) { f->setFrameShadow(Shadow(v & ShadowMask)); }));
    if (std::strcmp(name, "lineWidth") == 0)
        return kuvAnswerProperty<int>(call, argv, "int", Get([f] { return f->lineWidth(); }),
                                      Set([f](int v) { f->setLineWidth(v); }));
    if (std::strcmp(name, "midLineWidth") == 0)
        return kuvAnswerProperty<int>(call, argv, "int", Get([f] { return f->midLineWidth(); }),
                                      Set([f](int v) { f->setMidLineWidth(v); }));
    // There is no setter, because the width is derived from the style and the line widths.
    if (std::strcmp(name, "frameWidth") == 0)
        return kuvAnswerProperty<int>(call, argv, "int", Get([f] { return f->frameWidth(); }), Set());
    return false;
}

} // namespace Zarvik
