/*
 * Maps between picture pixels and view pixels at an exact fraction m_num/m_den and draws pictures
 * at that scale. The mapping rests on pictureOf, which rounds down; viewOf and viewEdge go the
 * other way with ceiling division, and the rectangle conversions are built from these three. Zoom
 * changes pick from a sorted ladder of steps and test the result with fitsLimit, which measures
 * through viewSize. The two painters take their source borders from pictureOf too, so the area
 * coverPicture reports matches the pixels they read: scaleDownArea averages a box per view pixel,
 * scaleUpNearest repeats single pixels.
 */
#include "document/ViewScale.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <numeric>
#include <vector>

namespace morvane
{

namespace
{

// C++ division truncates towards zero, so a negative inexact quotient is lowered by one: -3 / 2
// gives -1, corrected to -2. Without this, coordinates left of or above the origin would map one
// pixel off.
qint64 floorDiv(qint64 a, qint64 b)
{
    const qint64 q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

// Uses ceil(a/b) = -floor(-a/b): for 5 / 2, floorDiv(-5, 2) is -3, so the result is 3.
qint64 ceilDiv(qint64 a, qint64 b)
{
    return -floorDiv(-a, b);
}

// Clamps to half the int range, which leaves callers room to add or subtract 1 without overflow.
int toInt(qint64 v)
{
    return int(std::clamp<qint64>(v, INT_MIN / 2, INT_MAX / 2));
}

// Must stay in ascending order: stepIn takes the first larger entry, stepOut and clampedFor search
// from the back, and fit treats the last one as the maximum zoom.
constexpr ViewScale kSteps[] = {{1, 8}, {1, 4}, {1, 3}, {1, 2}, {2, 3}, {1, 1},
                                {2, 1}, {3, 1}, {4, 1}, {8, 1}, {16, 1}};
constexpr int kStepCount = int(std::size(kSteps));

// Compares by cross multiplication, so no rounding can make two close scales look equal; this
// needs positive denominators.
bool below(const ViewScale& a, const ViewScale& b)
{
    return a.num() * b.den() < b.num() * a.den();
}

} // namespace

QString ViewScale::percentText() const
{
    const double percent = 100.0 * factor();
    // Below 20 % a tenth tells the small steps apart (12.5 %); above, whole percents.
    const double shown = percent < 20 ? std::round(percent * 10) / 10 : std::round(percent);
    return QString::number(shown, 'f', shown == std::round(shown) ? 0 : 1) + " %";
}

const ViewScale* ViewScale::steps(int* count)
{
    if (count) *count = kStepCount;
    return kSteps;
}

// A scale between two steps, such as one from fit, moves to the next step above it. If that step
// breaks the size limit the scale stays put, since later steps are larger still.
ViewScale ViewScale::stepIn(QSize picture) const
{
    for (const ViewScale& s : kSteps)
        if (below(*this, s)) return s.fitsLimit(picture) ? s : *this;
    return *this;
}

// Skips smaller steps that still break the limit, so one call may drop several steps. With none
// left the scale is unchanged.
ViewScale ViewScale::stepOut(QSize picture) const
{
    for (int i = kStepCount - 1; i >= 0; --i)
        if (below(kSteps[i], *this) && kSteps[i].fitsLimit(picture)) return kSteps[i];
    return *this;
}

ViewScale ViewScale::fit(QSize picture, QSize area)
{
    if (picture.isEmpty() || area.isEmpty()) return {};
    const qint64 pw = picture.width(), ph = picture.height();
    const qint64 aw = area.width(), ah = area.height();
    // Takes the smaller of aw/pw and ah/ph, compared without dividing. A 400x300 picture in a
    // 200x200 area: 200*300 <= 200*400, so the scale is 200/400 and the view is 200x150.
    ViewScale s = aw * ph <= ah * pw ? ViewScale(aw, pw) : ViewScale(ah, ph);
    if (below(kSteps[kStepCount - 1], s)) s = kSteps[kStepCount - 1];
    return s.clampedFor(picture);
}

bool ViewScale::fitsLimit(QSize picture) const
{
    const QSize v = viewSize(picture);
    return v.width() <= kMaxViewSide && v.height() <= kMaxViewSide;
}

ViewScale ViewScale::clampedFor(QSize picture) const
{
    if (fitsLimit(picture)) return *this;
    for (int i = kStepCount - 1; i >= 0; --i)
        if (below(kSteps[i], *this) && kSteps[i].fitsLimit(picture)) return kSteps[i];
    // No ladder step fits, so the longer side is made exactly kMaxViewSide.
    return ViewScale(kMaxViewSide, std::max(picture.width(), picture.height()));
}

// First picture pixel of view pixel v. At 1/4, v = 1 gives 4, and its box runs up to pictureOf(2)
// = 8, exclusive; at 3/1, v = 3, 4 and 5 all give 1.
int ViewScale::pictureOf(int v) const
{
    return toInt(floorDiv(qint64(v) * m_den, m_num));
}

// At 1/4, p = 7 gives ceil(8/4) - 1 = 1, the view pixel with box 4 to 7; at 3/1, p = 5 gives 15.
int ViewScale::viewOf(int p) const
{
    // Zoomed out: the view pixel whose box holds p; zoomed in: the first pixel of p's square.
    if (zoomsOut()) return toInt(ceilDiv((qint64(p) + 1) * m_num, m_den) - 1);
    return toInt(ceilDiv(qint64(p) * m_num, m_den));
}

// Border in front of p, rounded up even when zoomed out: at 1/4, p = 5 gives 2, where viewOf gives
// 1.
int ViewScale::viewEdge(int p) const
{
    return toInt(ceilDiv(qint64(p) * m_num, m_den));
}

QRect ViewScale::edgesInView(const QRect& picture) const
{
    if (isIdentity()) return picture;
    const QRect r = picture.normalized();
    // QRect's right and bottom are inclusive, hence the edge of right + 1, less 1. The max keeps a
    // thin rectangle one view pixel wide: at 1/4, columns 5 to 6 have both edges at 2 and become
    // column 2.
    const int left = viewEdge(r.left()), top = viewEdge(r.top());
    return QRect(QPoint(left, top), QPoint(std::max(left + 1, viewEdge(r.right() + 1)) - 1,
                                           std::max(top + 1, viewEdge(r.bottom() + 1)) - 1));
}

QPointF ViewScale::toPicture(QPointF pos) const
{
    if (isIdentity()) return pos;
    // Returns the middle of the picture pixels under the view pixel: at 1/4, 1.7 lies in box 4 to
    // 8 and gives 6. Zoomed in, pictureOf(v + 1) may equal first, so the max keeps one whole
    // pixel, and every view pixel of its square gives the same centre.
    auto axis = [this](double at) {
        const int v = int(std::floor(at));
        const int first = pictureOf(v);
        const int end = std::max(first + 1, pictureOf(v + 1));
        return (first + end) / 2.0;
    };
    return {axis(pos.x()), axis(pos.y())};
}

QSize ViewScale::viewSize(QSize picture) const
{
    // Rounds up so a partial last box still gets a view pixel: 10 pixels at 1/4 need 3.
    return {toInt(ceilDiv(qint64(picture.width()) * m_num, m_den)),
            toInt(ceilDiv(qint64(picture.height()) * m_num, m_den))};
}

QRect ViewScale::coverView(const QRect& picture) const
{
    if (picture.isEmpty()) return {};
    if (isIdentity()) return picture;
    const QRect r = picture.normalized();
    // Exclusive end. Zoomed out, the view pixel holding the last picture pixel must be included:
    // at 1/4, columns 5 to 6 give view column 1, which edgesInView would miss.
    auto endOf = [this](int last) { return zoomsOut() ? viewOf(last) + 1 : viewOf(last + 1); };
    const int left = viewOf(r.left()), top = viewOf(r.top());
    return QRect(QPoint(left, top), QPoint(std::max(left + 1, endOf(r.right())) - 1,
                                           std::max(top + 1, endOf(r.bottom())) - 1));
}

QRect ViewScale::coverPicture(const QRect& view) const
{
    if (view.isEmpty()) return {};
    if (isIdentity()) return view;
    // Zoomed in, a view rectangle may end inside a pixel's square, so that pixel is counted whole:
    // at 3/1, view columns 3 to 4 end at pictureOf(4) + 1 = 2, while pictureOf(5) would give 1 and
    // lose it.
    auto endOf = [this](int last) {
        return zoomsOut() ? pictureOf(last + 1) : pictureOf(last) + 1;
    };
    return QRect(QPoint(pictureOf(view.left()), pictureOf(view.top())),
                 QPoint(endOf(view.right()) - 1, endOf(view.bottom()) - 1));
}

namespace
{

// Sums one row's run of pixels per channel. Red and blue share a word in lanes of 16 bits, so a
// run is summed in chunks short enough that a lane never carries into the next.
inline void addRun(const QRgb* line, int from, int to, quint32* acc)
{
    // 256 * 255 = 65280 still fits a 16-bit lane.
    constexpr int kChunk = 256;
    for (int x = from; x < to;) {
        const int end = std::min(to, x + kChunk);
        quint32 rb = 0, g = 0;
        for (; x < end; ++x) {
            rb += line[x] & 0x00FF00FF;
            g += line[x] & 0x0000FF00;
        }
        acc[0] += rb >> 16;
        acc[1] += g >> 8;
        acc[2] += rb & 0xFFFF;
    }
}

} // namespace

namespace
{

// Rounded quotients of sums by box sizes up to 256 without a division: a sum below 2^17 times the
// reciprocal rounded up, shifted down by 32, is exactly the quotient.
struct BoxDivider {
    quint64 reciprocal[257] = {};
    constexpr BoxDivider()
    {
        for (quint64 n = 1; n <= 256; ++n)
            reciprocal[n] = ((quint64(1) << 32) + n - 1) / n;
    }
    int operator()(quint32 sum, quint32 n) const
    {
        // Adding n / 2 rounds to nearest: sum 10 over 4 becomes 12 * 2^30 >> 32 = 3.
        return int(((sum + n / 2) * reciprocal[n]) >> 32);
    }
};
constexpr BoxDivider kDivide;

// Boxes of at most 256 pixels, red and blue sharing a word in lanes of 16 bits that cannot carry
// into each other. Each view row first sums its box rows column by column, a straight run the
// compiler does several pixels at a time, and then each view pixel adds its few column sums.
void averageSmallBoxes(const QImage& picture, const ViewScale& scale, QImage& target,
                       const QRect& r, QPoint origin, const std::vector<int>& columns)
{
    const int w = r.width(), ph = picture.height();
    // Column sums are indexed from x0, so the borders in columns are shifted by it below.
    const int x0 = columns.front(), span = columns.back() - x0;
    std::vector<quint32> rbColumn(size_t(std::max(span, 1))), gColumn(rbColumn.size());
    quint32* rb = rbColumn.data();
    quint32* g = gColumn.data();
    for (int vy = r.top(); vy <= r.bottom(); ++vy) {
        const int y0 = std::clamp(scale.pictureOf(vy), 0, ph);
        const int y1 = std::clamp(std::max(y0 + 1, scale.pictureOf(vy + 1)), 0, ph);
        if (y1 <= y0) continue;
        // The first row assigns rather than adds, which also clears the sums of the previous view
        // row.
        const auto* first = reinterpret_cast<const QRgb*>(picture.constScanLine(y0)) + x0;
        for (int x = 0; x < span; ++x) {
            rb[x] = first[x] & 0x00FF00FF;
            g[x] = first[x] & 0x0000FF00;
        }
        for (int y = y0 + 1; y < y1; ++y) {
            const auto* line = reinterpret_cast<const QRgb*>(picture.constScanLine(y)) + x0;
            for (int x = 0; x < span; ++x) {
                rb[x] += line[x] & 0x00FF00FF;
                g[x] += line[x] & 0x0000FF00;
            }
        }
        auto* out =
            reinterpret_cast<QRgb*>(target.scanLine(vy - origin.y())) + r.left() - origin.x();
        const quint32 rows = quint32(y1 - y0);
        for (int i = 0; i < w; ++i) {
            const int from = columns[size_t(i)] - x0, to = columns[size_t(i) + 1] - x0;
            if (to <= from) continue;
            quint32 sumRb = 0, sumG = 0;
            for (int x = from; x < to; ++x) {
                sumRb += rb[x];
                sumG += g[x];
            }
            const quint32 n = quint32(to - from) * rows;
            out[i] =
                qRgb(kDivide(sumRb >> 16, n), kDivide(sumG >> 8, n), kDivide(sumRb & 0xFFFF, n));
        }
    }
}

} // namespace

void scaleDownArea(const QImage& picture, const ViewScale& scale, QImage& target,
                   const QRect& viewRect, QPoint origin)
{
    const QRect r = viewRect.intersected(target.rect().translated(origin));
    if (r.isEmpty() || picture.isNull()) return;
    const int pw = picture.width(), ph = picture.height();
    const int w = r.width();
    std::vector<int> columns(size_t(w) + 1);
    // w + 1 borders: view pixel i averages columns[i] up to columns[i + 1], exclusive, so
    // neighbours neither overlap nor leave gaps.
    for (int i = 0; i <= w; ++i)
        columns[size_t(i)] = std::clamp(scale.pictureOf(r.left() + i), 0, pw);
    // Caps a box at 256 pixels, which both the 16-bit lanes and the reciprocal table require. At
    // 1/15 side is 16 and the fast path just fits; at 1/16 it is 17 and the general loop runs.
    const qint64 side = scale.den() / scale.num() + 1; // the longest run of a box, each way
    if (side * side <= 256) {
        averageSmallBoxes(picture, scale, target, r, origin, columns);
        return;
    }
    std::vector<quint32> acc(size_t(w) * 3);
    for (int vy = r.top(); vy <= r.bottom(); ++vy) {
        const int y0 = std::clamp(scale.pictureOf(vy), 0, ph);
        const int y1 = std::clamp(std::max(y0 + 1, scale.pictureOf(vy + 1)), 0, ph);
        std::fill(acc.begin(), acc.end(), 0u);
        for (int y = y0; y < y1; ++y) {
            const auto* line = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
            for (int i = 0; i < w; ++i)
                addRun(line, columns[size_t(i)], columns[size_t(i) + 1], &acc[size_t(i) * 3]);
        }
        // origin is the view position of the target's top left pixel, so it is subtracted to index
        // the target.
        auto* out =
            reinterpret_cast<QRgb*>(target.scanLine(vy - origin.y())) + r.left() - origin.x();
        for (int i = 0; i < w; ++i) {
            const quint32 n = quint32(columns[size_t(i) + 1] - columns[size_t(i)]) * (y1 - y0);
            // Boxes clamped to nothing at the picture's edge leave the target pixel as it was.
            if (n == 0) continue;
            const quint32* a = &acc[size_t(i) * 3];
            out[i] =
                qRgb(int((a[0] + n / 2) / n), int((a[1] + n / 2) / n), int((a[2] + n / 2) / n));
        }
    }
}

void scaleUpNearest(const QImage& picture, const ViewScale& scale, QImage& target,
                    const QRect& viewRect)
{
    if (picture.isNull() || viewRect.isEmpty()) return;
    const int pw = picture.width(), ph = picture.height();
    const int w = std::min(viewRect.width(), target.width());
    const int h = std::min(viewRect.height(), target.height());
    std::vector<int> columns(size_t(std::max(0, w)));
    // Looked up once, since the columns are the same for each row; clamping repeats the edge pixel
    // outside the picture.
    for (int i = 0; i < w; ++i)
        columns[size_t(i)] = std::clamp(scale.pictureOf(viewRect.left() + i), 0, pw - 1);
    for (int j = 0; j < h; ++j) {
        const int y = std::clamp(scale.pictureOf(viewRect.top() + j), 0, ph - 1);
        const auto* line = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
        auto* out = reinterpret_cast<QRgb*>(target.scanLine(j));
        // Rows showing the same picture row are copies of the one above.
        if (j > 0 && scale.pictureOf(viewRect.top() + j - 1) == y) {
            // The row above is tested unclamped, so rows beyond the picture's edge may be redrawn
            // instead of copied, with the same result.
            std::copy_n(reinterpret_cast<const QRgb*>(target.constScanLine(j - 1)), w, out);
            continue;
        }
        for (int i = 0; i < w; ++i)
            out[i] = line[columns[size_t(i)]];
    }
}

} // namespace morvane
