#pragma once
// The pixel side of the rectangle selection: the clip area that remembers the selected pixels,
// the frame arithmetic of a drag, a picture floating over the canvas while it is moved, and the
// buffer the painting tools draw into while a frame confines them. Plain classes over
// DrawingSurface and QImage; no window needed.

#include "base/Color.h"

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QSize>

namespace morvane
{

class DrawingSurface;

// A picture plus a clip rectangle in whole pixels; yields the clipped area as a new picture.
class ClipArea
{
public:
    void setPicture(const QImage& picture)
    {
        picture_ = picture;
        lender_ = nullptr;
    }
    void setClip(const QRect& clip) { clip_ = clip; }
    void set(const QImage& picture, const QRect& clip)
    {
        setPicture(picture);
        clip_ = clip;
    }
    // Until the next picture is set, the picture is whatever the surface has committed. A stroke
    // that commits after every dab lends it so, keeping no second hold on the surface's picture:
    // that lets each commit copy only what the dab drew.
    void borrowFrom(const DrawingSurface* surface)
    {
        picture_ = QImage();
        lender_ = surface;
    }
    QImage picture() const;
    QRect clip() const { return clip_; }
    int pictureWidth() const { return picture().width(); }
    int pictureHeight() const { return picture().height(); }
    // The part of the clip rectangle that lies on the picture; empty for a frame of width or
    // height 0.
    QRect area() const;
    bool holdsPixels() const { return !area().isEmpty(); }
    // A copy of the clipped pixels; null when there are none.
    QImage clipped() const;

private:
    QRect areaOn(const QImage& picture) const;
    QImage picture_;
    const DrawingSurface* lender_ = nullptr;
    QRect clip_;
};

// A coordinate of a selection corner kept on the canvas: 0 .. side - 1.
double clampToSide(double v, int side);

// The frame of a selection dragged from anchor to corner, both already clamped: as wide and high
// as the corners are apart. Its left and top follow the smaller corner only when the corners
// differ in both directions; otherwise the frame keeps those of `previous`.
QRect dragFrame(QPointF anchor, QPointF corner, const QRect& previous);

// A picture drawn on the canvas's working image over the committed picture, and moved there.
// Each move puts back only the committed pixels the picture no longer covers, then draws it at
// its new place: the cost follows the picture's size, not the canvas's.
class FloatingPicture
{
public:
    void start(const QImage& picture)
    {
        picture_ = picture;
        drawn_ = QRect();
    }
    void clear() { *this = FloatingPicture(); }
    bool isNull() const { return picture_.isNull(); }
    QImage picture() const { return picture_; }
    QSize size() const { return picture_.size(); }
    // Where the picture was last drawn (canvas pixels, may reach past the canvas); empty before.
    QRect drawn() const { return drawn_; }
    // Draws the picture with its top-left at `at`, restoring what it left.
    void drawAt(DrawingSurface& canvas, QPoint at);

private:
    QImage picture_;
    QRect drawn_;
};

// Puts the committed pixels of `area` back into the working image.
void restoreCommitted(DrawingSurface& canvas, const QRect& area);

// The selection buffer: holds a copy of the selected pixels and exactly the frame's size, so
// nothing drawn into it past the frame can reach the canvas. The copy becomes the buffer's
// working image outright: painting in it costs no further copy.
void loadSelectionBuffer(DrawingSurface& buffer, const QImage& selected, QSize frame);
// Commits the buffer and paints it onto the canvas with its top-left at `at`; the canvas is
// committed too.
void storeSelectionBuffer(DrawingSurface& buffer, DrawingSurface& canvas, QPoint at);

// A block of one colour as large as `area`, painted onto the canvas over `area` and committed.
void fillCommitted(DrawingSurface& canvas, const QRect& area, Rgb24 color);

} // namespace morvane
