/*
 * Copies a palette's Button colour into its Window role, for a window itself and for the labels,
 * group boxes, check boxes and radio buttons at any depth below it.
 */
#include "common/Globals.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPalette>
#include <QPushButton>
#include <QRadioButton>
#include <QWidget>

namespace morvane
{

namespace
{

void paintButtonFace(QWidget* w)
{
    QPalette p = w->palette();
    p.setColor(QPalette::Window, w->palette().color(QPalette::Button));
    w->setPalette(p);
    // Without this a child widget lets its parent's background through, and the new Window colour
    // stays unseen.
    w->setAutoFillBackground(true);
}

} // namespace

void SetFormColors(QWidget* window)
{
    paintButtonFace(window);
    SetControlColors(window);
}

void SetControlColors(QWidget* window)
{
    const auto children = window->findChildren<QWidget*>();
    for (QWidget* w : children) {
        if (qobject_cast<QRadioButton*>(w) || qobject_cast<QCheckBox*>(w) ||
            qobject_cast<QGroupBox*>(w) || qobject_cast<QLabel*>(w))
            paintButtonFace(w);
    }
}

QPushButton* dialogButton(QWidget* parent, const char* name, const QString& caption)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(name);
    // Qt makes buttons inside a QDialog auto-default, so one with the focus would take Enter.
    b->setAutoDefault(false);
    return b;
}

} // namespace morvane
