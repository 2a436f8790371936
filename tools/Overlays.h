#pragma once
// Outlines the tools show over a picture box (selection frame, brush outline, rubber bands).
// They are painted on top of the picture at paint time and never enter the picture's pixels.
// Every change asks the owner to repaint the area the overlay covered before and after it.

#include "base/Color.h"
#include "document/ViewScale.h"

#include <QPoint>
#include <QRect>
#include <QString>
#include <cmath>
#include <functional>

class QPainter;
class QPen;

namespace morvane
{

enum class ShapeKind { Rectangle, Square, Oval, Circle };
enum class BorderStyle { Solid, Dot, DashDot };
enum class ShapeFill { Transparent, Solid, DownwardDiagonal };

class Overlay
{
public:
    using Invalidate = std::function<void(const QRect&)>;
    virtual ~Overlay() = default;
    Overlay(const Overlay&) = delete;
    Overlay& operator=(const Overlay&) = delete;

    QString name() const { return m_name; }
    // New overlays start hidden, like the tools' outlines on a fresh canvas.
    bool isVisible() const { return m_visible; }
    void setVisible(bool on);
    Rgb24 borderColor() const { return m_borderColor; }
    void setBorderColor(Rgb24 c);
    int borderWidth() const { return m_borderWidth; }
    void setBorderWidth(int w);
    // Inverting pen: border and fill invert what lies below (colours are then ignored), so the
    // outline shows on any picture.
    bool invert() const { return m_invert; }
    void setInvert(bool on);

    // Pixels the overlay may cover; empty while hidden.
    QRect area() const { return m_visible ? extent() : QRect(); }
    // The view pixels the overlay may cover at a view scale.
    QRect viewArea(const ViewScale& view) const
    {
        const QRect a = area();
        const int m = viewMargin(view);
        return view.isIdentity() || a.isEmpty() ? a : view.coverView(a).adjusted(-m, -m, m, m);
    }
    // How far past its picture pixels an overlay may paint at a view scale: a one-pixel border
    // drawn a whole picture pixel wide reaches that far outside its edge when magnified.
    static int viewMargin(const ViewScale& view)
    {
        return 1 + (view.factor() > 1 ? int(std::ceil(view.factor())) : 0);
    }
    // Paints the part inside exposed, in view pixels: the overlay's picture geometry is drawn at
    // the view scale, its border at least one view pixel wide so it shows however far out.
    virtual void paint(QPainter& p, const QRect& exposed, const ViewScale& view = {}) const = 0;

protected:
    Overlay(const QString& name, Invalidate invalidate);
    virtual QRect extent() const = 0;
    // Applies a change and repaints the old and the new area.
    void edit(const std::function<void()>& change);
    QPen linePen() const;
    void beginPaint(QPainter& p) const;

private:
    QString m_name;
    Invalidate m_invalidate;
    bool m_visible = false;
    Rgb24 m_borderColor = 0;
    int m_borderWidth = 1;
    bool m_invert = false;
};

class OverlayShape : public Overlay
{
public:
    OverlayShape(const QString& name, ShapeKind kind, Invalidate invalidate);

    ShapeKind kind() const { return m_kind; }
    void setKind(ShapeKind k);
    QRect rect() const { return m_rect; }
    void setRect(const QRect& r); // pixels
    BorderStyle borderStyle() const { return m_borderStyle; }
    void setBorderStyle(BorderStyle s);
    ShapeFill fillStyle() const { return m_fillStyle; }
    void setFillStyle(ShapeFill f);
    Rgb24 fillColor() const { return m_fillColor; }
    void setFillColor(Rgb24 c);
    // Marching ants: a dotted or dash-dot border drawn black on its pattern and white between,
    // so it shows on every colour (an inverting pen all but vanishes on middle grey).
    bool twoTone() const { return m_twoTone; }
    void setTwoTone(bool on);

    // Where the shape is drawn: squares and circles use the smaller side, centred in rect().
    QRect geometry() const;
    void paint(QPainter& p, const QRect& exposed, const ViewScale& view = {}) const override;

protected:
    QRect extent() const override;

private:
    // Rows of the shape inside clip: border runs, and the run inside the border.
    using RunFn = std::function<void(int y, int x0, int x1, bool inside)>;
    // r is the geometry and bw the border width, in the pixels being painted.
    void forEachRun(const QRect& clip, const QRect& r, int bw, const RunFn& run) const;

    ShapeKind m_kind;
    QRect m_rect;
    BorderStyle m_borderStyle = BorderStyle::Solid;
    ShapeFill m_fillStyle = ShapeFill::Transparent;
    Rgb24 m_fillColor = 0;
    bool m_twoTone = false;
};

class OverlayLine : public Overlay
{
public:
    OverlayLine(const QString& name, Invalidate invalidate);

    QPoint p1() const { return m_p1; }
    QPoint p2() const { return m_p2; }
    void setPoints(const QPoint& p1, const QPoint& p2);
    void paint(QPainter& p, const QRect& exposed, const ViewScale& view = {}) const override;

protected:
    QRect extent() const override;

private:
    QPoint m_p1, m_p2;
};

} // namespace morvane
