#pragma once
// Brush, eraser and spray can: the freehand tools, which paint at the press and along every move
// of the drag. The pixel work is in SimplePaints.

#include "tools/Tool.h"

#include <QPoint>

namespace morvane
{

class DrawingSurface;

class FreehandTool : public Tool
{
public:
    enum class Kind { Brush, Erase, Spray };
    FreehandTool(const ToolContext& context, Kind kind) : Tool(context), kind_(kind) {}

    void press(int button, int x, int y) override;
    void move(int x, int y) override;
    void release(int x, int y) override;

private:
    // The canvas, or the selection buffer while a shown frame confines the stroke.
    DrawingSurface& paintTarget();
    QPoint toTarget(double x, double y) const;
    // The brush paints in the press colour, the eraser in the back colour whatever the button.
    Rgb24 strokeColor() const;
    void spray(int x, int y);
    void sprayPress(int x, int y);
    bool setupStillHeld();

    Kind kind_;
    bool confined_ = false; // the frame was shown at the press
};

} // namespace morvane
