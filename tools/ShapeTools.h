#pragma once
// The line, rectangle and ellipse tools of an image window: the press starts a drag, each move
// shows the rubber band (Line1 or Shape1), the release draws the figure on the canvas as one
// undo step. The pointer engine calls these while the tool's flag in ToolState is set.

#include "image/Color.h"

#include <QPointF>
#include <QString>

namespace morvane
{

class frmImage;

// The colour of a press: the fore colour for the left button (1), the back colour otherwise.
Rgb24 pressColor(int button);
// The draw width box as a whole number, read anew at each call.
int drawWidthSetting();

// Per-window drag state of these tools: the press point and the press colour.
struct ShapeDrag {
    QPointF start;
    Rgb24 drawColor = 0;
};
ShapeDrag& shapeDrag(frmImage& window);

// "line": LineDown, the press point and Line1's colour and width.
void linePress(frmImage& window, int button, double x, double y);
void lineMove(frmImage& window, double x, double y);
void lineRelease(frmImage& window, double x, double y);

// "rect", "rectempty", "circle" or "circleempty": the tool's flag and the press point.
void shapePress(frmImage& window, const QString& tool, int button, double x, double y);
void shapeMove(frmImage& window, double x, double y);
void shapeRelease(frmImage& window, double x, double y);

// True when a key names one of the four shape tools.
bool isShapeTool(const QString& tool);

} // namespace morvane
