/*
 * Supplies values over a plane and traces contour lines through them. contourLines() samples a
 * grid through value(), splits cells into four triangles around their centre and cuts those with
 * the levels. The matrix class answers value() from a table stored row after row, by nearest cell
 * or by bilinear blending; changes to the table's shape or to an interval go through update(),
 * which derives the row count and cell size. Between initRaster() and discardRaster(), valueLine()
 * keeps the columns it found for one line and reuses them for the next, so it changes state
 * although it is const.
 */
#include "plot/items/kuvplotrasterdata.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace Zarvik {

namespace {

// A cell corner or centre: x and y in the coordinates of the contoured rectangle, z the value
// there.
struct Vertex {
    double x, y, z;
};

// The case table of a triangle against the plane z = level, indexed by the classes
// (0 below, 1 on, 2 above) of its three vertices.
const int TriangleCases[3][3][3] = {
    {{0, 0, 8}, {0, 2, 5}, {7, 6, 9}},
    {{0, 3, 4}, {1, 10, 1}, {4, 3, 0}},
    {{9, 6, 7}, {5, 2, 0}, {8, 0, 0}},
};

// NaN fails both comparisons and would count as above, which is why contourLines() drops such
// cells before any triangle is cut.
inline int classOf(double z, double level) { return z < level ? 0 : (z == level ? 1 : 2); }

inline CkuvPointF meet(const Vertex &p, const Vertex &q, double level)
{
    // Linear interpolation along p-q. From x = 0, z = 1 to x = 4, z = 3 at level 1.5: dp = -0.5,
    // dq = 1.5, dz = 2, so x = (0 + 2) / 2 = 1. The case table leads here just for ends on
    // opposite sides of the level, so dz is not 0.
    const double dp = p.z - level, dq = q.z - level, dz = q.z - p.z;
    return CkuvPointF((p.x * dq - q.x * dp) / dz, (p.y * dq - q.y * dp) / dz);
}

// Appends the segment where triangle a-b-c meets the plane, if any.
void intersect(const Vertex &a, const Vertex &b, const Vertex &c, double level, bool skipFlat, CkuvPolygonF &out)
{
    // Heights 1, 3, 3 at level 2 have classes 0, 2, 2 and give case 9: the cuts through c-a and
    // a-b, the two edges that meet at the low vertex. Entry 0 means no segment, as when a single
    // vertex touches the level and the others lie on one side.
    const int kase = TriangleCases[classOf(a.z, level)][classOf(b.z, level)][classOf(c.z, level)];
    CkuvPointF p1, p2;
    switch (kase) {
    case 1: p1 = {a.x, a.y}; p2 = {b.x, b.y}; break;
    case 2: p1 = {b.x, b.y}; p2 = {c.x, c.y}; break;
    case 3: p1 = {c.x, c.y}; p2 = {a.x, a.y}; break;
    case 4: p1 = {a.x, a.y}; p2 = meet(b, c, level); break;
    case 5: p1 = {b.x, b.y}; p2 = meet(c, a, level); break;
    case 6: p1 = {c.x, c.y}; p2 = meet(a, b, level); break;
    case 7: p1 = meet(a, b, level); p2 = meet(b, c, level); break;
    case 8: p1 = meet(b, c, level); p2 = meet(c, a, level); break;
    case 9: p1 = meet(c, a, level); p2 = meet(a, b, level); break;
    // All three vertices lie on the level, so there is no single line. Unless skipped, the
    // triangle is reduced to edge c-a, which with the vertex order used by contourLines() is the
    // cell's outer edge.
    case 10:
        if (skipFlat)
            return;
        p1 = {c.x, c.y};
        p2 = {a.x, a.y};
        break;
    default:
        return;
    }
    // Points come in pairs, each pair a segment of its own; consecutive pairs need not connect.
    out.append(p1);
    out.append(p2);
}

} // namespace

CkuvPlotRasterData::CkuvPlotRasterData() = default;

CkuvPlotRasterData::~CkuvPlotRasterData() = default;

void CkuvPlotRasterData::setInterval(KUV::Axis axis, const CkuvPlotInterval &interval)
{
    // The cast turns a negative axis into a large number, so one comparison rejects both ends.
    if (unsigned(axis) <= 2)
        m_intervals[axis] = interval;
}

CkuvPlotInterval CkuvPlotRasterData::interval(KUV::Axis axis) const
{
    return unsigned(axis) <= 2 ? m_intervals[axis] : CkuvPlotInterval();
}

CkuvRectF CkuvPlotRasterData::pixelHint(const CkuvRectF &) const { return CkuvRectF(0, 0, 0, 0); }

// Nothing to prepare by default. contourLines() calls this before its first value() and
// discardRaster() after its last, so a subclass may hold data for that span.
void CkuvPlotRasterData::initRaster(const CkuvRectF &, const CkuvSize &) {}

