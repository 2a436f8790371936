/*
 * Moves rectangular blocks of pixels between a canvas, a clip area, a floating picture and a paint
 * buffer. Drawing goes to a surface's working image, while restoring and clipping read committed
 * pictures, so the order of commits decides what can still be put back.
 */
#include "document/SelectionPixels.h"

#include "base/PixelMemory.h"
#include "document/DrawingSurface.h"

#include <QRegion>
#include <cmath>
#include <cstring>

namespace morvane
{

QImage ClipArea::picture() const
{
    // The lender is asked on each call, so a borrowed picture follows later commits; the surface
    // must outlive the borrowing.
    return lender_ ? lender_->picture() : picture_;
}

QRect ClipArea::areaOn(const QImage& picture) const
{
    return picture.isNull() ? QRect() : clip_.intersected(picture.rect());
}

QRect ClipArea::area() const
{
    return areaOn(picture());
}

QImage ClipArea::clipped() const
{
    const QImage p = picture();
    const QRect r = areaOn(p);
    return r.isEmpty() ? QImage() : clipPicture(p, r);
}

double clampToSide(double v, int side)
{
    if (v < 0) v = 0;
    if (v > side - 1) v = side - 1;
    return v;
}

QRect dragFrame(QPointF anchor, QPointF corner, const QRect& previous)
{
    // The corner's own pixel is not counted: dragging from 10 to 14 gives width 4, pixels 10 to
    // 13.
    const int width = int(std::abs(corner.x() - anchor.x()));
    const int height = int(std::abs(corner.y() - anchor.y()));
    QPoint topLeft = previous.topLeft();
    if (corner.x() != anchor.x() && corner.y() != anchor.y())
        topLeft =
            QPoint(int(std::min(anchor.x(), corner.x())), int(std::min(anchor.y(), corner.y())));
    return QRect(topLeft, QSize(width, height));
}

void restoreCommitted(DrawingSurface& canvas, const QRect& area)
{
    const QRect r = area.intersected(canvas.rect());
    if (r.isEmpty()) return;
    canvas.bitBlt(r.x(), r.y(), r.width(), r.height(), canvas.picture(), r.x(), r.y());
}

void FloatingPicture::drawAt(DrawingSurface& canvas, QPoint at)
{
    if (picture_.isNull()) return;
    const QRect next(at, picture_.size());
    if (!drawn_.isEmpty()) {
        // Moving a 10 x 10 picture from (0, 0) to (3, 0) leaves one strip 3 wide and 10 high to
        // restore.
        const QRegion left = QRegion(drawn_).subtracted(QRegion(next));
        for (const QRect& r : left)
            restoreCommitted(canvas, r);
    }
    canvas.PaintPicture(picture_, at.x(), at.y());
    // Nothing is committed here: a commit while the picture floats would make it part of what
    // later moves restore.
    drawn_ = next;
}

void loadSelectionBuffer(DrawingSurface& buffer, const QImage& selected, QSize frame)
{
    if (frame.width() < 0 || frame.height() < 0) frame = QSize(0, 0);
    if (selected.size() == frame && selected.format() == QImage::Format_RGB32) {
        buffer.adoptImage(selected);
        return;
    }
    // A frame that reaches past the picture: the selected pixels at the top-left, the rest in
    // the buffer's back colour.
    QImage block;
    if (!frame.isEmpty()) {
        block = newFilledPicture(frame, QImage::Format_RGB32, toQRgb(buffer.backColor()));
        // Without memory for the block, the buffer keeps its earlier contents and size.
        if (block.isNull()) return;
        const QImage from = selected.convertToFormat(QImage::Format_RGB32);
        const int w = std::min(frame.width(), from.width());
        const int h = std::min(frame.height(), from.height());
        for (int y = 0; y < h; ++y)
            std::memcpy(block.scanLine(y), from.constScanLine(y), size_t(w) * 4);
    }
    // An empty frame arrives here with a null block, which empties the buffer.
    buffer.adoptImage(block);
}

void storeSelectionBuffer(DrawingSurface& buffer, DrawingSurface& canvas, QPoint at)
{
    // picture() returns only committed pixels, so strokes still in the working image would be
    // missing without this commit.
    buffer.commit();
    canvas.PaintPicture(buffer.picture(), at.x(), at.y());
    canvas.commit();
}

void fillCommitted(DrawingSurface& canvas, const QRect& area, Rgb24 color)
{
    const QRect r = area.intersected(canvas.rect());
    if (!r.isEmpty()) {
        const QImage block = newFilledPicture(r.size(), QImage::Format_RGB32, toQRgb(color));
        if (!block.isNull()) canvas.PaintPicture(block, r.x(), r.y());
    }
    // Runs even when the area misses the canvas, so other pending drawing is committed too.
    canvas.commit();
}

} // namespace morvane
