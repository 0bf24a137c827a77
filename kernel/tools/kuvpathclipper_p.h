#pragma once
// Boolean operations between two paths. The outlines of both paths become a
// planar graph (every crossing a vertex, curves cut into pieces monotonic in x
// and y); a scan across each edge decides from the winding numbers on its two
// sides whether it bounds the result, and the chosen edges are walked into a
// new path whose inside always has winding number 1.

#include "kernel/tools/kuvpath.h"

#include <utility>
#include <vector>

namespace Zarvik {

class KUV_EXPORT CkuvPathClipper {
public:
    enum Operation { Intersection = 0, Union = 1, Subtraction = 2, Simplification = 3 };
    enum ClipperMode { ClipMode = 0, CheckMode = 1 };

    // Copies both paths: the caller's may change or go before a clip.
    CkuvPathClipper(const CkuvPath &subject, const CkuvPath &clip);

    CkuvPath clip(Operation op);
    // Whether the two filled areas share a point (touching counts).
    bool intersect();
    // Whether the subject's area holds the clip path's whole outline.
    bool contains();

    // Pseudo-angle of a direction: grows with the angle, one turn is 128.
    static double computeAngle(double x, double y);
    // The whole path is one closed axis-aligned rectangle; yields it.
    static bool pathToRect(const CkuvPath &path, CkuvRectF *rect);
    // Sorts pairs listed in ascending order of their second members into the
    // order std::sort gives pairs; the sweeps' sort, linear for spread values.
    static void sortByValue(std::vector<std::pair<double, int>> *pairs);

private:
    // Both paths finite and their bounds meeting; yields the bounds.
    bool mayMeet(CkuvRectF *bs, CkuvRectF *bc) const;

    const CkuvPath m_subject;
    const CkuvPath m_clip;
    Operation m_op = Intersection;
    int m_subjectMask;
    int m_clipMask;
};

} // namespace Zarvik