void CkuvPlotRasterData::discardRaster() {}

// One value() call per x; a subclass with a quicker way for whole rows overrides this.
void CkuvPlotRasterData::valueLine(const double *xs, double y, double *out, int count) const
{
    for (int i = 0; i < count; ++i)
        out[i] = value(xs[i], y);
}

CkuvPlotRasterData::ContourLines CkuvPlotRasterData::contourLines(const CkuvRectF &rect, const CkuvSize &raster,
                                                                   const CkuvList<double> &levels,
                                                                   ConrecFlags flags) const
{
    ContourLines lines;
    // Returns before initRaster(), so no discardRaster() is owed.
    if (levels.isEmpty() || rect.width() <= 0 || rect.height() <= 0 || raster.width() < 0 || raster.height() < 0)
        return lines;
    const CkuvPlotInterval zRange = interval(ZAxis);
    // Without a valid z interval there is no range to be outside of, and the flag has no effect.
    const bool skipOutOfRange = (flags & SkipOutOfRange) && zRange.isValid();
    const bool skipFlat = (flags & SkipFlatTriangles) != 0;
    // A raster side of 0 makes the step infinite, but the loops then reach no cell.
    const double dx = rect.width() / raster.width();
    const double dy = rect.height() / raster.height();

    // initRaster() and discardRaster() are not const, while this method is.
    auto self = const_cast<CkuvPlotRasterData *>(this);
    self->initRaster(rect, raster);

    Vertex v[5]; // 1..4: the cell's corners; 0: its centre
    // Samples are the corners of cells, so 10 rows of samples enclose 9 rows of cells.
    for (int r = 0; r < raster.height() - 1; ++r) {
        const double y0 = rect.top() + r * dy, y1 = y0 + dy;
        for (int c = 0; c < raster.width() - 1; ++c) {
            const double x0 = rect.left() + c * dx, x1 = x0 + dx;
            if (c == 0) {
                v[1] = {x0, y0, value(x0, y0)};
                v[4] = {x0, y1, value(x0, y1)};
            } else {
                // The left corners take the values of the previous cell's right corners, which
                // saves two value() calls. This must come before v[2] and v[3] are overwritten,
                // and the skips further down must stay after it, or the next cell would inherit
                // stale values.
                v[1] = {x0, y0, v[2].z};
                v[4] = {x0, y1, v[3].z};
            }
            v[2] = {x1, y0, value(x1, y0)};
            v[3] = {x1, y1, value(x1, y1)};

            double zMin = v[1].z, zMax = v[1].z, zSum = 0.0;
            for (int k = 1; k <= 4; ++k) {
                zMin = std::min(zMin, v[k].z);
                zMax = std::max(zMax, v[k].z);
                zSum += v[k].z;
            }
            // One NaN corner makes the sum NaN, so this single test covers all four.
            if (std::isnan(zSum))
                continue;
            if (skipOutOfRange && !(zRange.contains(zMin) && zRange.contains(zMax)))
                continue;
            // Relies on levels in ascending order. Given as 10, 5, a cell reaching from 4 to 7
            // would be dropped here although level 5 crosses it.
            if (zMax < levels.first() || zMin > levels.last())
                continue;
            // The centre takes the mean of the corners: 1, 2, 3 and 6 give 3. It thus lies between
            // zMin and zMax, and the test on the levels below holds for it too.
            v[0] = {x0 + dx / 2, y0 + dy / 2, zSum / 4};
            for (int l = 0; l < levels.size(); ++l) {
                const double level = levels.at(l);
                if (level < zMin || level > zMax)
                    continue;
                // Creates the level's entry on first use. It can stay empty, for instance when the
                // level just touches one corner.
                CkuvPolygonF &polygon = lines[level];
                // Walks around the cell, pairing neighbouring corners with the centre; corner 4
                // wraps to corner 1.
                for (int k = 1; k <= 4; ++k)
                    intersect(v[k], v[0], v[k == 4 ? 1 : k + 1], level, skipFlat, polygon);
            }
        }
    }
    self->discardRaster();
    return lines;
}

struct CkuvPlotMatrixRasterData::PrivateData {
    ResampleMode mode = NearestValue;
    CkuvVector<double> values;
    int numColumns = 0;
    int numRows = 0;
    // Cell size in axis units; 0 when the interval is not valid or the matrix has no full row, and
    // lookups then return NaN.
    double dx = 0.0;
    double dy = 0.0;
    // Between initRaster() and discardRaster(): the xs of the last valueLine() and their
    // columns (-1: outside the x interval). A raster's rows all share one xs, so each row
    // is then a plain gather.
    bool inRaster = false;
    std::vector<double> lineXs;
    std::vector<int> lineColumns;
    // How many of lineColumns run on one by one from the first (x at cell resolution).
    size_t lineRun = 0;

