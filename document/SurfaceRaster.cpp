#include "document/SurfaceRaster.h"

#include "base/PixelMemory.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace morvane::raster
{

namespace
{

// Ties (a pixel centre exactly on an edge) count as inside; the slack absorbs rounding noise.
constexpr double kEps = 1e-9;
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr QRgb kOpaque = 0xFF000000u;

// floor((2 t num + den) / (2 den)) for den > 0: the nearest step, halves rounding up. 128-bit
// so that lines between far-away int coordinates cannot overflow.
qint64 nearestStep(qint64 t, qint64 num, qint64 den)
{
    const __int128 n = __int128(2) * t * num + den;
    const __int128 d = __int128(2) * den;
    __int128 q = n / d;
    if ((n % d != 0) && (n < 0)) --q;
    return qint64(q);
}

// Index of the source cell sampled by destination cell i when dn cells show sn cells.
qint64 sampleIndex(qint64 i, qint64 sn, qint64 dn)
{
    return qint64((__int128(2) * i + 1) * sn / (__int128(2) * dn));
}

// Clamps a continuous coordinate to a safe integer range before conversion.
qint64 clampToIndex(double v, qint64 lo, qint64 hi)
{
    if (!(v >= double(lo))) return lo;
    if (v > double(hi)) return hi;
    return qint64(v);
}

// Writes the pixels whose centres lie in [lo, hi] on row y.
void emitSpan(SpanWriter& out, qint64 y, double lo, double hi, QRgb colour)
{
    if (lo > hi) return;
    const qint64 x0 = clampToIndex(std::ceil(lo - 0.5 - kEps), -1, out.width());
    const qint64 x1 = clampToIndex(std::floor(hi - 0.5 + kEps), -1, out.width());
    out.span(y, x0, x1, colour);
}

// Narrows [lo, hi] to the x with a <= k x + m <= b; false when nothing is left.
bool narrow(double k, double m, double a, double b, double& lo, double& hi)
{
    if (std::abs(k) < 1e-12) return m >= a - kEps && m <= b + kEps;
    double p = (a - m) / k;
    double q = (b - m) / k;
    if (p > q) std::swap(p, q);
    lo = std::max(lo, p - kEps);
    hi = std::min(hi, q + kEps);
    return lo <= hi;
}

// Row range [first, last] of pixel centres inside [top, bottom], clipped to the image.
bool rowRange(double top, double bottom, int height, qint64& first, qint64& last)
{
    first = clampToIndex(std::ceil(top - 0.5 - kEps), 0, height);
    last = clampToIndex(std::floor(bottom - 0.5 + kEps), -1, height - 1);
    return first <= last;
}

// Half width of the ellipse (a, b) at vertical offset dy; negative when the row misses it.
// Strict mode leaves out the boundary itself (used for the inside of an outline).
double ellipseHalf(double a, double b, double dy, bool strict)
{
    if (a <= 0 || b <= 0) return -1;
    const double t = dy / b;
    const double tt = t * t;
    if (strict ? tt >= 1 : tt > 1 + kEps) return -1;
    return a * std::sqrt(std::max(0.0, 1 - tt));
}

struct Interval {
    qint64 lo = 1, hi = 0; // empty
    bool empty() const { return lo > hi; }
};

Interval pixelsWithin(double cx, double half, bool strict, int width)
{
    Interval r;
    if (half < 0) return r;
    const double slack = strict ? -kEps : kEps;
    r.lo = clampToIndex(std::ceil(cx - half - 0.5 - slack), -1, width);
    r.hi = clampToIndex(std::floor(cx + half - 0.5 + slack), -1, width);
    return r;
}

} // namespace

void detachReusing(QImage& image, QImage* spare)
{
    if (image.isDetached()) return;
    if (!spare || spare->isNull() || !spare->isDetached() || spare->size() != image.size() ||
        spare->format() != image.format()) {
        makeWritable(image);
        return;
    }
    const qsizetype rowBytes = qsizetype(image.width()) * 4;
    for (int y = 0; y < image.height(); ++y)
        std::memcpy(spare->scanLine(y), image.constScanLine(y), size_t(rowBytes));
    image = std::move(*spare);
    *spare = QImage();
}

SpanWriter::SpanWriter(QImage& image, QImage* spare)
    : m_image(image), m_spare(spare), m_width(image.width()), m_height(image.height())
{
}

QRgb* SpanWriter::row(int y)
{
    if (!m_bits) {
        detachReusing(m_image, m_spare); // the one detach of this operation, if it is shared
        m_bits = m_image.bits();
        m_stride = m_image.bytesPerLine();
    }
    return reinterpret_cast<QRgb*>(m_bits + qsizetype(y) * m_stride);
}

void SpanWriter::span(qint64 y, qint64 x0, qint64 x1, QRgb colour)
{
    if (y < 0 || y >= m_height) return;
    x0 = std::max<qint64>(x0, 0);
    x1 = std::min<qint64>(x1, m_width - 1);
    if (x0 > x1) return;
    QRgb* r = row(int(y));
    std::fill(r + x0, r + x1 + 1, colour | kOpaque);
    m_minX = std::min(m_minX, int(x0));
    m_maxX = std::max(m_maxX, int(x1));
    m_minY = std::min(m_minY, int(y));
    m_maxY = std::max(m_maxY, int(y));
}

QRect SpanWriter::touched() const
{
    if (m_minX > m_maxX) return {};
    return QRect(QPoint(m_minX, m_minY), QPoint(m_maxX, m_maxY));
}

void thinLine(SpanWriter& out, int x1, int y1, int x2, int y2, QRgb colour)
{
    qint64 ax = x1, ay = y1, bx = x2, by = y2;
    const bool xMajor = std::abs(bx - ax) >= std::abs(by - ay);
    if (!xMajor) {
        std::swap(ax, ay);
        std::swap(bx, by);
    }
    if (bx < ax) {
        std::swap(ax, bx);
        std::swap(ay, by);
    }
    const qint64 major = bx - ax, minor = by - ay;
    if (major == 0) {
        out.pixel(x1, y1, colour);
        return;
    }
    // Only the part of the major axis that lies on the image is walked.
    const qint64 limit = (xMajor ? out.width() : out.height()) - 1;
    const qint64 from = std::max<qint64>(ax, 0), to = std::min(bx, limit);
    for (qint64 i = from; i <= to; ++i) {
        const qint64 j = ay + nearestStep(i - ax, minor, major);
        if (xMajor)
            out.pixel(i, j, colour);
        else
            out.pixel(j, i, colour);
    }
}

void capsule(SpanWriter& out, double ax, double ay, double bx, double by, double radius,
             QRgb colour)
{
    if (!std::isfinite(ax) || !std::isfinite(ay) || !std::isfinite(bx) || !std::isfinite(by) ||
        !std::isfinite(radius) || radius <= 0)
        return;
    qint64 first, last;
    if (!rowRange(std::min(ay, by) - radius, std::max(ay, by) + radius, out.height(), first, last))
        return;
    const double dx = bx - ax, dy = by - ay, len = std::hypot(dx, dy);
    const double ux = len > 0 ? dx / len : 0, uy = len > 0 ? dy / len : 0;
    const double r2 = radius * radius;
    for (qint64 j = first; j <= last; ++j) {
        const double yc = double(j) + 0.5;
        double lo = kInf, hi = -kInf;
        // The stroke is convex, so its row is one interval: the hull of the row's pieces.
        for (const auto& [px, py] : {std::pair{ax, ay}, std::pair{bx, by}}) {
            const double e = yc - py;
            if (e * e <= r2 + kEps) {
                const double h = std::sqrt(std::max(0.0, r2 - e * e));
                lo = std::min(lo, px - h);
                hi = std::max(hi, px + h);
            }
        }
        if (len > 0) {
            double rlo = -kInf, rhi = kInf;
            if (narrow(ux, (yc - ay) * uy - ax * ux, 0, len, rlo, rhi) &&
                narrow(-uy, ax * uy + (yc - ay) * ux, -radius, radius, rlo, rhi)) {
                lo = std::min(lo, rlo);
                hi = std::max(hi, rhi);
            }
        }
        emitSpan(out, j, lo, hi, colour);
    }
}

void ellipseRuns(double cx, double cy, double rx, double ry, double penWidth, const QRect& clip,
                 const RunFn& sink)
{
    if (!std::isfinite(cx) || !std::isfinite(cy) || !std::isfinite(rx) || !std::isfinite(ry) ||
        clip.isEmpty())
        return;
    rx = std::abs(rx);
    ry = std::abs(ry);
    const double half = std::max(penWidth, 1.0) / 2;
    const double oa = rx + half, ob = ry + half, ia = rx - half, ib = ry - half;
    qint64 first, last;
    if (!rowRange(cy - ob, cy + ob, clip.bottom() + 1, first, last)) return;
    first = std::max<qint64>(first, clip.top());
    const int right = clip.right() + 1;
    auto outerRow = [&](qint64 j) {
        // Strictly inside: a curve that only touches a pixel centre at a tip would add a lone
        // pixel sticking out of the outline there.
        return pixelsWithin(cx, ellipseHalf(oa, ob, double(j) + 0.5 - cy, true), true, right);
    };
    auto run = [&](qint64 j, qint64 x0, qint64 x1, bool inside) {
        x0 = std::max<qint64>(x0, clip.left());
        x1 = std::min<qint64>(x1, clip.right());
        if (x0 <= x1) sink(j, x0, x1, inside);
    };
    Interval above = outerRow(first - 1), here = outerRow(first);
    for (qint64 j = first; j <= last; ++j) {
        const Interval below = outerRow(j + 1);
        const Interval outer = here;
        if (!outer.empty()) {
            // Inside means inside the inner curve with all four neighbours on the outline or
            // inside: where the band is thinner than a pixel it thickens instead of leaving a
            // gap a 4-connected fill could leak through. A one-pixel pen is just that rule: the
            // outline is the outer edge of the shape, 8-connected and closed.
            Interval inner = penWidth <= 1
                                 ? outer
                                 : pixelsWithin(cx, ellipseHalf(ia, ib, double(j) + 0.5 - cy, true),
                                                true, right);
            inner.lo = std::max({inner.lo, outer.lo + 1, above.lo, below.lo});
            inner.hi = std::min({inner.hi, outer.hi - 1, above.hi, below.hi});
            if (above.empty() || below.empty() || inner.empty()) {
                run(j, outer.lo, outer.hi, false);
            } else {
                run(j, outer.lo, inner.lo - 1, false);
                run(j, inner.lo, inner.hi, true);
                run(j, inner.hi + 1, outer.hi, false);
            }
        }
        above = here;
        here = below;
    }
}

void ellipse(SpanWriter& out, double cx, double cy, double rx, double ry, const EllipseStyle& style)
{
    ellipseRuns(cx, cy, rx, ry, style.penWidth, QRect(0, 0, out.width(), out.height()),
                [&](qint64 y, qint64 x0, qint64 x1, bool inside) {
                    if (!inside)
                        out.span(y, x0, x1, style.outline);
                    else if (style.fill)
                        out.span(y, x0, x1, style.fillColour);
                });
}

void box(SpanWriter& out, qint64 x1, qint64 y1, qint64 x2, qint64 y2, int penWidth, QRgb outline,
         bool fill, QRgb fillColour)
{
    penWidth = std::max(penWidth, 1);
    // An even pen puts its extra pixel on the top-left side, as an even dot does.
    const qint64 before = penWidth / 2, after = penWidth - 1 - before;
    const qint64 left = std::min(x1, x2), right = std::max(x1, x2);
    const qint64 top = std::min(y1, y2), bottom = std::max(y1, y2);
    const qint64 ix0 = left + after + 1, ix1 = right - before - 1;
    const qint64 iy0 = top + after + 1, iy1 = bottom - before - 1;
    const bool hollow = ix0 <= ix1 && iy0 <= iy1;
    const qint64 first = std::max<qint64>(top - before, 0);
    const qint64 last = std::min<qint64>(bottom + after, out.height() - 1);
    for (qint64 j = first; j <= last; ++j) {
        if (hollow && j >= iy0 && j <= iy1) {
            out.span(j, left - before, ix0 - 1, outline);
            if (fill) out.span(j, ix0, ix1, fillColour);
            out.span(j, ix1 + 1, right + after, outline);
        } else {
            out.span(j, left - before, right + after, outline);
        }
    }
}

void filledBox(SpanWriter& out, qint64 x1, qint64 y1, qint64 x2, qint64 y2, int penWidth,
               QRgb colour)
{
    penWidth = std::max(penWidth, 1);
    const qint64 before = penWidth / 2, after = penWidth - 1 - before;
    const qint64 first = std::max<qint64>(std::min(y1, y2) - before, 0);
    const qint64 last = std::min<qint64>(std::max(y1, y2) + after, out.height() - 1);
    for (qint64 j = first; j <= last; ++j)
        out.span(j, std::min(x1, x2) - before, std::max(x1, x2) + after, colour);
}

namespace
{

struct BlitJob {
    uchar* dstBits;
    qsizetype dstStride;
    const uchar* srcBits;
    qsizetype srcStride;
    const std::vector<int>* cols; // source column per clipped destination column, -1 = none
    const std::vector<int>* rows; // source row per clipped destination row, -1 = none
    qint64 x0, y0;                // first clipped destination pixel
};

template <typename Op> void blitRows(const BlitJob& job, Op op)
{
    const auto& cols = *job.cols;
    for (size_t r = 0; r < job.rows->size(); ++r) {
        const int sy = (*job.rows)[r];
        if (sy < 0) continue;
        const auto* s = reinterpret_cast<const QRgb*>(job.srcBits + sy * job.srcStride);
        auto* d =
            reinterpret_cast<QRgb*>(job.dstBits + (job.y0 + qint64(r)) * job.dstStride) + job.x0;
        for (size_t c = 0; c < cols.size(); ++c)
            if (cols[c] >= 0) d[c] = op(s[cols[c]], d[c]) | kOpaque;
    }
}

// Fills map[k] with the source index shown at destination index first + k, or -1.
int buildMap(std::vector<int>& map, qint64 first, qint64 count, qint64 dStart, qint64 dn,
             qint64 sStart, qint64 sn, bool mirror, int srcLimit)
{
    map.resize(size_t(count));
    int valid = 0;
    for (qint64 k = 0; k < count; ++k) {
        qint64 i = first + k - dStart;
        if (mirror) i = dn - 1 - i;
        const qint64 s = sStart + sampleIndex(i, sn, dn);
        map[size_t(k)] = (s >= 0 && s < srcLimit) ? int(s) : -1;
        valid += map[size_t(k)] >= 0;
    }
    return valid;
}

QRect validBounds(const std::vector<int>& cols, const std::vector<int>& rows, qint64 x0, qint64 y0)
{
    auto firstValid = [](const std::vector<int>& v) {
        return std::find_if(v.begin(), v.end(), [](int i) { return i >= 0; }) - v.begin();
    };
    auto lastValid = [](const std::vector<int>& v) {
        return std::find_if(v.rbegin(), v.rend(), [](int i) { return i >= 0; }).base() - v.begin() -
               1;
    };
    return QRect(QPoint(int(x0 + firstValid(cols)), int(y0 + firstValid(rows))),
                 QPoint(int(x0 + lastValid(cols)), int(y0 + lastValid(rows))));
}

void runRop(const BlitJob& job, quint32 rop)
{
    switch (rop) {
    case kSrcPaint:
        return blitRows(job, [](QRgb s, QRgb d) { return s | d; });
    case kSrcAnd:
        return blitRows(job, [](QRgb s, QRgb d) { return s & d; });
    case kSrcInvert:
        return blitRows(job, [](QRgb s, QRgb d) { return s ^ d; });
    case kSrcErase:
        return blitRows(job, [](QRgb s, QRgb d) { return s & ~d; });
    case kNotSrcCopy:
        return blitRows(job, [](QRgb s, QRgb) { return ~s; });
    case kNotSrcErase:
        return blitRows(job, [](QRgb s, QRgb d) { return ~(s | d); });
    case kMergePaint:
        return blitRows(job, [](QRgb s, QRgb d) { return ~s | d; });
    case kDstInvert:
        return blitRows(job, [](QRgb, QRgb d) { return ~d; });
    case kBlackness:
        return blitRows(job, [](QRgb, QRgb) { return QRgb(0); });
    case kWhiteness:
        return blitRows(job, [](QRgb, QRgb) { return QRgb(0xFFFFFF); });
    default:
        return blitRows(job, [](QRgb s, QRgb) { return s; });
    }
}

} // namespace

QRect stretchCopy(QImage& dst, BlitRect d, const QImage& src, BlitRect s, bool mirrorX,
                  bool mirrorY, quint32 rop, QImage* spare)
{
    if (d.w <= 0 || d.h <= 0 || s.w <= 0 || s.h <= 0 || dst.isNull() || src.isNull()) return {};
    const qint64 x0 = std::max<qint64>(d.x, 0), x1 = std::min<qint64>(d.x + d.w, dst.width());
    const qint64 y0 = std::max<qint64>(d.y, 0), y1 = std::min<qint64>(d.y + d.h, dst.height());
    if (x0 >= x1 || y0 >= y1) return {};
    std::vector<int> cols, rows;
    if (!buildMap(cols, x0, x1 - x0, d.x, d.w, s.x, s.w, mirrorX, src.width()) ||
        !buildMap(rows, y0, y1 - y0, d.y, d.h, s.y, s.h, mirrorY, src.height()))
        return {};
    detachReusing(dst, spare);
    BlitJob job{
        dst.bits(), dst.bytesPerLine(), src.constBits(), src.bytesPerLine(), &cols, &rows, x0, y0};
    const bool straight = cols.front() >= 0 && cols.back() - cols.front() == int(cols.size()) - 1 &&
                          !mirrorX && s.w == d.w;
    if (rop == kSrcCopy && straight) {
        const size_t bytes = cols.size() * sizeof(QRgb);
        for (size_t r = 0; r < rows.size(); ++r)
            if (rows[r] >= 0)
                std::memcpy(job.dstBits + (y0 + qint64(r)) * job.dstStride + x0 * 4,
                            job.srcBits + rows[r] * job.srcStride + cols.front() * 4, bytes);
    } else {
        runRop(job, rop);
    }
    return validBounds(cols, rows, x0, y0);
}

namespace
{

struct Seed {
    int x1, x2, y, dy;
};

} // namespace

qint64 floodFill(QImage& image, int x, int y, QRgb target, QRgb fill, QRect* touched, QImage* spare)
{
    if (touched) *touched = QRect();
    target |= kOpaque;
    fill |= kOpaque;
    const int w = image.width(), h = image.height();
    if (x < 0 || y < 0 || x >= w || y >= h || target == fill) return 0;
    if (reinterpret_cast<const QRgb*>(image.constScanLine(y))[x] != target) return 0;

    detachReusing(image, spare);
    uchar* bits = image.bits();
    const qsizetype stride = image.bytesPerLine();
    auto rowAt = [&](int r) { return reinterpret_cast<QRgb*>(bits + qsizetype(r) * stride); };
    qint64 count = 0;
    int minX = x, maxX = x, minY = y, maxY = y;
    // Each seed is a run of row y to look at, reached from row y - dy. Filling a pixel changes
    // its colour, which is what keeps the walk from coming back.
    std::vector<Seed> stack;
    stack.push_back({x, x, y, 1});
    stack.push_back({x, x, y - 1, -1});
    while (!stack.empty()) {
        auto [x1, x2, sy, dy] = stack.back();
        stack.pop_back();
        if (sy < 0 || sy >= h) continue;
        QRgb* row = rowAt(sy);
        int cx = x1;
        if (row[cx] == target) {
            while (cx > 0 && row[cx - 1] == target)
                row[--cx] = fill;
            if (cx < x1) stack.push_back({cx, x1 - 1, sy - dy, -dy});
        }
        while (x1 <= x2) {
            while (x1 < w && row[x1] == target)
                row[x1++] = fill;
            if (x1 > cx) {
                stack.push_back({cx, x1 - 1, sy + dy, dy});
                count += x1 - cx;
                minX = std::min(minX, cx);
                maxX = std::max(maxX, x1 - 1);
                minY = std::min(minY, sy);
                maxY = std::max(maxY, sy);
            }
            if (x1 - 1 > x2) stack.push_back({x2 + 1, x1 - 1, sy - dy, -dy});
            ++x1;
            while (x1 < x2 && row[x1] != target)
                ++x1;
            cx = x1;
        }
    }
    if (touched && count > 0) *touched = QRect(QPoint(minX, minY), QPoint(maxX, maxY));
    return count;
}

} // namespace morvane::raster
