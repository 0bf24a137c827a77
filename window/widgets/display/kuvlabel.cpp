// The label: its one content, the size it needs for a width, following a
// movie's frames, and drawing through the style's item routines.

#include "window/widgets/display/kuvlabel.h"
#include "window/widgets/display/kuvlabel_p.h"

#include "kernel/kuvconnection.h"
#include "painting/kuvpainter.h"
#include "window/widgets/core/kuvcontrolproperty_p.h"
#include "window/styles/kuvbasestyle.h"
#include "window/widgets/core/kuvcontrolstyle_p.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace Zarvik {

namespace {
// The label's two connections to its movie are named by their slots, so
// that a disconnect by the slot's name removes exactly them.
const char MovieResizedSlot[] = "CkuvLabelPrivate::_s_movieResized(const CkuvSize&)";
const char MovieUpdatedSlot[] = "CkuvLabelPrivate::_s_movieUpdated(const CkuvRect&)";

// Halves go up, also below zero: 2.5 gives 3 and -2.5 gives -2.
int roundHalfUp(double v) { return int(std::floor(v + 0.5)); }

// Text bounds in the label's font.
CkuvRectF textBounds(const CkuvWidget *w, const CkuvRectF &r, const std::string &text, int flags)
{
    return CkuvPainter::textBounds(w->font(), r, text, flags);
}
} // namespace

CkuvLabelPrivate::CkuvLabelPrivate() = default;

// The private data owns the three images. ~CkuvLabel() has normally emptied them through
// clearContents() by now, and deleting null does nothing.
CkuvLabelPrivate::~CkuvLabelPrivate()
{
    delete image;
    delete cachedImage;
    delete scaledImage;
}

// Called from the CkuvLabel constructor, since the size policy is set through the public object.
// With alignment 0x81 only a side bit is set and neither 0x20 nor 0x40, so the default indent of 1
// counts sideways and not in height.
void CkuvLabelPrivate::init()
{
    KUV_M(CkuvLabel);
    align = 0x81;
    indent = 1;
    image = nullptr;
    scaledContents = false;
    movie = nullptr;
    m->setSizePolicy(CkuvSizePolicy::fromWord(0x55));
}

void CkuvLabelPrivate::updateLabel()
{
    KUV_M(CkuvLabel);
    // The cached hints must be dropped before updateGeometry(), or a layout asking again would get
    // the old size.
    valid = false;
    m->updateGeometry();
    m->update(m->contentsRect());
}

// Drops whatever the label shows, so that at most one of text, image and movie is held. It neither
// repaints nor invalidates the hints; that is left to the caller, usually through updateLabel().
// The images are owned and deleted, while the movie is only disconnected.
void CkuvLabelPrivate::clearContents()
{
    KUV_M(CkuvLabel);
    delete image;
    image = nullptr;
    delete cachedImage;
    cachedImage = nullptr;
    delete scaledImage;
    scaledImage = nullptr;
    text.clear();
    if (CkuvMovie *mv = movie.data()) {
        CkuvConnection::disconnection<void, const CkuvSize &>(mv, "resized(const CkuvSize&)", m, IID_GEN(m, MovieResizedSlot));
        CkuvConnection::disconnection<void, const CkuvRect &>(mv, "updated(const CkuvRect&)", m, IID_GEN(m, MovieUpdatedSlot));
    }
    movie = nullptr;
}

// The size needed when w is the full width on offer; a negative w means no limit is given. An
// image ignores w: one of 32 by 16 with margin 4 and contents margins of 1 needs 32 + 8 + 2 = 42
// by 16 + 8 + 2 + 2 = 28. The lone 2 in the height matches the extra pixel paintEvent() leaves at
// top and bottom.
CkuvSize CkuvLabelPrivate::sizeForWidth(int w) const
{
    const CkuvLabel *m = mm_func();
    int L = 0, T = 0, R = 0, B = 0;
    m->getContentsMargins(&L, &T, &R, &B);
    const int xw = roundHalfUp(textBounds(m, CkuvRectF(0, 0, 1000, 1000), "x", 1).width());
    if (image && image->isValid())
        return CkuvSize(image->width() + 2 * margin + L + R, image->height() + 2 * margin + 2 + T + B);
    int hextra = 2 * margin, vextra = 2 * margin;
    // A negative indent means an automatic one, which exists only with a border. With an "x" 8
    // wide and margin 1 it is 2 * (8 / 2 - 1) = 6. With margin 5 it comes out as -2, and a
    // negative result adds nothing.
    int ind = -1;
    if (indent >= 0)
        ind = indent;
    else if (frameWidth != 0)
        ind = 2 * (xw / 2 - margin);
    if (ind >= 0) {
        const int a = CkuvBaseStyle::visualAlignment(m->layoutDirection(), align);
        // The indent counts only along an edge the text is aligned to: left or right widens the
        // hint, top or bottom heightens it.
        if (a & 0x3)
            hextra += ind;
        if (a & 0x60)
            vextra += ind;
    }
    // Without a usable width the text is wrapped as if 80 "x" wide. For w = -1 and an "x" of 7
    // that is 560, less the margin and indent in hextra. These and the contents margins are added
    // back to the measured text below.
    int tw = w - L - R;
    if (tw < 0)
        tw = 80 * xw;
    tw -= hextra;
    const CkuvRectF br = textBounds(m, CkuvRectF(0, 0, tw, tw), text, align);
    return CkuvSize(roundHalfUp(br.width()) + hextra + L + R, roundHalfUp(br.height()) + vextra + 2 + T + B);
}

