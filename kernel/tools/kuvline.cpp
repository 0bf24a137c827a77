#include "kernel/tools/kuvline.h"
#include "kernel/tools/kuvgeometryvariant_p.h"

namespace Zarvik {

CkuvLine::~CkuvLine() = default;
CkuvLineF::~CkuvLineF() = default;

bool CkuvLineF::isNull() const { return kuvFuzzyCompare(pt1.x(), pt2.x()) && kuvFuzzyCompare(pt1.y(), pt2.y()); }

KUV_GEOMETRY_VARIANT(CkuvLine, line, Line, CkuvVariant::Line)
KUV_GEOMETRY_VARIANT(CkuvLineF, lineF, LineF, CkuvVariant::LineF)

} // namespace Zarvik
