#pragma once
// The widget that shows a DrawingSurface at its view scale, with the overlay outlines of the
// tools on top. Its size is the surface's size at that scale. It repaints only what changed: at
// 1:1 straight from the working image; zoomed out from an area-averaged copy it keeps per scale
// and brings up to date only where the picture changed; zoomed in as sharp pixel squares built
// for the exposed part alone. The mouse signals report picture pixels at every scale.

#include "base/TaskOwner.h"
#include "document/DrawingSurface.h"
#include "document/ViewScale.h"
#include "tools/Overlays.h"

#include <QCursor>
#include <QHash>
#include <QWidget>
#include <memory>
#include <vector>

namespace morvane
{

class PictureBox : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(bool autoRedraw READ autoRedraw WRITE setAutoRedraw)
    Q_PROPERTY(bool autoSize READ autoSize WRITE setAutoSize)
    Q_PROPERTY(ScaleMode scaleMode READ scaleMode WRITE setScaleMode)

public:
    enum class ScaleMode { Pixels, Twips };
    Q_ENUM(ScaleMode)

    // Shows its own surface, or `shown`, which must outlive the box (a document's).
    explicit PictureBox(QWidget* parent = nullptr, DrawingSurface* shown = nullptr);
    ~PictureBox() override;

    DrawingSurface& surface() { return m_surface; }
    const DrawingSurface& surface() const { return m_surface; }

    bool autoRedraw() const { return m_surface.autoRedraw(); }
    void setAutoRedraw(bool on) { m_surface.setAutoRedraw(on); }
    bool autoSize() const { return m_surface.autoSize(); }
    void setAutoSize(bool on) { m_surface.setAutoSize(on); }

    // Scale units: what scaleWidth/scaleHeight and the mouse signals report. Drawing on the
    // surface is always in pixels.
    ScaleMode scaleMode() const { return m_scaleMode; }
    void setScaleMode(ScaleMode mode) { m_scaleMode = mode; }
    double twipsPerPixelX() const;
    double twipsPerPixelY() const;
    double toScaleX(double pixels) const;
    double toScaleY(double pixels) const;
    double fromScaleX(double units) const;
    double fromScaleY(double units) const;
    double scaleWidth() const { return toScaleX(m_surface.width()); }
    double scaleHeight() const { return toScaleY(m_surface.height()); }

    // The view scale; the picture and the drawing on it stay in picture pixels. A scale at which
    // the view would outgrow its limit is taken down to the largest step that fits.
    ViewScale viewScale() const { return m_view; }
    void setViewScale(const ViewScale& scale);
    // A line between picture pixels, shown only when zoomed in past 400 %.
    bool gridShown() const { return m_grid; }
    void setGridShown(bool on);

    void setCustomCursor(const QCursor& cursor);
    QCursor customCursor() const { return m_customCursor; }

    // Overlays are owned by the box and found by name. Adding a name already in use returns the
    // overlay of that name (a shape takes the new kind), or nullptr when it is of the other type.
    OverlayShape* addShape(const QString& name, ShapeKind kind);
    OverlayShape* shape(const QString& name) const;
    OverlayLine* addLine(const QString& name);
    OverlayLine* line(const QString& name) const;

    // Area of all paint-event rects since the last reset: shows how much was repainted.
    qint64 paintedPixels() const { return m_paintedPixels; }
    void resetPaintedPixels() { m_paintedPixels = 0; }

    // Classic mouse codes: buttons 1 left, 2 right, 4 middle; shift 1, ctrl 2, alt 4.
    static int buttonCode(Qt::MouseButton button);
    static int buttonsCode(Qt::MouseButtons buttons);
    static int shiftCode(Qt::KeyboardModifiers modifiers);
    // Where on the screen the last press was: the mouse signals give only the picture point,
    // which lies elsewhere in the widget at any scale but 100 %.
    QPoint pressGlobalPos() const { return m_pressGlobalPos; }

signals:
    void viewScaleChanged(const morvane::ViewScale& scale);
    // button: the button pressed or released; for mouseMove all buttons held. x, y in scale units.
    void mouseDown(int button, int shift, double x, double y);
    void mouseMove(int button, int shift, double x, double y);
    void mouseUp(int button, int shift, double x, double y);
    void doubleClicked(int button, int shift, double x, double y);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    Overlay* find(const QString& name) const;
    Overlay::Invalidate invalidator();
    void pictureChanged(const QRect& area);
    void surfaceResized();
    // The picture point under the pointer, in pixels.
    QPointF pointerAt(const QMouseEvent* event) const;
    void paintZoomedOut(QPainter& p, const QRect& r);
    void paintZoomedIn(QPainter& p, const QRect& r);
    void paintGrid(QPainter& p, const QRect& r);

    DrawingSurface m_ownSurface;
    DrawingSurface& m_surface;
    std::vector<std::unique_ptr<Overlay>> m_overlays; // painted in the order added
    ScaleMode m_scaleMode = ScaleMode::Pixels;
    QCursor m_customCursor;
    qint64 m_paintedPixels = 0;
    ViewScale m_view;
    QPoint m_pressGlobalPos;
    bool m_grid = false;
    // Zoomed out: tiles of the area-averaged view, each made when first exposed and kept per
    // scale, with the view pixels whose picture pixels changed since it was last brought up to
    // date. A zoom step makes only the tiles the window shows.
    struct ScaledTile {
        QImage image;
        QRect stale;
    };
    static constexpr int kTileSide = 256;
    static constexpr int kMostTiles = 160; // 40 MB of tiles at most
    // Picture pixels to average above which the tiles are made on several threads.
    static constexpr double kSideBySideWork = 250000;
    void refreshTiles(const std::vector<ScaledTile*>& tiles);
    QHash<quint64, ScaledTile> m_tiles;
    QImage m_zoomRows; // zoomed in: the exposed part's squares, reused between paints
    // Threads that make tiles beside this one; last, so that it ends first.
    TaskOwner m_tileHelpers;
};

} // namespace morvane
