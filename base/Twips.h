#pragma once
// Window and control sizes are given in twips (1440 per inch); pictures work in pixels. Every
// conversion goes through the screen's one factor so sizes stay consistent.

#include <QGuiApplication>
#include <QScreen>
#include <cmath>

namespace morvane
{

inline double twipsPerPixel()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    const double dpi = screen ? screen->logicalDotsPerInchX() : 96.0;
    return dpi > 0 ? 1440.0 / dpi : 15.0;
}

// Whole pixels for a length in twips, rounded to the nearest.
inline int twipsToPixels(double twips)
{
    return int(std::lround(twips / twipsPerPixel()));
}

inline double pixelsToTwips(double pixels)
{
    return pixels * twipsPerPixel();
}

} // namespace morvane
