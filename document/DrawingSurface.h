#pragma once
// The drawing surface every picture operation works on: a working image that receives all
// drawing, and a persistent picture that is only ever replaced, never drawn into, so a committed
// picture can be kept by the history or the clipboard while painting goes on.
//
// Coordinates are pixels. Colours are Rgb24 values; conversion to Qt pixels happens here only.
// All drawing is aliased: every pixel gets exactly one of the colours asked for.

#include "base/Color.h"
#include "document/SurfaceRaster.h"

#include <QFont>
#include <QImage>
#include <QObject>
#include <QRect>
#include <QSize>

namespace morvane
{

enum class FillStyle { Solid = 0, Transparent = 1 };
enum class LineMode { Line, Box, BoxFilled };

class DrawingSurface : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int backColor READ backColor WRITE setBackColor)
    Q_PROPERTY(int foreColor READ foreColor WRITE setForeColor)
    Q_PROPERTY(int fillColor READ fillColor WRITE setFillColor)
    Q_PROPERTY(int drawWidth READ drawWidth WRITE setDrawWidth)
    Q_PROPERTY(QFont font READ font WRITE setFont)
    Q_PROPERTY(double currentX READ currentX WRITE setCurrentX)
    Q_PROPERTY(double currentY READ currentY WRITE setCurrentY)
    Q_PROPERTY(bool autoSize READ autoSize WRITE setAutoSize)
    Q_PROPERTY(bool autoRedraw READ autoRedraw WRITE setAutoRedraw)

