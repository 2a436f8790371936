#pragma once
// The line, rectangle and ellipse tools of an image window: the press starts a drag, each move
// shows the rubber band (Line1 or Shape1), the release draws the figure on the canvas as one
// undo step. The canvas pointer engine calls these; the press colour and the drag's start point
// are the engine's pointer state of the window.

#include <QString>

namespace morvane
{

class frmImage;

// The draw width box as a whole number, read anew at each call.
int drawWidthSetting();

// "line": LineDown, the press point and Line1's colour and width.
void linePress(frmImage& window, double x, double y);
void lineMove(frmImage& window, double x, double y);
void lineRelease(frmImage& window, double x, double y);

// "rect", "rectempty", "circle" or "circleempty": the tool's flag and the press point.
void shapePress(frmImage& window, const QString& tool, double x, double y);
void shapeMove(frmImage& window, double x, double y);
void shapeRelease(frmImage& window, double x, double y);

// True when a key names one of the four shape tools.
bool isShapeTool(const QString& tool);

} // namespace morvane
