#pragma once
// Exact-colour rasterisers behind DrawingSurface. Everything writes whole runs of a row through
// scanline pointers into a Format_RGB32 image and reports the bounding rect it touched, so the
// surface can repaint just that area. No antialiasing anywhere: a pixel gets exactly one of the
// colours asked for, which the flood fill relies on.

#include <QImage>
#include <QRect>
#include <functional>

namespace morvane
{

// Raster operations of the block transfers, with their classic values.
constexpr quint32 kSrcCopy = 0x00CC0020;
constexpr quint32 kSrcPaint = 0x00EE0086;   // source OR destination
constexpr quint32 kSrcAnd = 0x008800C6;     // source AND destination
constexpr quint32 kSrcInvert = 0x00660046;  // source XOR destination
constexpr quint32 kSrcErase = 0x00440328;   // source AND NOT destination
constexpr quint32 kNotSrcCopy = 0x00330008; // NOT source
constexpr quint32 kNotSrcErase = 0x001100A6;
constexpr quint32 kMergePaint = 0x00BB0226; // NOT source OR destination
constexpr quint32 kDstInvert = 0x00550009;
constexpr quint32 kBlackness = 0x00000042;
constexpr quint32 kWhiteness = 0x00FF0062;

} // namespace morvane

namespace morvane::raster
{

// Writes clipped horizontal runs and remembers what it touched. Takes the image's bits lazily,
// so an operation that lands entirely outside never detaches a shared (committed) image.
// Makes `image` writable. When it shares its pixels (with a committed picture) and `spare` is
// an unshared buffer of the same size and format, the pixels are copied into the spare, which
// then becomes the image: a copy into memory already in use costs a fraction of fresh pages.
// Without a spare the copy goes into a pooled buffer (makeWritable).
void detachReusing(QImage& image, QImage* spare);

class SpanWriter
{
public:
    // The image detaches (reusing `spare` when it can) only when a pixel is really written.
    explicit SpanWriter(QImage& image, QImage* spare = nullptr);

    int width() const { return m_width; }
    int height() const { return m_height; }
    // Inclusive run [x0, x1] on row y; anything outside the image is dropped.
    void span(qint64 y, qint64 x0, qint64 x1, QRgb colour);
    void pixel(qint64 x, qint64 y, QRgb colour) { span(y, x, x, colour); }
    QRect touched() const;

private:
    QRgb* row(int y);

    QImage& m_image;
    QImage* m_spare;
    uchar* m_bits = nullptr;
    qsizetype m_stride = 0;
    int m_width;
    int m_height;
    int m_minX = INT_MAX, m_minY = INT_MAX, m_maxX = INT_MIN, m_maxY = INT_MIN;
};

// Width-1 line including both end points (the Bresenham pixels), clipped to the image.
void thinLine(SpanWriter& out, int x1, int y1, int x2, int y2, QRgb colour);

// All pixels whose centres lie within radius of the segment (a round-capped stroke). Coordinates
// are continuous: pixel (i, j) has its centre at (i + 0.5, j + 0.5).
void capsule(SpanWriter& out, double ax, double ay, double bx, double by, double radius,
             QRgb colour);

// Ellipse centred at (cx, cy) (continuous) with radii rx, ry, outlined with a band of penWidth
// centred on the curve. When fill is true the inside of the band gets fillColour.
struct EllipseStyle {
    double penWidth = 1;
    QRgb outline = 0xFF000000;
    bool fill = false;
    QRgb fillColour = 0xFF000000;
};
void ellipse(SpanWriter& out, double cx, double cy, double rx, double ry,
             const EllipseStyle& style);

// The same ellipse as runs of one row, clipped to clip: outline runs (inside false) and the run
// inside the outline (inside true). Used where the runs are not plain image writes.
using RunFn = std::function<void(qint64 y, qint64 x0, qint64 x1, bool inside)>;
void ellipseRuns(double cx, double cy, double rx, double ry, double penWidth, const QRect& clip,
                 const RunFn& sink);

// Rectangle with inclusive corners; pen of penWidth around it, the interior optionally filled.
void box(SpanWriter& out, qint64 x1, qint64 y1, qint64 x2, qint64 y2, int penWidth, QRgb outline,
         bool fill, QRgb fillColour);
void filledBox(SpanWriter& out, qint64 x1, qint64 y1, qint64 x2, qint64 y2, int penWidth,
               QRgb colour);

// Block transfer with nearest-neighbour stretching. Rects have positive extents (in 64 bits so
// huge requests cannot overflow); the mirror flags flip the destination. Source pixels outside
// the source image leave the destination untouched. Both images must be Format_RGB32 and must
// be different QImage objects (they may share data; the destination then detaches first).
// An unknown raster operation copies. Returns the destination area written.
struct BlitRect {
    qint64 x, y, w, h;
};
QRect stretchCopy(QImage& dst, BlitRect d, const QImage& src, BlitRect s, bool mirrorX,
                  bool mirrorY, quint32 rop, QImage* spare = nullptr);

// Repaints the 4-connected region of exactly `target` that contains (x, y) with `fill`. Span
// based, iterative; returns the number of pixels changed and sets *touched to their bounds.
qint64 floodFill(QImage& image, int x, int y, QRgb target, QRgb fill, QRect* touched,
                 QImage* spare = nullptr);

} // namespace morvane::raster
