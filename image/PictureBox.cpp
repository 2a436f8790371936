/*
 * Turns changes reported by the drawing surface into repaints, and mouse events into signals
 * carrying integer codes and scale units. The surface's changed and resized signals and the
 * overlays' callbacks end in update(), and paintEvent then draws the exposed part of the image
 * with the overlays over it. Shapes and lines share one list and one set of names. The scale mode
 * is read at each conversion, so switching it affects later signals without a repaint.
 */
#include "image/PictureBox.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

namespace morvane
{

PictureBox::PictureBox(QWidget* parent) : QWidget(parent)
{
    // Every pixel is painted from the image, and a grown box keeps what it showed.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_StaticContents);
    setMouseTracking(true);
    // The surface was built before the connections below, so its starting size is applied here by
    // hand.
    setFixedSize(m_surface.size());
    connect(&m_surface, &DrawingSurface::changed, this, [this](const QRect& r) { update(r); });
    connect(&m_surface, &DrawingSurface::resized, this, [this](const QSize& s) {
        setFixedSize(s);
        // Static contents limit a growing box's repaint to the new strips; the full update redraws
        // the old part as well.
        update();
    });
}

PictureBox::~PictureBox() = default;

double PictureBox::twipsPerPixelX() const
{
    // A twip is 1/1440 inch, so at 96 dpi a pixel is 15 twips and 100 pixels convert to 1500. The
    // lower bound of 1 keeps a zero dpi from dividing by zero.
    return 1440.0 / std::max(1, logicalDpiX());
}

double PictureBox::twipsPerPixelY() const
{
    return 1440.0 / std::max(1, logicalDpiY());
}

double PictureBox::toScaleX(double pixels) const
{
    return m_scaleMode == ScaleMode::Twips ? pixels * twipsPerPixelX() : pixels;
}

double PictureBox::toScaleY(double pixels) const
{
    return m_scaleMode == ScaleMode::Twips ? pixels * twipsPerPixelY() : pixels;
}

double PictureBox::fromScaleX(double units) const
{
    return m_scaleMode == ScaleMode::Twips ? units / twipsPerPixelX() : units;
}

double PictureBox::fromScaleY(double units) const
{
    return m_scaleMode == ScaleMode::Twips ? units / twipsPerPixelY() : units;
}

void PictureBox::setCustomCursor(const QCursor& cursor)
{
    m_customCursor = cursor;
    setCursor(cursor);
}

Overlay* PictureBox::find(const QString& name) const
{
    for (const auto& o : m_overlays)
        if (o->name() == name) return o.get();
    return nullptr;
}

Overlay::Invalidate PictureBox::invalidator()
{
    return [this](const QRect& r) {
        if (!r.isEmpty()) update(r);
    };
}

OverlayShape* PictureBox::addShape(const QString& name, ShapeKind kind)
{
    if (Overlay* existing = find(name)) {
        auto* s = dynamic_cast<OverlayShape*>(existing);
        if (s) s->setKind(kind);
        return s;
    }
    m_overlays.push_back(std::make_unique<OverlayShape>(name, kind, invalidator()));
    // The cast needs no check, as the element was made one line up. The pointer survives later
    // additions, because a growing vector moves only the unique_ptrs.
    return static_cast<OverlayShape*>(m_overlays.back().get());
}

OverlayShape* PictureBox::shape(const QString& name) const
{
    return dynamic_cast<OverlayShape*>(find(name));
}

OverlayLine* PictureBox::addLine(const QString& name)
{
    if (Overlay* existing = find(name)) return dynamic_cast<OverlayLine*>(existing);
    m_overlays.push_back(std::make_unique<OverlayLine>(name, invalidator()));
    return static_cast<OverlayLine*>(m_overlays.back().get());
}

OverlayLine* PictureBox::line(const QString& name) const
{
    return dynamic_cast<OverlayLine*>(find(name));
}

void PictureBox::paintEvent(QPaintEvent* event)
{
    QPainter p(this);
    const QImage& image = m_surface.image();
    for (const QRect& r : event->region()) {
        m_paintedPixels += qint64(r.width()) * r.height();
        // Qt erases nothing under an opaque widget, so a rectangle reaching past the image gets
        // the back colour first; the image part is then drawn over it.
        if (!image.rect().contains(r)) p.fillRect(r, toQColor(m_surface.backColor()));
        const QRect part = r.intersected(image.rect());
        if (!part.isEmpty())
            p.drawImage(part.topLeft(), image, part); // reads the working image in place
    }
    const QRect exposed = event->rect();
    for (const auto& o : m_overlays)
        if (o->area().intersects(exposed)) o->paint(p, exposed);
}

int PictureBox::buttonCode(Qt::MouseButton button)
{
    switch (button) {
    case Qt::LeftButton:
        return 1;
    case Qt::RightButton:
        return 2;
    case Qt::MiddleButton:
        return 4;
    default:
        return 0;
    }
}

int PictureBox::buttonsCode(Qt::MouseButtons buttons)
{
    // Unlike buttonCode this adds up the held buttons: left and right together give 3.
    return (buttons & Qt::LeftButton ? 1 : 0) | (buttons & Qt::RightButton ? 2 : 0) |
           (buttons & Qt::MiddleButton ? 4 : 0);
}

int PictureBox::shiftCode(Qt::KeyboardModifiers modifiers)
{
    return (modifiers & Qt::ShiftModifier ? 1 : 0) | (modifiers & Qt::ControlModifier ? 2 : 0) |
           (modifiers & Qt::AltModifier ? 4 : 0);
}

void PictureBox::mousePressEvent(QMouseEvent* event)
{
    const QPointF pos = event->position();
    emit mouseDown(buttonCode(event->button()), shiftCode(event->modifiers()), toScaleX(pos.x()),
                   toScaleY(pos.y()));
}

void PictureBox::mouseMoveEvent(QMouseEvent* event)
{
    const QPointF pos = event->position();
    // A move has no button of its own, hence the held set; with mouse tracking on, moves also
    // arrive with none held and report 0.
    emit mouseMove(buttonsCode(event->buttons()), shiftCode(event->modifiers()), toScaleX(pos.x()),
                   toScaleY(pos.y()));
}

void PictureBox::mouseReleaseEvent(QMouseEvent* event)
{
    const QPointF pos = event->position();
    emit mouseUp(buttonCode(event->button()), shiftCode(event->modifiers()), toScaleX(pos.x()),
                 toScaleY(pos.y()));
}

// The second press of a double click reports only the double click, as the classic control does;
// its release still reports mouseUp.
void PictureBox::mouseDoubleClickEvent(QMouseEvent* event)
{
    // The base handler is not called, because it would forward to mousePressEvent and emit
    // mouseDown too.
    const QPointF pos = event->position();
    emit doubleClicked(buttonCode(event->button()), shiftCode(event->modifiers()),
                       toScaleX(pos.x()), toScaleY(pos.y()));
}

} // namespace morvane