    // No bounds check: row and column must already be inside the matrix.
    double at(int row, int col) const { return values.at(row * numColumns + col); }
};

CkuvPlotMatrixRasterData::CkuvPlotMatrixRasterData() : d_data(new PrivateData) { update(); }

CkuvPlotMatrixRasterData::~CkuvPlotMatrixRasterData() { delete d_data; }

// Needs no update(), as cell sizes and cached columns do not depend on the mode.
void CkuvPlotMatrixRasterData::setResampleMode(ResampleMode mode) { d_data->mode = mode; }

CkuvPlotMatrixRasterData::ResampleMode CkuvPlotMatrixRasterData::resampleMode() const { return d_data->mode; }

void CkuvPlotMatrixRasterData::setInterval(KUV::Axis axis, const CkuvPlotInterval &interval)
{
    // Stored first, because update() reads the interval back.
    CkuvPlotRasterData::setInterval(axis, interval);
    update();
}

void CkuvPlotMatrixRasterData::setValueMatrix(const CkuvVector<double> &values, int numColumns)
{
    d_data->values = values;
    d_data->numColumns = std::max(numColumns, 0);
    update();
}

const CkuvVector<double> CkuvPlotMatrixRasterData::valueMatrix() const { return d_data->values; }

void CkuvPlotMatrixRasterData::setValue(int row, int col, double value)
{
    // Positions outside the matrix are ignored. The line cache holds columns and no values, so it
    // stays right after a change here.
    if (row >= 0 && row < d_data->numRows && col >= 0 && col < d_data->numColumns)
        d_data->values[row * d_data->numColumns + col] = value;
}

int CkuvPlotMatrixRasterData::numColumns() const { return d_data->numColumns; }

int CkuvPlotMatrixRasterData::numRows() const { return d_data->numRows; }

void CkuvPlotMatrixRasterData::update()
{
    PrivateData &d = *d_data;
    // Cached columns were computed from the old interval and cell width, so they are dropped.
    d.lineXs.clear();
    // Integer division leaves out an incomplete last row: 10 values in 4 columns make 2 rows, and
    // lookups do not reach the last two values.
    d.numRows = d.numColumns > 0 ? d.values.size() / d.numColumns : 0;
    d.dx = d.dy = 0.0;
    const CkuvPlotInterval xi = interval(XAxis), yi = interval(YAxis);
    if (xi.isValid() && d.numColumns > 0)
        d.dx = xi.width() / d.numColumns;
    if (yi.isValid() && d.numRows > 0)
        d.dy = yi.width() / d.numRows;
}

CkuvRectF CkuvPlotMatrixRasterData::pixelHint(const CkuvRectF &) const
{
    // The first cell, as origin and size of a grid on which the value is constant. Bilinear values
    // change within a cell, so that mode gets an empty rectangle.
    if (d_data->mode == NearestValue && interval(XAxis).isValid() && interval(YAxis).isValid())
        return CkuvRectF(interval(XAxis).minValue(), interval(YAxis).minValue(), d_data->dx, d_data->dy);
    return CkuvRectF(0, 0, 0, 0);
}

void CkuvPlotMatrixRasterData::initRaster(const CkuvRectF &, const CkuvSize &)
{
    d_data->inRaster = true;
    d_data->lineXs.clear();
}

void CkuvPlotMatrixRasterData::discardRaster()
{
    d_data->inRaster = false;
    // Assigning new vectors releases the memory, which clear() would keep.
    d_data->lineXs = std::vector<double>();
    d_data->lineColumns = std::vector<int>();
}

