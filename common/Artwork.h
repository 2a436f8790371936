#pragma once
// The pictures on Morvane's buttons and pointers. Icons and pointers are SVG files in the
// "artwork" resource (common/artwork/), so they stay sharp at any screen scale; only the colour
// palette, which is picked pixel by pixel, is made in code. Results are cached, so callers may ask
// for them as often as they like (GUI thread only).

#include <QCursor>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QPoint>
#include <QSize>
#include <QString>
#include <QStringList>

namespace morvane
{

// Command toolbar pictures ("new", "open", ..., "selectnone"); "pastenew" shares "paste".
// Where the freedesktop icon naming rules have a name for the command, the desktop's icon theme
// is preferred at every size it draws without blowing up a smaller picture; Morvane's own picture
// stands in for the rest. Unknown keys give a null icon.
QIcon commandIcon(const QString& key);
QStringList commandIconKeys();

// Tool palette pictures ("magnify", "brush", ..., "ants"), always Morvane's own: the tools have
// no standard names. Unknown keys give a null icon.
QIcon paletteIcon(const QString& key);
QStringList paletteIconKeys();

// The button that swaps the fore and back colours: its picture and its size on screen.
inline constexpr QSize kSwapColorsSize{25, 16};
QIcon swapColorsIcon();

// The colour palette of the bottom panel: 117×58, RGB32, flat cells that are picked by pixel.
QImage colorPalettePicture();

// Canvas pointers, drawn on a 32-pixel square with a light rim so they show on dark and light
// pictures alike. `scale` asks for the picture at 32·scale pixels (64 at 2); the hot spot is in
// that picture's pixels. Unknown keys give a null pixmap and the arrow pointer.
QStringList pointerKeys();
QPixmap pointerPixmap(const QString& key, qreal scale = 1);
QPoint pointerHotSpot(const QString& key, qreal scale = 1);
// The pointer at the application's device pixel ratio: X11 shows a pointer picture pixel for
// pixel, so a scaled screen gets the larger picture to match the rest of the window.
QCursor pointerCursor(const QString& key);

} // namespace morvane
