#include "document/DrawingSurface.h"

#include "base/PictureLimits.h"
#include "base/PixelMemory.h"

#include <QFontMetrics>
#include <QPainter>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <cstring>

namespace morvane
{

namespace
{

QImage toWorkingFormat(const QImage& img)
{
    return img.format() == QImage::Format_RGB32 ? img : img.convertToFormat(QImage::Format_RGB32);
}

bool acceptableSize(int w, int h)
{
    return w >= 0 && h >= 0 && withinCanvasLimits(w, h);
}

// Copies the overlapping top-left block of src into dst (both Format_RGB32).
void copyTopLeft(QImage& dst, const QImage& src)
{
    const int w = std::min(dst.width(), src.width()), h = std::min(dst.height(), src.height());
    if (w <= 0 || h <= 0) return;
    for (int y = 0; y < h; ++y)
        std::memcpy(dst.scanLine(y), src.constScanLine(y), size_t(w) * 4);
}

// A dot of odd diameter is centred on its pixel; an even one on the pixel's top-left corner,
// so that its extent is exactly the diameter either way.
double dotCentre(int coordinate, int width)
{
    return coordinate + ((width % 2) ? 0.5 : 0.0);
}

QStringList splitLines(const QString& text)
{
    QStringList lines = text.split(QLatin1Char('\n'));
    for (QString& l : lines)
        if (l.endsWith(QLatin1Char('\r'))) l.chop(1);
    return lines;
}

QFont aliasedFont(QFont f)
{
    f.setStyleStrategy(QFont::NoAntialias);
    return f;
}

// A negative extent becomes a positive one over the same pixels, toggling the mirror flag.
// `endShift` is 0 when the span is [pos + ext, pos) and 1 when it is (pos + ext, pos].
void unmirror(qint64& pos, qint64& ext, int endShift, bool& mirror)
{
    if (ext >= 0) return;
    pos += ext + endShift;
    ext = -ext;
    mirror = !mirror;
}

} // namespace

DrawingSurface::DrawingSurface(QObject* parent) : QObject(parent) {}

DrawingSurface::DrawingSurface(int width, int height, QObject* parent) : QObject(parent)
{
    tryResize(width, height);
}

bool DrawingSurface::tryResize(int width, int height)
{
    if (!acceptableSize(width, height)) return false;
    if (QSize(width, height) == m_size) return true;
    QImage next;
    if (width > 0 && height > 0) {
        next = newFilledPicture(QSize(width, height), QImage::Format_RGB32, toQRgb(m_backColor));
        if (next.isNull()) return false;
        copyTopLeft(next, m_image);
    }
    m_image = next;
    m_spare = QImage(); // a buffer of the old size is no use any more
    m_size = QSize(width, height);
    emit resized(m_size);
    finish(rect());
    return true;
}

void DrawingSurface::setPicture(const QImage& picture)
{
    m_picture = picture.isNull() ? QImage() : toWorkingFormat(picture);
    const QSize want = m_picture.size();
    if (m_autoSize && !m_picture.isNull() && want != m_size &&
        acceptableSize(want.width(), want.height())) {
        // Taking the picture's size: share it outright instead of filling a blank first.
        m_image = m_picture;
        m_size = want;
        emit resized(m_size);
    } else if (!m_image.isNull()) {
        clearTo(m_picture);
    }
    finish(rect());
}

bool DrawingSurface::adoptImage(const QImage& image)
{
    const QSize want = image.isNull() ? QSize(0, 0) : image.size();
    if (!acceptableSize(want.width(), want.height())) return false;
    m_picture = QImage();
    m_spare = QImage();
    m_image = image.isNull() ? QImage() : toWorkingFormat(image);
    if (want != m_size) {
        m_size = want;
        emit resized(m_size);
    }
    finish(rect());
    return true;
}

void DrawingSurface::commit()
{
    m_sinceCommit = QRect();
    QImage previous = std::move(m_picture);
    m_picture = m_image;
    // The picture committed before, when nothing else holds it any more, becomes the buffer the
    // next drawing copies into instead of taking fresh memory.
    if (previous.isDetached() && previous.size() == m_image.size() &&
        previous.format() == m_image.format())
        m_spare = std::move(previous);
    // Otherwise (the first step after opening, when the history keeps the picture before) a
    // buffer for that copy is made ready in the background.
    else if (!m_image.isNull() && !(m_spare.isDetached() && m_spare.size() == m_image.size()))
        PixelPool::prepareSpare(m_image.sizeInBytes());
}

void DrawingSurface::commitTouched()
{
    const QRect area = m_sinceCommit.intersected(rect());
    if (!m_picture.isDetached() || m_picture.size() != m_image.size() ||
        m_picture.format() != m_image.format() || m_image.isNull())
        return commit();
    const qsizetype bytes = qsizetype(area.width()) * 4;
    for (int y = area.top(); y <= area.bottom(); ++y)
        std::memcpy(m_picture.scanLine(y) + qsizetype(area.left()) * 4,
                    m_image.constScanLine(y) + qsizetype(area.left()) * 4, size_t(bytes));
    m_sinceCommit = QRect();
}

void DrawingSurface::clearTo(const QImage& picture)
{
    if (!picture.isNull() && picture.size() == m_image.size()) {
        m_image = picture;
        return;
    }
    if (!m_image.isDetached() && m_spare.isDetached() && m_spare.size() == m_image.size()) {
        m_image = std::move(m_spare); // about to overwrite every pixel: no copy needed
        m_spare = QImage();
    } else if (!m_image.isDetached()) {
        // About to overwrite every pixel: take fresh memory rather than copy the shared ones.
        QImage fresh = newPicture(m_image.size(), QImage::Format_RGB32);
        if (fresh.isNull()) return;
        m_image = fresh;
    }
    m_image.fill(toQRgb(m_backColor));
    if (!picture.isNull()) copyTopLeft(m_image, picture);
}

void DrawingSurface::finish(const QRect& touched)
{
    m_sinceCommit |= touched;
    if (!touched.isEmpty()) emit changed(touched);
}

void DrawingSurface::Cls()
{
    m_currentX = m_currentY = 0;
    if (m_image.isNull()) return;
    clearTo(m_picture);
    finish(rect());
}

Rgb24 DrawingSurface::Point(int x, int y) const
{
    if (x < 0 || y < 0 || x >= width() || y >= height() || m_image.isNull()) return kNoColor;
    return fromQRgb(reinterpret_cast<const QRgb*>(m_image.constScanLine(y))[x]);
}

void DrawingSurface::PSet(int x, int y, Rgb24 c)
{
    m_currentX = x;
    m_currentY = y;
    raster::SpanWriter out(m_image, &m_spare);
    if (m_drawWidth <= 1)
        out.pixel(x, y, toQRgb(c));
    else
        raster::capsule(out, dotCentre(x, m_drawWidth), dotCentre(y, m_drawWidth),
                        dotCentre(x, m_drawWidth), dotCentre(y, m_drawWidth), m_drawWidth / 2.0,
                        toQRgb(c));
    finish(out.touched());
}

void DrawingSurface::Line(int x1, int y1, int x2, int y2, Rgb24 c, LineMode mode)
{
    m_currentX = x2;
    m_currentY = y2;
    raster::SpanWriter out(m_image, &m_spare);
    const int w = m_drawWidth;
    switch (mode) {
    case LineMode::Line:
        if (w <= 1)
            raster::thinLine(out, x1, y1, x2, y2, toQRgb(c));
        else
            raster::capsule(out, dotCentre(x1, w), dotCentre(y1, w), dotCentre(x2, w),
                            dotCentre(y2, w), w / 2.0, toQRgb(c));
        break;
    case LineMode::Box:
        raster::box(out, x1, y1, x2, y2, w, toQRgb(c), m_fillStyle == FillStyle::Solid,
                    toQRgb(m_fillColor));
        break;
    case LineMode::BoxFilled:
        raster::filledBox(out, x1, y1, x2, y2, w, toQRgb(c));
        break;
    }
    finish(out.touched());
}

void DrawingSurface::Circle(double cx, double cy, double r, Rgb24 c, double aspect)
{
    if (!std::isfinite(cx) || !std::isfinite(cy) || !std::isfinite(r) || !std::isfinite(aspect))
        return;
    m_currentX = cx;
    m_currentY = cy;
    r = std::abs(r);
    aspect = std::abs(aspect);
    const double rx = aspect < 1 ? r : r / aspect;
    const double ry = aspect < 1 ? r * aspect : r;
    raster::EllipseStyle style;
    style.penWidth = m_drawWidth;
    style.outline = toQRgb(c);
    style.fill = m_fillStyle == FillStyle::Solid;
    style.fillColour = toQRgb(m_fillColor);
    raster::SpanWriter out(m_image, &m_spare);
    raster::ellipse(out, cx + 0.5, cy + 0.5, rx, ry, style);
    finish(out.touched());
}

void DrawingSurface::blit(raster::BlitRect d, const QImage& src, raster::BlitRect s, bool mirrorX,
                          bool mirrorY, quint32 rop)
{
    if (m_image.isNull() || src.isNull()) return;
    // A handle of our own: if src shares the working image's data (a self copy, or the picture
    // just committed), writing detaches the working image and the source stays intact.
    const QImage source = toWorkingFormat(src);
    finish(raster::stretchCopy(m_image, d, source, s, mirrorX, mirrorY, rop, &m_spare));
}

void DrawingSurface::PaintPicture(const QImage& pic, int x, int y, int w, int h, QRect src,
                                  quint32 rop)
{
    if (pic.isNull()) return;
    const QRect from = src.isNull() ? pic.rect() : src;
    raster::BlitRect s{from.x(), from.y(), from.width(), from.height()};
    raster::BlitRect d{x, y, w == -1 ? s.w : w, h == -1 ? s.h : h};
    // Negative extents span [start + extent, start) and flip the picture.
    bool mirrorX = false, mirrorY = false;
    for (raster::BlitRect* r : {&s, &d}) {
        unmirror(r->x, r->w, 0, mirrorX);
        unmirror(r->y, r->h, 0, mirrorY);
    }
    blit(d, pic, s, mirrorX, mirrorY, rop);
}

void DrawingSurface::stretchBlt(int dx, int dy, int dw, int dh, const QImage& src, int sx, int sy,
                                int sw, int sh, quint32 rop)
{
    raster::BlitRect d{dx, dy, dw, dh}, s{sx, sy, sw, sh};
    // Device convention: a negative extent spans (start + extent, start].
    bool mirrorX = false, mirrorY = false;
    for (raster::BlitRect* r : {&d, &s}) {
        unmirror(r->x, r->w, 1, mirrorX);
        unmirror(r->y, r->h, 1, mirrorY);
    }
    blit(d, src, s, mirrorX, mirrorY, rop);
}

void DrawingSurface::bitBlt(int dx, int dy, int w, int h, const QImage& src, int sx, int sy,
                            quint32 rop)
{
    if (w <= 0 || h <= 0) return;
    blit({dx, dy, w, h}, src, {sx, sy, w, h}, false, false, rop);
}

void DrawingSurface::Print(const QString& text, bool newLine)
{
    const QFont font = aliasedFont(m_font);
    const QFontMetrics fm(font, m_image.isNull() ? nullptr : &m_image);
    const QStringList lines = splitLines(text);
    const int lineHeight = fm.height();
    QRectF touched;
    // Far-off positions draw nothing (the painter's fixed-point coordinates would overflow)
    // but still move the current point.
    const bool reachable = std::abs(m_currentX) < 1e7 && std::abs(m_currentY) < 1e7;
    if (!m_image.isNull() && reachable) {
        raster::detachReusing(m_image, &m_spare);
        QPainter p(&m_image);
        p.setRenderHint(QPainter::Antialiasing, false);
        p.setRenderHint(QPainter::TextAntialiasing, false);
        p.setFont(font);
        p.setPen(toQColor(m_foreColor));
        for (qsizetype i = 0; i < lines.size(); ++i) {
            const QPointF baseline(i == 0 ? m_currentX : 0.0,
                                   m_currentY + double(i) * lineHeight + fm.ascent());
            p.drawText(baseline, lines[i]);
            // Glyph bounds plus a margin for overhangs the metrics do not report.
            touched |=
                QRectF(fm.boundingRect(lines[i])).translated(baseline).adjusted(-2, -2, 2, 2);
        }
    }
    const double lastX = lines.size() == 1 ? m_currentX : 0.0;
    if (newLine) {
        m_currentX = 0;
        m_currentY += double(lines.size()) * lineHeight;
    } else {
        m_currentX = lastX + fm.horizontalAdvance(lines.back());
        m_currentY += double(lines.size() - 1) * lineHeight;
    }
    finish(touched.toAlignedRect().intersected(rect()));
}

int DrawingSurface::textWidth(const QString& text) const
{
    const QFontMetrics fm(aliasedFont(m_font), m_image.isNull() ? nullptr : &m_image);
    int widest = 0;
    for (const QString& line : splitLines(text))
        widest = std::max(widest, fm.horizontalAdvance(line));
    return widest;
}

int DrawingSurface::textHeight(const QString& text) const
{
    const QFontMetrics fm(aliasedFont(m_font), m_image.isNull() ? nullptr : &m_image);
    return fm.height() * int(splitLines(text).size());
}

void DrawingSurface::setPixelV(int x, int y, Rgb24 c)
{
    raster::SpanWriter out(m_image, &m_spare);
    out.pixel(x, y, toQRgb(c));
    finish(out.touched());
}

int DrawingSurface::floodFillSurface(int x, int y, Rgb24 surfaceColor, Rgb24 fill)
{
    if (m_image.isNull()) return 0;
    QRect touched;
    const qint64 n =
        raster::floodFill(m_image, x, y, toQRgb(surfaceColor), toQRgb(fill), &touched, &m_spare);
    finish(touched);
    return int(n);
}

QByteArray DrawingSurface::bitmapBits() const
{
    if (m_image.isNull()) return {};
    const qsizetype row = qsizetype(width()) * 4;
    QByteArray out(row * height(), Qt::Uninitialized);
    for (int y = 0; y < height(); ++y)
        std::memcpy(out.data() + y * row, m_image.constScanLine(y), size_t(row));
    return out;
}

void DrawingSurface::setBitmapBits(const QByteArray& bits)
{
    if (m_image.isNull() || bits.isEmpty()) return;
    raster::detachReusing(m_image, &m_spare);
    const qsizetype row = qsizetype(width()) * 4;
    const qsizetype total = std::min<qsizetype>(bits.size(), row * height());
    int lastRow = -1;
    for (qsizetype done = 0; done < total; done += row) {
        const int y = int(done / row);
        const qsizetype n = std::min(row, total - done);
        auto* dst = reinterpret_cast<QRgb*>(m_image.scanLine(y));
        std::memcpy(dst, bits.constData() + done, size_t(n));
        for (qsizetype i = 0; i < (n + 3) / 4; ++i)
            dst[i] |= 0xFF000000u; // the working format keeps every pixel opaque
        lastRow = y;
    }
    finish(QRect(0, 0, width(), lastRow + 1));
}

QImage clipPicture(const QImage& pic, const QRect& r)
{
    const QRect area = r.normalized().intersected(pic.rect());
    if (pic.isNull() || area.isEmpty()) return {};
    return toWorkingFormat(copyPicture(pic, area));
}

} // namespace morvane
