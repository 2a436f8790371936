#pragma once
// Scrolling as a user does: clicks on a scroll bar's arrows and trough found through its style,
// wheel turns that travel up from the widget under the pointer, and the keys.

#include <QApplication>
#include <QScrollBar>
#include <QSpontaneKeyEvent>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTest>
#include <QWheelEvent>

namespace morvane::test
{

inline QStyleOptionSlider barOption(const QScrollBar* bar)
{
    QStyleOptionSlider opt;
    opt.initFrom(bar);
    opt.subControls = QStyle::SC_All;
    opt.orientation = bar->orientation();
    if (bar->orientation() == Qt::Horizontal) opt.state |= QStyle::State_Horizontal;
    opt.minimum = bar->minimum();
    opt.maximum = bar->maximum();
    opt.sliderPosition = bar->sliderPosition();
    opt.sliderValue = bar->value();
    opt.singleStep = bar->singleStep();
    opt.pageStep = bar->pageStep();
    opt.upsideDown = bar->invertedAppearance();
    return opt;
}

// A part of the bar as its style draws it: SC_ScrollBarAddLine (the down or right arrow),
// SC_ScrollBarSubLine, SC_ScrollBarAddPage (the trough after the thumb), SC_ScrollBarSlider...
inline QRect barPart(const QScrollBar* bar, QStyle::SubControl part)
{
    const QStyleOptionSlider opt = barOption(bar);
    return bar->style()->subControlRect(QStyle::CC_ScrollBar, &opt, part, bar);
}

inline void clickBarPart(QScrollBar* bar, QStyle::SubControl part)
{
    const QRect r = barPart(bar, part);
    QVERIFY2(!r.isEmpty(), "the style shows no such part");
    QTest::mouseClick(bar, Qt::LeftButton, {}, r.center());
}

// A wheel turn over target at its point at, delivered as the window system delivers it, so that
// a widget leaving it passes it on to its parents. angle in eighths of a degree, as angleDelta.
inline void turnWheel(QWidget* target, QPoint at, QPoint angle,
                      Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QWheelEvent wheel(at, target->mapToGlobal(at), {}, angle, Qt::NoButton, modifiers,
                      Qt::NoScrollPhase, false);
    QSpontaneKeyEvent::setSpontaneous(&wheel);
    qApp->notify(target, &wheel); // sendEvent would stop it at target
}

} // namespace morvane::test