void CkuvLabelPrivate::_s_movieUpdated(const CkuvRect &r)
{
    KUV_M(CkuvLabel);
    CkuvMovie *mv = movie.data();
    if (!mv || !mv->isValid())
        return;
    const CkuvRect cr = m->contentsRect();
    if (scaledContents) {
        const CkuvImage frame = mv->currentImage();
        const int iw = frame.width(), ih = frame.height();
        // An empty frame would make the divisions below divide by zero.
        if (iw < 1 || ih < 1)
            return;
        // Multiplies before dividing to keep precision in integers: an update 50 wide in a frame
        // 100 wide, shown over contents 200 wide, becomes 50 * 200 / 100 = 100.
        m->update(CkuvRect(cr.left(), cr.top(), r.width() * cr.width() / iw, r.height() * cr.height() / ih));
        return;
    }
    // Starts from the place the whole frame takes in the contents, moves by the offset of the
    // changed part and cuts to its size. A frame placed at (20, 10) with a 30 by 30 change at (5,
    // 5) repaints 30 by 30 from (25, 15).
    CkuvRect pr = m->style()->itemPixmapRect(cr, align, mv->currentImage());
    pr.translate(r.left(), r.top());
    if (pr.width() > r.width())
        pr.setWidth(r.width());
    if (pr.height() > r.height())
        pr.setHeight(r.height());
    m->update(pr);
}

void CkuvLabelPrivate::_s_movieResized(const CkuvSize &s)
{
    KUV_M(CkuvLabel);
    // The hints are dropped before updateGeometry() asks for a new layout, and the whole area of
    // the new size is repainted.
    valid = false;
    _s_movieUpdated(CkuvRect(0, 0, s.width(), s.height()));
    m->updateGeometry();
}

// ---- public ----

CkuvLabel::CkuvLabel(CkuvWidget *parent, int flags) : CkuvFrame(new CkuvLabelPrivate, parent, flags)
{
    // Set after the CkuvFrame constructor has written its own name, so the more derived one
    // stands.
    m_className = "CkuvLabel";
    storeherits("CkuvLabel");
    d_func()->init();
}

CkuvLabel::CkuvLabel(const std::string &text, CkuvWidget *parent, int flags) : CkuvLabel(parent, flags)
{
    setText(text);
}

// The movie's connections capture the private data, so they are cut before that data goes away.
CkuvLabel::~CkuvLabel() { d_func()->clearContents(); }

std::string CkuvLabel::text() const { return d_func()->text; }

void CkuvLabel::setText(const std::string &text)
{
    KUV_D(CkuvLabel);
    // While an image or movie is shown the text is empty, so setting an empty text changes nothing
    // then; clear() is what removes them.
    if (d->text == text)
        return;
    d->clearContents();
    d->text = text;
    d->updateLabel();
}

void CkuvLabel::setNum(int n) { setText(std::to_string(n)); }

void CkuvLabel::setNum(double x)
{
    // Large enough for any double: "%f" writes up to 309 digits before the point and six after it.
    // 2.5 becomes "2.500000".
    char buf[512];
    std::snprintf(buf, sizeof buf, "%f", x);
    setText(buf);
}

void CkuvLabel::clear()
{
    KUV_D(CkuvLabel);
    d->clearContents();
    d->updateLabel();
}

const CkuvImage *CkuvLabel::pixmap() const { return d_func()->image; }

void CkuvLabel::setPixmap(const CkuvImage &image)
{
    KUV_D(CkuvLabel);
    // The same picture needs no new copy. Returning here also protects a caller that passes
    // *pixmap() back in, since clearContents() would delete the very object the reference names.
    if (d->image && d->image->serialNumber() == image.serialNumber()) {
        d->updateLabel();
        return;
    }
    d->clearContents();
    d->image = new CkuvImage(image);
    d->updateLabel();
}

