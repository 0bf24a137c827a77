#pragma once
// How a line is stroked: type, width, cap, join, dashes, and a colour or a
// brush. Copies are deep.

#include "kernel/kuvvector.h"
#include "kernel/tools/kuvbrush.h"
#include "kernel/tools/kuvrgba.h"

namespace KUV {
enum PenType { NoLine = 0, SolidLine = 1, DashLine = 2 };
// cairo's line caps and joins.
enum PenCap { ButtCap = 0, RoundCap = 1, SquareCap = 2 };
enum PenJoin { MiterJoin = 0, RoundJoin = 1, BevelJoin = 2 };
} // namespace KUV

namespace Zarvik {

struct CkuvPenData;

class KUV_EXPORT CkuvPen {
public:
    typedef KUV::PenType PenType;
    typedef KUV::PenCap PenCap;
    typedef KUV::PenJoin PenJoin;

    CkuvPen();
    CkuvPen(KUV::PenType type);
    CkuvPen(const CkuvRgba &color);
    CkuvPen(const CkuvRgba &color, double width, KUV::PenType type = KUV::SolidLine, KUV::PenCap cap = KUV::ButtCap,
            KUV::PenJoin join = KUV::MiterJoin);
    CkuvPen(const CkuvRgba &color, int width, KUV::PenType type = KUV::SolidLine, KUV::PenCap cap = KUV::ButtCap,
            KUV::PenJoin join = KUV::MiterJoin);
    CkuvPen(const CkuvBrush &brush, int width);
    CkuvPen(const CkuvBrush &brush, double width);
    CkuvPen(const CkuvBrush &brush, double width, KUV::PenType type, KUV::PenCap cap, KUV::PenJoin join);
    CkuvPen(const CkuvPen &other);
    CkuvPen &operator=(const CkuvPen &other);
    virtual ~CkuvPen();

    KUV::PenType penType() const;
    KUV::PenCap penCap() const;
    KUV::PenJoin penJoin() const;
    CkuvRgba color() const;
    double widthF() const;
    int width() const { return int(widthF()); }

    // Resets the width: 1 for a line, 0 for none.
    void setPenType(KUV::PenType type);
    // Strokes with the colour again.
    void setColor(const CkuvRgba &color);
    // Strokes with the brush from now on.
    void setBrush(const CkuvBrush &brush);
    CkuvBrush brush() const;
    bool isReferenceBrush() const;
    void setWidth(int width);
    void setWidthF(double width);
    void setPenCap(KUV::PenCap cap);
    void setPenJoin(KUV::PenJoin join);
    void setDashes(const CkuvVector<double> &dashes);
    void setDashOffset(double offset);
    // Empty and 0 unless the pen is dashed.
    CkuvVector<double> dashes() const;
    double dashOffset() const;

    bool isValid() const { return penType() != KUV::NoLine; }
    bool isNull() const { return !isValid(); }

    // The right side's brush flag is not looked at.
    bool operator==(const CkuvPen &other) const;
    bool operator!=(const CkuvPen &other) const { return !(*this == other); }

private:
    CkuvPen(int type, double width, const CkuvRgba &color, int cap, int join);
    CkuvPenData *d;
};

KUV_DECLARE_ELEMENT_KIND(CkuvPen, KUV_RELOCATABLE_TYPE)

} // namespace Zarvik
