#pragma once
// A scroll bar that holds where a view sits inside its viewport: the view's own left or top. A
// view larger than the viewport goes from 0 down to a negative maximum (moving it up or left by
// up to its excess); a smaller one from 0 up to a positive maximum within the free space.
//
// The bar itself keeps an ordinary range from 0 to the maximum's size, the offset being its value
// with the maximum's sign, so that its arrows, trough, keys and the wheel move the way they move
// everywhere: towards the bar's end shows more of a larger view's bottom or right, and the thumb
// sits at the start while the view's top or left edge shows.

#include <QScrollBar>

class QKeyEvent;
class QWheelEvent;

namespace morvane
{

class OffsetScrollBar : public QScrollBar
{
    Q_OBJECT
    Q_PROPERTY(int offset READ offset WRITE setOffset NOTIFY offsetChanged)
    Q_PROPERTY(int vbMaximum READ offsetMaximum)
public:
    OffsetScrollBar(Qt::Orientation orientation, QWidget* parent);

    // The range from 0 to maximum and the steps of the arrows (small) and the trough (large). An
    // offset the new range cannot hold is taken to its nearest end, and reported.
    void setOffsetRange(int maximum, int largeStep, int smallStep);
    int offsetMaximum() const { return maximum_; }
    int offset() const { return sign() * value(); }
    // Taken into the range.
    void setOffset(int offset);
    bool holdsOffset(int offset) const;
    // A wheel turn of delta eighths of a degree (positive: away from the user, or to the left)
    // scrolls towards the start by one small step a notch; parts of a notch add up. A view no
    // larger than the viewport does not move.
    void scrollByWheel(int delta);

signals:
    void offsetChanged(int offset);

protected:
    // Ctrl with the wheel is the window's; so are Shift and sideways turns over a vertical bar.
    void wheelEvent(QWheelEvent* event) override;

private:
    int sign() const { return maximum_ < 0 ? -1 : 1; }

    int maximum_ = 0;
    int wheelRest_ = 0;
};

// A wheel turn over a scrolled view: a vertical turn scrolls the vertical bar; with Shift, or a
// sideways turn, the horizontal one. False, leaving the event to its owner, with Ctrl.
bool scrollViewByWheel(QWheelEvent* event, OffsetScrollBar* horizontal, OffsetScrollBar* vertical);
// PgUp and PgDn page the vertical bar of a view taller than its viewport. False otherwise.
bool scrollViewByKey(QKeyEvent* event, OffsetScrollBar* vertical);

} // namespace morvane
