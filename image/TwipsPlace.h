#pragma once
// Laying out a form's controls by positions and sizes given in twips.

#include "base/Twips.h"

#include <QWidget>

namespace morvane
{

// Places a control at a position and size given in twips.
inline void place(QWidget* w, double left, double top, double width, double height)
{
    w->setGeometry(twipsToPixels(left), twipsToPixels(top), twipsToPixels(width),
                   twipsToPixels(height));
}

} // namespace morvane
