#pragma once
// Every picture Morvane shows on its buttons and pointers, drawn by its own code with QPainter.
// Results are cached, so callers may ask for them as often as they like (GUI thread only).

#include <QCursor>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QPoint>
#include <QString>
#include <QStringList>

namespace morvane
{

// Command toolbar pictures ("new", "open", ..., "selectnone"); "pastenew" shares "paste".
// 24×24 logical, with 1x and 2x pixmaps. Unknown keys give a null icon.
QIcon commandIcon(const QString& key);
QStringList commandIconKeys();

// Tool palette pictures ("magnify", "brush", ..., "ants"). Unknown keys give a null icon.
QIcon paletteIcon(const QString& key);
QStringList paletteIconKeys();

// The small picture of the button that swaps the fore and back colours (25×16 logical).
QPixmap swapColorsPicture();

// The colour palette of the bottom panel: 117×58, RGB32, flat cells that are picked by pixel.
QImage colorPalettePicture();

// Canvas pointers: 32×32 pictures with a transparent background and a light halo, so they show
// on dark and light pictures alike. Unknown keys give a null pixmap and the arrow pointer.
QStringList pointerKeys();
QPixmap pointerPixmap(const QString& key);
QPoint pointerHotSpot(const QString& key);
QCursor pointerCursor(const QString& key);

} // namespace morvane