CkuvMovie *CkuvLabel::movie() const { return d_func()->movie.data(); }

void CkuvLabel::setMovie(CkuvMovie *movie)
{
    KUV_D(CkuvLabel);
    // Also disconnects the current movie, so setting the same one again does not leave it
    // connected twice.
    d->clearContents();
    if (!movie)
        return;
    d->movie = movie;
    CkuvConnection::connection(movie, "resized(const CkuvSize&)", this,
                               std::function<void(const CkuvSize &)>([d](const CkuvSize &s) { d->_s_movieResized(s); }),
                               IID_GEN(this, MovieResizedSlot));
    CkuvConnection::connection(movie, "updated(const CkuvRect&)", this,
                               std::function<void(const CkuvRect &)>([d](const CkuvRect &r) { d->_s_movieUpdated(r); }),
                               IID_GEN(this, MovieUpdatedSlot));
    // A running movie refreshes the label through its signals; one that is stopped or paused needs
    // the update here.
    if (movie->state() != CkuvMovie::Running)
        d->updateLabel();
}

KUV::Alignment CkuvLabel::alignment() const { return KUV::Alignment(CkuvFlag(d_func()->align)); }

void CkuvLabel::setAlignment(int alignment)
{
    KUV_D(CkuvLabel);
    // Only the low nine bits are stored, so the comparison masks them too; otherwise stray higher
    // bits would look like a change.
    if ((alignment & 0x1ff) == d->align)
        return;
    d->align = kuint16(alignment & 0x1ff);
    d->updateLabel();
}

int CkuvLabel::margin() const { return d_func()->margin; }

void CkuvLabel::setMargin(int margin)
{
    KUV_D(CkuvLabel);
    if (d->margin == margin)
        return;
    d->margin = margin;
    d->updateLabel();
}

int CkuvLabel::indent() const { return d_func()->indent; }

// A negative value selects the automatic indent, which sizeForWidth() and paintEvent() apply only
// when there is a border.
void CkuvLabel::setIndent(int indent)
{
    KUV_D(CkuvLabel);
    d->indent = kint16(indent);
    d->updateLabel();
}

bool CkuvLabel::hasScaledContents() const { return d_func()->scaledContents; }

void CkuvLabel::setScaledContents(bool on)
{
    KUV_D(CkuvLabel);
    if (d->scaledContents == on)
        return;
    d->scaledContents = on;
    // The copies serve scaled drawing alone, and paintEvent() makes them again when needed. The
    // size hints do not depend on scaling, so a repaint is enough.
    if (!on) {
        delete d->cachedImage;
        d->cachedImage = nullptr;
        delete d->scaledImage;
        d->scaledImage = nullptr;
    }
    update(contentsRect());
}

// Fills the cache for both hints, which is why sizeHint() calls it first. The margins are kept as
// part of the cache key, because CkuvFrame can move them without clearing valid. The minimum
// itself is (-1, -1), so the label sets none.
CkuvSize CkuvLabel::minimumSizeHint() const
{
    const CkuvLabelPrivate *d = d_func();
    CkuvLabelPrivate *md = const_cast<CkuvLabelPrivate *>(d);
    // The frame moves the contents margins: hints of other margins are stale.
    int margins[4];
    getContentsMargins(&margins[0], &margins[1], &margins[2], &margins[3]);
    if (d->valid && std::equal(margins, margins + 4, d->hintMargins))
        return d->msh;
    std::copy(margins, margins + 4, md->hintMargins);
    md->valid = true;
    md->sh = d->sizeForWidth(-1);
    md->msh = CkuvSize(-1, -1);
    return d->msh;
}

CkuvSize CkuvLabel::sizeHint() const
{
    minimumSizeHint();
    return d_func()->sh;
}

int CkuvLabel::heightForWidth(int w) const { return CkuvWidget::heightForWidth(w); }

bool CkuvLabel::event(CkuvEvent *e) { return CkuvWidget::event(e); }

void CkuvLabel::changeEvent(CkuvEvent *e)
{
    KUV_D(CkuvLabel);
    // An image or a movie does not depend on the font, so only text is measured again.
    if (e->type() == CkuvEvent::FontChange && !d->text.empty())
        d->updateLabel();
    CkuvFrame::changeEvent(e);
}

