#include "image/OffsetScrollBar.h"

#include <QKeyEvent>
#include <QWheelEvent>
#include <cstdlib>

namespace morvane
{

namespace
{

// Eighths of a degree in one notch of a common wheel.
constexpr int kNotch = 120;

bool sideways(const QWheelEvent* event)
{
    const QPoint d = event->angleDelta();
    return std::abs(d.x()) > std::abs(d.y());
}

int turn(const QWheelEvent* event)
{
    return sideways(event) ? event->angleDelta().x() : event->angleDelta().y();
}

} // namespace

OffsetScrollBar::OffsetScrollBar(Qt::Orientation orientation, QWidget* parent)
    : QScrollBar(orientation, parent)
{
    setRange(0, 0);
    connect(this, &QAbstractSlider::valueChanged, this, [this] { emit offsetChanged(offset()); });
}

void OffsetScrollBar::setOffsetRange(int maximum, int largeStep, int smallStep)
{
    const int before = offset();
    {
        const QSignalBlocker quiet(this);
        maximum_ = maximum;
        setRange(0, std::abs(maximum));
        setOffset(before);
    }
    setPageStep(qMax(0, largeStep));
    setSingleStep(qMax(0, smallStep));
    if (offset() != before) emit offsetChanged(offset());
}

void OffsetScrollBar::setOffset(int offset)
{
    // An offset of the other sign is below the bar's start and stops there.
    setValue(sign() * offset);
}

bool OffsetScrollBar::holdsOffset(int offset) const
{
    return offset >= qMin(0, maximum_) && offset <= qMax(0, maximum_);
}

void OffsetScrollBar::scrollByWheel(int delta)
{
    // A view no larger than its viewport stays where the layout put it, in the middle.
    if (maximum_ >= 0) return;
    if ((delta > 0) != (wheelRest_ > 0)) wheelRest_ = 0;
    wheelRest_ += delta * singleStep();
    const int steps = wheelRest_ / kNotch;
    wheelRest_ -= steps * kNotch;
    const int before = value();
    setValue(value() - steps);
    // At an end the turn is spent: the next one the other way starts at once.
    if (steps != 0 && value() == before) wheelRest_ = 0;
}

void OffsetScrollBar::wheelEvent(QWheelEvent* event)
{
    const bool mine = orientation() == Qt::Horizontal ||
                      !(sideways(event) || (event->modifiers() & Qt::ShiftModifier));
    if ((event->modifiers() & Qt::ControlModifier) || !mine) {
        event->ignore();
        return;
    }
    scrollByWheel(turn(event));
    event->accept();
}

bool scrollViewByWheel(QWheelEvent* event, OffsetScrollBar* horizontal, OffsetScrollBar* vertical)
{
    if (event->modifiers() & Qt::ControlModifier) return false;
    const bool across = sideways(event) || (event->modifiers() & Qt::ShiftModifier);
    (across ? horizontal : vertical)->scrollByWheel(turn(event));
    event->accept();
    return true;
}

bool scrollViewByKey(QKeyEvent* event, OffsetScrollBar* vertical)
{
    if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return false;
    if (vertical->offsetMaximum() >= 0) return false; // nothing to page through
    if (event->key() == Qt::Key_PageUp)
        vertical->triggerAction(QAbstractSlider::SliderPageStepSub);
    else if (event->key() == Qt::Key_PageDown)
        vertical->triggerAction(QAbstractSlider::SliderPageStepAdd);
    else
        return false;
    event->accept();
    return true;
}

} // namespace morvane
