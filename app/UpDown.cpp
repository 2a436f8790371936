/*
 * Stacks two arrow buttons whose clicks both end in step(), which reads the buddy's text, moves
 * the number by one and writes it back. The text box holds the only copy of the number, so typed
 * edits count at the next click.
 */
#include "app/UpDown.h"

#include "base/Rounding.h"

#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace morvane
{

UpDown::UpDown(QLineEdit* buddy, int maximum, QWidget* parent)
    : QWidget(parent), buddy_(buddy), maximum_(maximum)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* up = new QToolButton(this);
    auto* down = new QToolButton(this);
    up->setObjectName("up");
    down->setObjectName("down");
    up->setArrowType(Qt::UpArrow);
    down->setArrowType(Qt::DownArrow);
    up->setAccessibleName("Up");
    down->setAccessibleName("Down");
    for (QToolButton* b : {up, down}) {
        b->setAutoRepeat(true);
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        // Keeps the keyboard focus in the text box while the arrows are clicked.
        b->setFocusPolicy(Qt::NoFocus);
        layout->addWidget(b);
    }
    connect(up, &QToolButton::clicked, this, &UpDown::stepUp);
    connect(down, &QToolButton::clicked, this, &UpDown::stepDown);
}

void UpDown::stepUp()
{
    step(+1);
}
void UpDown::stepDown()
{
    step(-1);
}

void UpDown::step(int delta)
{
    const long long current = roundHalfEven(leadingNumber(buddy_->text()));
    const long long next = current + delta;
    // An out-of-range step is dropped, not clamped: with a maximum of 100, a text of 250 stays put
    // even on a step down, since 249 is still too large.
    if (next < minimum_ || next > maximum_) return;
    buddy_->setText(QString::number(next));
}

} // namespace morvane