void CkuvLabel::paintEvent(CkuvPaintEvent *)
{
    KUV_D(CkuvLabel);
    CkuvPainter p(this);
    drawFrame(&p);
    CkuvBaseStyle *style = this->style();
    // One pixel more than the margin is left free on each side. With margin 4 that takes 10 from
    // the height, the 2 * 4 + 2 that sizeForWidth() allows for.
    CkuvRect cr = contentsRect().adjusted(d->margin + 1, d->margin + 1, -(d->margin + 1), -(d->margin + 1));
    const int align = CkuvBaseStyle::visualAlignment(0, d->align);

    // A movie is drawn without the text indent and without the scaled cache, since its frame can
    // differ at each paint.
    if (CkuvMovie *mv = d->movie.data()) {
        CkuvImage frame = mv->currentImage();
        if (d->scaledContents && frame.isValid())
            frame = frame.scaled(cr.size());
        style->drawItemPixmap(&p, cr, align, frame);
        return;
    }

    CkuvImage pix = d->image ? *d->image : CkuvImage();
    if (!d->image) {
        // Only text is indented. A positive indent is used as it is, a negative one becomes 2 if
        // there is a border, and otherwise nothing moves.
        int m = -1;
        if (d->indent > 0)
            m = d->indent;
        else if (d->indent < 0 && d->frameWidth != 0)
            m = 2;
        if (m > 0) {
            // Only the edges the text is aligned to move inwards. The default alignment 0x81 with
            // indent 1 shifts the left edge by 1 and leaves the others.
            if (align & 0x1)
                cr.setLeft(cr.left() + m);
            if (align & 0x2)
                cr.setRight(cr.right() - m);
            if (align & 0x20)
                cr.setTop(cr.top() + m);
            if (align & 0x40)
                cr.setBottom(cr.bottom() - m);
        }
    }
    if (d->scaledContents && pix.isValid()) {
        // Scaling always starts from the full-size copy, so repeated resizing does not blur the
        // picture further, and it is redone only when the target size changes. clearContents()
        // drops both copies, so a new image never shows the old one's pixels.
        if (!d->cachedImage)
            d->cachedImage = new CkuvImage(d->image->copy());
        if (!d->scaledImage)
            d->scaledImage = new CkuvImage;
        if (d->scaledImage->size() != cr.size())
            *d->scaledImage = d->cachedImage->scaled(cr.size());
        pix = *d->scaledImage;
    }
    CkuvStyleOption opt(0, 0);
    opt.init(this);
    if (pix.isValid()) {
        // The disabled look goes into the local image only; the cached ones stay as they are for
        // when the label is enabled again.
        if (!isEnabled())
            pix = style->generatedIconPixmap(CkuvBaseStyle::IconDisabled, pix, &opt);
        style->drawItemPixmap(&p, cr, align, pix);
    } else {
        style->drawItemText(&p, cr, align, palette(), isEnabled(), d->text, CkuvPalette::Text, false);
    }
}

bool CkuvLabel::kuv_metacall(CkuvMetaProperty::Call call, const char *name, void **argv)
{
    // Without a name there is nothing to match, and building the string from null would be
    // undefined.
    if (!argv || !name)
        return CkuvWidget::kuv_static_metacall(this, call, name, argv);
    const std::string n = name;
    typedef std::function<int()> Get;
    typedef std::function<void(const int &)> Set;
    if (n == "text")
        return kuvAnswerProperty<std::string>(
   call, argv, "std::string", std::function<std::string()>([this] { return text(); }),
   std::function<void(const std::string &)>([this](const std::string &t) { setText(t); }));
    // Only calls other than reads are answered here; a read passes on to the frame's and the
    // widget's handlers.
    if (n == "pixmap" && call != CkuvMetaProperty::ReadProperty)
        return kuvAnswerProperty<CkuvImage>(
   call, argv, "CkuvImage", std::function<CkuvImage()>(),
   std::function<void(const CkuvImage &)>([this](const CkuvImage &i) { setPixmap(i); }));
    if (n == "scaledContents")
        return kuvAnswerProperty<bool>(
   call, argv, "bool", std::function<bool()>([this] { return hasScaledContents(); }),
   std::function<void(const bool &)>([this](bool b) { setScaledContents(b); }));
    if (n == "alignment")
        return kuvAnswerProperty<int>(call, argv, "KUV::Alignment", Get([this] { return alignment(); }),
                                      Set([this](int v) { setAlignment(v); }));
    if (n == "margin")
        return kuvAnswerProperty<int>(call, argv, "int", Get([this] { return margin(); }),
                                      Set([this](int v) { setMargin(v); }));
    if (n == "indent")
        return kuvAnswerProperty<int>(call, argv, "int", Get([this] { return indent(); }),
                                      Set([this](int v) { setIndent(v); }));
    // Tries the frame's own properties directly, then goes straight to CkuvWidget, since
    // CkuvFrame::kuv_metacall() would only check the same names again.
    if (CkuvFrame::kuv_static_metacall(this, call, name, argv))
        return true;
    return CkuvWidget::kuv_metacall(call, name, argv);
}

} // namespace Zarvik
