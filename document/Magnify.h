#pragma once
// The magnifier's arithmetic: its factor steps and the scaling between the picture at its true
// size (kept in picOrig) and the magnified canvas.

#include <QImage>
#include <QSize>

namespace morvane
{

class DrawingSurface;

// The factor after a magnifier press: 0 (never magnified) counts as 1; the left button (1)
// steps up to at most 3, any other button down to at least 1.
double nextMagnifyFactor(double factor, int button);

// Scales a magnified view back to the true size and commits it in orig, as saving does: nearest
// neighbour, so a view magnified by a whole factor folds back exactly. The true size is orig's
// own while the view is orig magnified by factor; a view of any other size (the canvas resized
// while magnified) stands for a picture of its own size divided by the factor, and orig takes it.
void foldBackInto(DrawingSurface& orig, const QImage& view, double factor);

// Rebuilds the canvas as orig's picture stretched by factor. The canvas must already have the
// magnified size; its persistent picture is replaced by the view.
void showMagnified(DrawingSurface& canvas, const QImage& orig, double factor);

// The canvas size for a factor.
QSize magnifiedSize(QSize trueSize, double factor);

} // namespace morvane
