/*
 * Draws a push button whose label is a group of one to three triangles fitted to the button's
 * size. Painting lets the base button draw itself, takes the label rectangle, sizes one arrow for
 * it, centres the group and draws the arrows one by one. The arrow type and count are the only
 * state of its own; the type also decides the size policy and whether the layout runs along a row
 * or a column. Size hints use the same arrow sizing, so the margins and gaps in both places must
 * agree.
 */
#include "plot/dials/kuvplotarrowbutton.h"

#include "kernel/kuvintproperty_p.h"
#include "kernel/tools/kuvpen.h"
#include "kernel/tools/kuvpolygon.h"
#include "kernel/tools/kuvsizepolicy.h"
#include "painting/kuvpainter.h"
#include "window/kuvapplication.h"
#include "window/kuvwindowevents.h"
#include "window/styles/kuvbasestyle.h"
#include "window/styles/kuvpalette.h"
#include "window/styles/kuvstyleoption.h"

#include <algorithm>

namespace Zarvik {

namespace {
const KUV::ArrowType Up = KUV::UpArrow, Down = KUV::DownArrow, Left = KUV::LeftArrow, Right = KUV::RightArrow;

// Clamps to 1 to 3: -5 gives 1, 2 stays 2 and 7 gives 3.
int boundedNum(int num) { return num > 3 ? 3 : (num < 2 ? 1 : num); }
// Not the opposite of isColumn: a type outside the four arrows is neither, so the two tests cannot
// stand in for each other.
bool isRow(int type) { return type == Left || type == Right; }
bool isColumn(int type) { return type == Up || type == Down; }
} // namespace

struct CkuvPlotArrowButton::PrivateData {
    int num = 1;
    // Kept as written: a type outside the enumeration draws nothing but reads back unchanged.
    int arrowType = Left;
};

CkuvPlotArrowButton::CkuvPlotArrowButton(CkuvWidget *parent) : CkuvPushButton(parent) { init(1, Left); }

CkuvPlotArrowButton::CkuvPlotArrowButton(int num, KUV::ArrowType arrowType, CkuvWidget *parent) : CkuvPushButton(parent)
{
    init(boundedNum(num), arrowType);
}

// Expects a count that is already bounded; both constructors come through here. The policy word is
// chosen as in storeArrowType, and the two must stay in step.
void CkuvPlotArrowButton::init(int num, KUV::ArrowType arrowType)
{
    m_className = "CkuvPlotArrowButton";
    storeherits("CkuvPlotArrowButton");
    d_data = new PrivateData;
    d_data->num = num;
    d_data->arrowType = int(arrowType);
    setAutoRepeat(true);
    setAutoDefault(false);
    setSizePolicy(CkuvSizePolicy::fromWord(isRow(arrowType) ? 0x07 : 0x70));
}

CkuvPlotArrowButton::~CkuvPlotArrowButton() { delete d_data; }

// Answers the two properties by name and leaves other names, or null arguments, to the base class.
// The arrow type travels as a plain int, so a value outside the enumeration survives a write and a
// read; the count is clamped by setNum.
bool CkuvPlotArrowButton::kuv_metacall(CkuvMetaProperty::Call call, const char *name, void **argv)
{
    if (name && argv) {
        if (kuv_strcmp(name, "arrowType"))
            return kuvAnswerProperty<int>(call, argv, "KUV::ArrowType", [this] { return d_data->arrowType; },
                                          [this](int v) { storeArrowType(v); });
        if (kuv_strcmp(name, "num"))
            return kuvAnswerProperty<int>(call, argv, "int", [this] { return num(); }, [this](int v) { setNum(v); });
    }
    return CkuvPushButton::kuv_metacall(call, name, argv);
}

void CkuvPlotArrowButton::setNum(int num)
{
    d_data->num = boundedNum(num);
    update();
}

int CkuvPlotArrowButton::num() const { return d_data->num; }

void CkuvPlotArrowButton::setArrowType(KUV::ArrowType arrowType) { storeArrowType(int(arrowType)); }

void CkuvPlotArrowButton::storeArrowType(int arrowType)
{
    d_data->arrowType = arrowType;
    // A new type may turn a row into a column, so the policy has to be chosen again along with the
    // repaint.
    setSizePolicy(CkuvSizePolicy::fromWord(isRow(arrowType) ? 0x07 : 0x70));
    update();
}

KUV::ArrowType CkuvPlotArrowButton::arrowType() const { return KUV::ArrowType(d_data->arrowType); }

CkuvRect CkuvPlotArrowButton::labelRect() const
{
    // Leaves 6 pixels on each side: a button 40 wide gives columns 6 to 33, 28 in all.
    // minimumSizeHint adds the same 12 pixels back.
    CkuvRect r = CkuvRect::fromCoords(6, 6, width() - 7, height() - 7);
    // A pressed button moves its label by the style's shift, so the arrows follow the button's
    // look.
    if (isDown()) {
        CkuvStyleOptionButton option;
        initStyleOption(&option);
        const CkuvBaseStyle *s = style();
        r = r.translated(s->pixelMetric(CkuvBaseStyle::MetricButtonShiftHorizontal, &option, this),
                         s->pixelMetric(CkuvBaseStyle::MetricButtonShiftVertical, &option, this));
    }
    return r;
}

// Finds the largest arrow within the bound whose base is about twice its depth, which gives edges
// near 45 degrees. Column arrows are worked out as row arrows and transposed back. The bound is
// raised to at least 2 x 3, so even a negative one yields a drawable arrow.
CkuvSize CkuvPlotArrowButton::arrowSize(KUV::ArrowType arrowType, const CkuvSize &bound) const
{
    CkuvSize b = bound;
    if (isColumn(arrowType))
        b.transpose();
    const int w = std::max(b.width(), 2), h = std::max(b.height(), 3);
    // The first case is limited by depth, the second by the base: a bound of 4 x 30 gives 4 x 7,
    // and 10 x 11 gives 6 x 11.
    CkuvSize s = h >= 2 * w - 1 ? CkuvSize(w, 2 * w - 1) : CkuvSize((h + 1) / 2, h);
    if (isColumn(arrowType))
        s.transpose();
    return s;
}

void CkuvPlotArrowButton::paintEvent(CkuvPaintEvent *e)
{
    // The base class must paint first, or it would cover the arrows.
    CkuvPushButton::paintEvent(e);
    CkuvPainter painter(this);
    drawButtonLabel(&painter);
}

void CkuvPlotArrowButton::drawButtonLabel(CkuvPainter *painter)
{
    const CkuvRect r = labelRect();
    CkuvSize s;
    // One arrow gets a third of the length less two gaps whatever the count, so a single arrow is
    // as large as one of three. A 32 x 20 label gives a bound of 10 x 20 and an arrow of 10 x 19.
    // A column swaps the axes, asks for a right arrow and swaps the result back.
    if (isColumn(d_data->arrowType)) {
        CkuvSize b(r.height(), r.width());
        s = arrowSize(Right, CkuvSize((b.width() - 2) / 3, b.height()));
        s.transpose();
    } else {
        s = arrowSize(Right, CkuvSize((r.width() - 2) / 3, r.height()));
    }
    const int cx = (r.left() + r.right()) / 2, cy = (r.top() + r.bottom()) / 2;
    CkuvRect a;
    if (isRow(d_data->arrowType)) {
        // Arrow widths plus one-pixel gaps. Two arrows 10 wide make 21, so the first starts at cx
        // - 10, the gap falls on cx and the second starts at cx + 1.
        const int group = d_data->num * s.width() + d_data->num - 1;
        a = CkuvRect(cx - (group - 1) / 2, cy - (s.height() - 1) / 2, s.width(), s.height());
    } else {
        const int group = d_data->num * s.height() + d_data->num - 1;
        a = CkuvRect(cx - (s.width() - 1) / 2, cy - (group - 1) / 2, s.width(), s.height());
    }
    painter->save();
    for (int i = 0; i < d_data->num; ++i) {
        drawArrow(painter, a, KUV::ArrowType(d_data->arrowType));
        // Steps by one arrow and its gap along the group's axis.
        a = isColumn(d_data->arrowType) ? a.translated(0, s.height() + 1) : a.translated(s.width() + 1, 0);
    }
    painter->restore();
}

void CkuvPlotArrowButton::drawArrow(CkuvPainter *painter, const CkuvRect &r, KUV::ArrowType arrowType) const
{
    CkuvPoint p[3];
    const int cx = (r.left() + r.right()) / 2, cy = (r.top() + r.bottom()) / 2;
    switch (arrowType) {
    case Up:
        p[0] = CkuvPoint(r.left(), r.bottom());
        p[1] = CkuvPoint(r.right(), r.bottom());
        p[2] = CkuvPoint(cx, r.top());
        break;
    case Down:
        p[0] = CkuvPoint(r.left(), r.top());
        p[1] = CkuvPoint(r.right(), r.top());
        p[2] = CkuvPoint(cx, r.bottom());
        break;
    case Left:
        p[0] = CkuvPoint(r.right(), r.top());
        p[1] = CkuvPoint(r.right(), r.bottom());
        p[2] = CkuvPoint(r.left(), cy);
        break;
    case Right:
        p[0] = CkuvPoint(r.left(), r.top());
        p[1] = CkuvPoint(r.left(), r.bottom());
        p[2] = CkuvPoint(r.right(), cy);
        break;
    default: break;
    }
    CkuvPolygonF poly;
    for (const CkuvPoint &q : p)
        poly << CkuvPointF(q.x(), q.y());
    painter->save();
    painter->setAntialiased(CkuvPainter::AntialiasFast);
    // With no outline the triangle does not grow beyond its three corners.
    painter->setPen(CkuvPen(KUV::NoLine));
    painter->setBrush(palette().brush(CkuvPalette::Current, CkuvPalette::ButtonText));
    painter->drawPolygon(poly);
    painter->restore();
}

void CkuvPlotArrowButton::keyPressEvent(CkuvKeyEvent *e)
{
    // A held space bar sends a click for each repeat; the event still goes on to the base class.
    if (e->isAutoRepeat() && e->key() == KUV::KeySpace)
        transmit<void>("clicked()");
    CkuvPushButton::keyPressEvent(e);
}

CkuvSize CkuvPlotArrowButton::minimumSizeHint() const
{
    // The impossible bound asks for the smallest arrow, 2 x 3. Three of them, two gaps and the
    // margins make 3 * 2 + 14 = 20 by 15, turned round for a column. Room is kept for three
    // arrows, so the count does not alter the hint.
    const CkuvSize s = arrowSize(Right, CkuvSize(-1, -1));
    CkuvSize contents(3 * s.width() + 14, s.height() + 12);
    if (isColumn(d_data->arrowType))
        contents.transpose();
    CkuvStyleOptionButton option;
    initStyleOption(&option);
    return style()->sizeFromContents(CkuvBaseStyle::ContentsPushButton, &option, contents, this);
}

CkuvSize CkuvPlotArrowButton::sizeHint() const
{
    const CkuvSize hint = minimumSizeHint();
    const CkuvSize strut = CkuvApplication::globalStrut();
    // Never smaller than the application's global strut in either direction.
    return CkuvSize(std::max(hint.width(), strut.width()), std::max(hint.height(), strut.height()));
}

} // namespace Zarvik
