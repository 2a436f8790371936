#pragma once
// The colour panel's settings the tools paint with, as one value. The panel keeps it current and
// hands a copy to each image window whenever one of its boxes or colours changes.

#include "base/Color.h"

#include <QString>

namespace morvane
{

struct PaintSettings {
    QString drawWidthText = "4"; // the draw width box as typed; "Go to" remembers it
    double drawWidth = 4;
    double steps = 10;
    double pressure = 100;
    Rgb24 fore = 0;
    Rgb24 back = 0xFFFFFF;
    QString retouchKind = "Soften"; // the retouch list's text
};

} // namespace morvane