public:
    explicit DrawingSurface(QObject* parent = nullptr);
    DrawingSurface(int width, int height, QObject* parent = nullptr);

    int width() const { return m_size.width(); }
    int height() const { return m_size.height(); }
    QSize size() const { return m_size; }
    QRect rect() const { return QRect(0, 0, width(), height()); }
    // Keeps the top-left pixels; new area gets the back colour. Refuses (false, nothing changed)
    // negative sizes, sizes over the canvas limits (base/PictureLimits.h) and failed allocations. 0
    // gives an empty surface.
    bool tryResize(int width, int height);
    void resize(int width, int height) { tryResize(width, height); }

    const QImage& image() const { return m_image; }
    QImage picture() const { return m_picture; }
    // Null removes the picture and keeps the size; with autoSize the surface takes its size.
    void setPicture(const QImage& picture);
    // picture := working image. Shared, not copied: the next drawing detaches the working image.
    void commit();
    // The same result for strokes that commit after every small dab: when nothing else holds the
    // committed picture, only the pixels drawn since the last commit are copied into it, so the
    // working image stays unshared and the next dab copies nothing. Otherwise as commit().
    void commitTouched();
    // Working image := image, taking its size; the committed picture is dropped. Shared, not
    // copied: once the caller lets go of the image, drawing on the surface copies nothing.
    // Refuses (false, nothing changed) a size over the limits.
    bool adoptImage(const QImage& image);

    bool autoSize() const { return m_autoSize; }
    void setAutoSize(bool on) { m_autoSize = on; }
    // Kept for the forms; the working image always survives repaints here.
    bool autoRedraw() const { return m_autoRedraw; }
    void setAutoRedraw(bool on) { m_autoRedraw = on; }

    Rgb24 backColor() const { return m_backColor; }
    void setBackColor(Rgb24 c) { m_backColor = c & 0xFFFFFF; }
    Rgb24 foreColor() const { return m_foreColor; }
    void setForeColor(Rgb24 c) { m_foreColor = c & 0xFFFFFF; }
    Rgb24 fillColor() const { return m_fillColor; }
    void setFillColor(Rgb24 c) { m_fillColor = c & 0xFFFFFF; }
    int drawWidth() const { return m_drawWidth; }
    void setDrawWidth(int w) { m_drawWidth = qBound(1, w, 32767); }
    FillStyle fillStyle() const { return m_fillStyle; }
    void setFillStyle(FillStyle s) { m_fillStyle = s; }
    QFont font() const { return m_font; }
    void setFont(const QFont& f) { m_font = f; }
    double currentX() const { return m_currentX; }
    void setCurrentX(double x) { m_currentX = x; }
    double currentY() const { return m_currentY; }
    void setCurrentY(double y) { m_currentY = y; }

    // Working image := picture (drawn at the top left on the back colour); current point to 0.
    void Cls();
    // Colour of the working image, or -1 outside.
    Rgb24 Point(int x, int y) const;
    // One pixel, or a round dot of diameter drawWidth. Moves the current point there.
    void PSet(int x, int y, Rgb24 c);
    // Line in drawWidth with round ends; Box: outline, inside in fillColor when fillStyle is
    // Solid; BoxFilled: the whole box in c. Moves the current point to (x2, y2).
    void Line(int x1, int y1, int x2, int y2, Rgb24 c, LineMode mode = LineMode::Line);
    // Ellipse outline in drawWidth, inside in fillColor when fillStyle is Solid. aspect < 1:
    // r is the horizontal radius and r * aspect the vertical; > 1: r vertical, r / aspect
    // horizontal.
    void Circle(double cx, double cy, double r, Rgb24 c, double aspect = 1.0);
    // Draws src (whole picture when null) of pic at (x, y) stretched to w x h (nearest
    // neighbour). w or h of -1 means the source's own size. Another negative extent mirrors:
    // the destination then spans [x + w, x), as a flip by PaintPicture(p, W, 0, -W, H) expects.
    // A source rect with a negative width or height mirrors the same way.
    void PaintPicture(const QImage& pic, int x, int y, int w = -1, int h = -1, QRect src = QRect(),
                      quint32 rop = kSrcCopy);
    // Text at the current point in foreColor with the font, transparent background. Line breaks
    // in the text start new lines at the left edge. With newLine, the current point then moves to
    // the left edge of the next line; without, it stays after the text.
    void Print(const QString& text, bool newLine = true);
    int textWidth(const QString& text) const;
    int textHeight(const QString& text = QString()) const;

    // Device-style calls.
    Rgb24 getPixel(int x, int y) const { return Point(x, y); }
    void setPixelV(int x, int y, Rgb24 c);
    // Repaints the 4-connected region of exactly surfaceColor holding (x, y) with fill; returns
    // the pixels changed (0 when the start pixel has another colour or fill == surfaceColor).
    int floodFillSurface(int x, int y, Rgb24 surfaceColor, Rgb24 fill);
    // A negative extent mirrors: the destination spans (dx + dw, dx], the source likewise.
    void stretchBlt(int dx, int dy, int dw, int dh, const QImage& src, int sx, int sy, int sw,
                    int sh, quint32 rop = kSrcCopy);
    void bitBlt(int dx, int dy, int w, int h, const QImage& src, int sx, int sy,
                quint32 rop = kSrcCopy);
    // Raw rows of the working image: 4 bytes per pixel (blue, green, red, 255), no padding.
    QByteArray bitmapBits() const;
    // Writes up to the image's byte count into the working image (the committed picture stays
    // as it was). The fourth byte of each pixel is ignored.
    void setBitmapBits(const QByteArray& bits);

signals:
    void changed(const QRect& area);
    void resized(const QSize& size);

private:
    void clearTo(const QImage& picture);
    void finish(const QRect& touched);
    void blit(raster::BlitRect d, const QImage& src, raster::BlitRect s, bool mirrorX, bool mirrorY,
              quint32 rop);

    QSize m_size{0, 0}; // kept apart: a surface 0 pixels in one direction has no image
    QImage m_image;     // working image, Format_RGB32; null when the size is empty
    QImage m_picture;   // committed picture, Format_RGB32 or null
    QImage m_spare;     // an earlier committed buffer nothing else holds, reused by the next detach
    QRect m_sinceCommit; // every pixel the working image took since the last commit
    bool m_autoSize = false;
    bool m_autoRedraw = false;
    Rgb24 m_backColor = 0xFFFFFF;
    Rgb24 m_foreColor = 0;
    Rgb24 m_fillColor = 0;
    int m_drawWidth = 1;
    FillStyle m_fillStyle = FillStyle::Transparent;
    QFont m_font;
    double m_currentX = 0;
    double m_currentY = 0;
};

// Cuts r (clamped to the picture) out of pic as a new picture; null when nothing is left.
QImage clipPicture(const QImage& pic, const QRect& r);

} // namespace morvane