double CkuvPlotMatrixRasterData::value(double x, double y) const
{
    const PrivateData &d = *d_data;
    const CkuvPlotInterval xi = interval(XAxis), yi = interval(YAxis);
    // A matrix without a full row, or without extent, has nothing to look up; NaN positions
    // pass the interval test, so they are refused here.
    if (std::isnan(x) || std::isnan(y) || d.numColumns <= 0 || d.numRows <= 0 || !(d.dx > 0.0) || !(d.dy > 0.0) || !xi.contains(x) ||
        !yi.contains(y))
        return std::numeric_limits<double>::quiet_NaN();

    if (d.mode == BilinearValue) {
        // Picks the two columns whose centres enclose x. With minimum 0 and dx = 1, x = 2.3 gives
        // col1 = 2 and col0 = 1, centred at 2.5 and 1.5. In the outer half cells one neighbour is
        // missing and both indices name the border cell.
        int col1 = int(std::round((x - xi.minValue()) / d.dx));
        int row1 = int(std::round((y - yi.minValue()) / d.dy));
        int col0 = col1 - 1, row0 = row1 - 1;
        if (col0 < 0)
            col0 = col1;
        else if (col1 >= d.numColumns)
            col1 = col0;
        if (row0 < 0)
            row0 = row1;
        else if (row1 >= d.numRows)
            row1 = row0;
        // Weights of the lower neighbours: for x = 2.3, rx = 2.5 - 2.3 = 0.2, so column 1 counts
        // 0.2 and column 2 counts 0.8. At the upper border rx can be negative, which does no harm
        // as both weights fall on one cell and sum to 1.
        const double rx = (xi.minValue() + (col1 + 0.5) * d.dx - x) / d.dx;
        const double ry = (yi.minValue() + (row1 + 0.5) * d.dy - y) / d.dy;
        return (1 - ry) * ((1 - rx) * d.at(row1, col1) + rx * d.at(row1, col0)) +
               ry * ((1 - rx) * d.at(row0, col1) + rx * d.at(row0, col0));
    }
    // Truncation finds the cell, as x is not below the minimum here. The maximum itself lands one
    // past the end: over 0..8 with 4 columns, x = 8 gives 4 and is pulled back to 3.
    int col = int((x - xi.minValue()) / d.dx);
    int row = int((y - yi.minValue()) / d.dy);
    if (col >= d.numColumns)
        col = d.numColumns - 1;
    if (row >= d.numRows)
        row = d.numRows - 1;
    return d.at(row, col);
}

void CkuvPlotMatrixRasterData::valueLine(const double *xs, double y, double *out, int count) const
{
    PrivateData &d = *d_data; // the line cache changes
    const CkuvPlotInterval xi = interval(XAxis), yi = interval(YAxis);
    // The conditions of value() that do not depend on x. When one fails, or in bilinear mode, the
    // base class asks value() for each x, which blends or returns NaN.
    if (d.mode != NearestValue || d.numColumns <= 0 || d.numRows <= 0 || !(d.dx > 0.0) || !(d.dy > 0.0) ||
        std::isnan(y) || !yi.contains(y)) {
        CkuvPlotRasterData::valueLine(xs, y, out, count);
        return;
    }
    // The row is shared; each x needs only its column, as in value().
    const int row = std::min(int((y - yi.minValue()) / d.dy), d.numRows - 1);
    const double *cells = d.values.constData() + row * d.numColumns;
    const double xMin = xi.minValue(), dx = d.dx;
    const int lastColumn = d.numColumns - 1;
    const bool openMin = xi.borderFlags() & CkuvPlotInterval::ExcludeMinimum;
    const bool openMax = xi.borderFlags() & CkuvPlotInterval::ExcludeMaximum;
    const double xMax = xi.maxValue();
    // A NaN x fails the comparisons and so gets -1 as well, in agreement with value().
    auto column = [&](double x) {
        // xi.contains(x), spelled out for the loop
        if (!(openMin ? x > xMin : x >= xMin) || !(openMax ? x < xMax : x <= xMax))
            return -1;
        return std::min(int((x - xMin) / dx), lastColumn);
    };
    // Outside a raster nothing says that the next line shares these xs, so columns are computed
    // directly and the cache is left alone.
    if (!d.inRaster) {
        for (int i = 0; i < count; ++i) {
            const int c = column(xs[i]);
            out[i] = c < 0 ? std::numeric_limits<double>::quiet_NaN() : cells[c];
        }
        return;
    }
    const size_t n = size_t(std::max(count, 0));
    // Compares contents, not the pointer, since a caller may refill the same buffer. Comparing
    // bytes also lets a repeated NaN match, which == would not.
    if (d.lineXs.size() != n || (n > 0 && std::memcmp(d.lineXs.data(), xs, n * sizeof(double)) != 0)) {
        d.lineXs.assign(xs, xs + n);
        d.lineColumns.resize(n);
        for (size_t i = 0; i < n; ++i)
            d.lineColumns[i] = column(xs[i]);
        // Columns 3, 4, 5, 7 give a run of 3; a first x outside the interval gives 0.
        d.lineRun = n > 0 && d.lineColumns[0] >= 0 ? 1 : 0;
        while (d.lineRun > 0 && d.lineRun < n && d.lineColumns[d.lineRun] == d.lineColumns[0] + int(d.lineRun))
            ++d.lineRun;
    }
    const int *columns = d.lineColumns.data();
    // The run is adjacent cells, so it is copied as one block; the loop after it handles the
    // remaining columns and writes NaN for -1.
    if (d.lineRun > 0)
        std::copy(cells + columns[0], cells + columns[0] + d.lineRun, out);
    for (size_t i = d.lineRun; i < n; ++i)
        out[i] = columns[i] < 0 ? std::numeric_limits<double>::quiet_NaN() : cells[columns[i]];
}

} // namespace Zarvik
