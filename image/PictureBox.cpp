/*
 * Paints a DrawingSurface at the current view scale and reports mouse events as picture positions.
 * Surface signals queue repaints of the affected view area; paintEvent then draws each exposed
 * rectangle straight from the image at 100 %, from cached scaled tiles when zoomed out, or through
 * one scratch image when zoomed in, with the overlays on top. Tiles fit one scale and one surface
 * size, so a change of either empties the cache, while an edit only marks parts of tiles stale.
 */
#include "image/PictureBox.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <functional>

namespace morvane
{

// A surface passed in is held by reference and has to outlive the box; nullptr selects the box's
// own. The opaque attribute obliges paintEvent to cover everything exposed.
PictureBox::PictureBox(QWidget* parent, DrawingSurface* shown)
    : QWidget(parent), m_surface(shown ? *shown : m_ownSurface)
{
    // Every pixel is painted from the image, and a grown box keeps what it showed.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_StaticContents);
    setMouseTracking(true);
    setFixedSize(m_surface.size());
    connect(&m_surface, &DrawingSurface::changed, this, &PictureBox::pictureChanged);
    connect(&m_surface, &DrawingSurface::resized, this, &PictureBox::surfaceResized);
}

// Edits arrive in picture pixels. Zoomed out, the covering view area joins the stale rectangle of
// each cached tile it touches, so the next paint rescales that part alone. Zoomed in, no scaled
// pixels are reused.
void PictureBox::pictureChanged(const QRect& area)
{
    if (m_view.isIdentity()) {
        update(area);
        return;
    }
    const QRect shown = m_view.coverView(area);
    if (m_view.zoomsOut())
        for (ScaledTile& tile : m_tiles) {
            const QRect part = shown.intersected(tile.image.rect().translated(tile.image.offset()));
            if (!part.isEmpty()) tile.stale |= part;
        }
    update(shown);
}

// The current scale may not be allowed at the new size, so it is clamped again. Tiles go even when
// the scale stays, because their content and edges belong to the old size.
void PictureBox::surfaceResized()
{
    const ViewScale fitting = m_view.clampedFor(m_surface.size());
    m_tiles.clear();
    setFixedSize(fitting.viewSize(m_surface.size()));
    if (fitting != m_view) {
        m_view = fitting;
        emit viewScaleChanged(m_view);
    }
    update();
}

void PictureBox::setViewScale(const ViewScale& scale)
{
    const ViewScale fitting = scale.clampedFor(m_surface.size());
    // Compared after clamping, so asking for more while already at the limit emits nothing.
    if (fitting == m_view) return;
    m_view = fitting;
    m_tiles.clear();
    m_zoomRows = QImage();
    setFixedSize(m_view.viewSize(m_surface.size()));
    update();
    emit viewScaleChanged(m_view);
}

void PictureBox::setGridShown(bool on)
{
    if (on == m_grid) return;
    m_grid = on;
    update();
}

PictureBox::~PictureBox() = default;

double PictureBox::twipsPerPixelX() const
{
    // With 1440 twips to the inch, 96 dpi gives 15 twips a pixel; max() prevents a division by
    // zero.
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

// The callback reads m_view when called, so an overlay made at one scale repaints correctly at a
// later one. Away from 100 %, the margin also covers drawing that reaches past the scaled
// rectangle.
Overlay::Invalidate PictureBox::invalidator()
{
    return [this](const QRect& r) {
        if (r.isEmpty()) return;
        const int m = Overlay::viewMargin(m_view);
        update(m_view.isIdentity() ? r : m_view.coverView(r).adjusted(-m, -m, m, m));
    };
}

// Shapes and lines share one set of names: a known shape is returned with its kind changed, a
// line's name gives nullptr. Returned pointers survive growth of m_overlays, since each overlay is
// allocated separately.
OverlayShape* PictureBox::addShape(const QString& name, ShapeKind kind)
{
    if (Overlay* existing = find(name)) {
        auto* s = dynamic_cast<OverlayShape*>(existing);
        if (s) s->setKind(kind);
        return s;
    }
    m_overlays.push_back(std::make_unique<OverlayShape>(name, kind, invalidator()));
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
    const QRect shown(QPoint(0, 0), m_view.viewSize(image.size()));
    for (const QRect& r : event->region()) {
        m_paintedPixels += qint64(r.width()) * r.height();
        if (!shown.contains(r)) p.fillRect(r, toQColor(m_surface.backColor()));
        const QRect part = r.intersected(shown);
        if (part.isEmpty()) continue;
        if (m_view.isIdentity())
            p.drawImage(part.topLeft(), image, part); // reads the working image in place
        else if (m_view.zoomsOut())
            paintZoomedOut(p, part);
        else
            paintZoomedIn(p, part);
    }
    // Overlays are painted in the order they were added, so later ones lie on top.
    const QRect exposed = event->rect();
    for (const auto& o : m_overlays)
        if (o->viewArea(m_view).intersects(exposed)) o->paint(p, exposed, m_view);
}

void PictureBox::paintZoomedOut(QPainter& p, const QRect& r)
{
    const QImage& image = m_surface.image();
    const QRect shown(QPoint(0, 0), m_view.viewSize(image.size()));
    // A key holds the tile's row in the upper 32 bits and its column in the lower: row 1, column 2
    // gives 0x100000002. r lies inside the view, so no index is negative.
    std::vector<quint64> keys;
    for (int ty = r.top() / kTileSide; ty <= r.bottom() / kTileSide; ++ty)
        for (int tx = r.left() / kTileSide; tx <= r.right() / kTileSide; ++tx)
            keys.push_back((quint64(quint32(ty)) << 32) | quint32(tx));
    // In batches the cache can hold, so that no tile of a batch is dropped while it is made.
    for (size_t start = 0; start < keys.size(); start += kMostTiles) {
        const size_t end = std::min(keys.size(), start + kMostTiles);
        qsizetype missing = 0;
        for (size_t i = start; i < end; ++i)
            missing += m_tiles.contains(keys[i]) ? 0 : 1;
        // Counting first lets the cache be emptied before any tile of the batch is made. Were the
        // limit 100, 90 held and 15 missing would clear it, and the loop below would remake the
        // whole batch.
        if (m_tiles.size() + missing > kMostTiles) m_tiles.clear();
        for (size_t i = start; i < end; ++i) {
            if (m_tiles.contains(keys[i])) continue;
            const int tx = int(quint32(keys[i])), ty = int(keys[i] >> 32);
            const QRect area =
                QRect(tx * kTileSide, ty * kTileSide, kTileSide, kTileSide).intersected(shown);
            // A new tile's pixels are uninitialised, so all of it starts stale, in view
            // coordinates.
            ScaledTile tile{QImage(area.size(), QImage::Format_RGB32), area};
            // The image's offset remembers where in the view the tile lies.
            tile.image.setOffset(area.topLeft());
            m_tiles.insert(keys[i], std::move(tile));
        }
        // Pointers are taken only after the batch's last insert, since an insert may move tiles
        // already held.
        std::vector<ScaledTile*> stale;
        for (size_t i = start; i < end; ++i) {
            ScaledTile& tile = m_tiles[keys[i]];
            if (!tile.stale.isEmpty()) stale.push_back(&tile);
        }
        refreshTiles(stale);
        for (size_t i = start; i < end; ++i) {
            const ScaledTile& tile = m_tiles[keys[i]];
            const QPoint at = tile.image.offset();
            const QRect part = r.intersected(tile.image.rect().translated(at));
            p.drawImage(part.topLeft(), tile.image, part.translated(-at));
        }
    }
}

void PictureBox::refreshTiles(const std::vector<ScaledTile*>& tiles)
{
    const QImage& image = m_surface.image();
    const ViewScale view = m_view;
    // Picture pixels to read: a few brush dabs are done here at once, a zoom step's whole view
    // side by side on the pool's threads.
    const double perViewPixel =
        double(view.den()) * double(view.den()) / (double(view.num()) * double(view.num()));
    // At a scale of 1:4 a view pixel stands for 16 picture pixels, so a stale 100 by 50 area
    // counts as 80,000.
    double work = 0;
    for (const ScaledTile* tile : tiles)
        work += double(tile->stale.width()) * tile->stale.height() * perViewPixel;
    auto refresh = [&image, view](ScaledTile* tile) {
        scaleDownArea(image, view, tile->image, tile->stale, tile->image.offset());
        tile->stale = QRect();
    };
    if (tiles.size() < 2 || work < kSideBySideWork) {
        for (ScaledTile* tile : tiles)
            refresh(tile);
        return;
    }
    // Each job writes its own tile and only reads the shared image. All must have ended on return,
    // because the caller draws the tiles next.
    std::vector<std::function<void()>> jobs;
    for (ScaledTile* tile : tiles)
        jobs.push_back([refresh, tile] { refresh(tile); });
    runSideBySide(m_tileHelpers, std::move(jobs));
}

void PictureBox::paintZoomedIn(QPainter& p, const QRect& r)
{
    // Grows to the larger of each side: 300 by 20 held and 100 by 50 needed gives 300 by 50. Old
    // content is not carried over.
    if (m_zoomRows.width() < r.width() || m_zoomRows.height() < r.height())
        m_zoomRows = QImage(r.size().expandedTo(m_zoomRows.size()), QImage::Format_RGB32);
    scaleUpNearest(m_surface.image(), m_view, m_zoomRows, r);
    p.drawImage(r.topLeft(), m_zoomRows, QRect(QPoint(0, 0), r.size()));
    if (m_grid && m_view.factor() > 4) paintGrid(p, r);
}

void PictureBox::paintGrid(QPainter& p, const QRect& r)
{
    p.save();
    p.setPen(QColor(128, 128, 128, 160));
    const QRect pixels = m_view.coverPicture(r);
    // Runs one past the last pixel to include its far edge. Edges falling outside r are skipped,
    // as covering r can take in pixels that begin before it.
    for (int x = pixels.left(); x <= pixels.right() + 1; ++x) {
        const int at = m_view.viewEdge(x);
        if (at >= r.left() && at <= r.right()) p.drawLine(at, r.top(), at, r.bottom());
    }
    for (int y = pixels.top(); y <= pixels.bottom() + 1; ++y) {
        const int at = m_view.viewEdge(y);
        if (at >= r.top() && at <= r.bottom()) p.drawLine(r.left(), at, r.right(), at);
    }
    p.restore();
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

// The bits match buttonCode's values, so presses and moves can be compared; left and right held
// together give 3.
int PictureBox::buttonsCode(Qt::MouseButtons buttons)
{
    return (buttons & Qt::LeftButton ? 1 : 0) | (buttons & Qt::RightButton ? 2 : 0) |
           (buttons & Qt::MiddleButton ? 4 : 0);
}

int PictureBox::shiftCode(Qt::KeyboardModifiers modifiers)
{
    return (modifiers & Qt::ShiftModifier ? 1 : 0) | (modifiers & Qt::ControlModifier ? 2 : 0) |
           (modifiers & Qt::AltModifier ? 4 : 0);
}

// Undoes the view scale only; the handlers then apply toScaleX and toScaleY for the unit.
QPointF PictureBox::pointerAt(const QMouseEvent* event) const
{
    return m_view.toPicture(event->position());
}

void PictureBox::mousePressEvent(QMouseEvent* event)
{
    // Stored before the signal, so a handler opening a menu finds this press's screen position.
    m_pressGlobalPos = event->globalPosition().toPoint();
    const QPointF pos = pointerAt(event);
    emit mouseDown(buttonCode(event->button()), shiftCode(event->modifiers()), toScaleX(pos.x()),
                   toScaleY(pos.y()));
}

void PictureBox::mouseMoveEvent(QMouseEvent* event)
{
    const QPointF pos = pointerAt(event);
    emit mouseMove(buttonsCode(event->buttons()), shiftCode(event->modifiers()), toScaleX(pos.x()),
                   toScaleY(pos.y()));
}

void PictureBox::mouseReleaseEvent(QMouseEvent* event)
{
    const QPointF pos = pointerAt(event);
    emit mouseUp(buttonCode(event->button()), shiftCode(event->modifiers()), toScaleX(pos.x()),
                 toScaleY(pos.y()));
}

// The second press of a double click reports only the double click, as the classic control does;
// its release still reports mouseUp.
void PictureBox::mouseDoubleClickEvent(QMouseEvent* event)
{
    const QPointF pos = pointerAt(event);
    emit doubleClicked(buttonCode(event->button()), shiftCode(event->modifiers()),
                       toScaleX(pos.x()), toScaleY(pos.y()));
}

} // namespace morvane
