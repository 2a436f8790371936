#include "tools/FreehandTools.h"

#include "common/WaitUntilDone.h"
#include "image/PictureBox.h"
#include "image/Rounding.h"
#include "image/frmImage.h"
#include "tools/CanvasEngine.h"
#include "tools/SimplePaints.h"
#include "tools/ToolStateRecord.h"

namespace morvane
{

bool* FreehandTool::dragFlag(ToolStateRecord& ts) const
{
    switch (kind_) {
    case Kind::Brush:
        return &ts.BrushDown;
    case Kind::Erase:
        return &ts.EraseDown;
    case Kind::Spray:
        return &ts.SprayDown;
    }
    return nullptr;
}

// The canvas. While a selection frame confines painting, the selection buffer (with the frame's
// offset) takes its place here.
DrawingSurface& FreehandTool::paintTarget()
{
    return ctx.window.picImage->surface();
}

Rgb24 FreehandTool::strokeColor() const
{
    return kind_ == Kind::Erase ? ctx.settings.back : ctx.pointer.DrawColor;
}

void FreehandTool::press(int, int x, int y)
{
    if (kind_ == Kind::Spray) return sprayPress(x, y);
    ctx.window.setDirty();
    ctx.pointer.StartX = x;
    ctx.pointer.StartY = y;
    const int width = int(roundHalfEven(ctx.settings.drawWidth));
    strokeStart(paintTarget(), x, y, width, strokeColor());
}

void FreehandTool::move(int x, int y)
{
    if (kind_ == Kind::Spray) return spray(x, y);
    PointerState& p = ctx.pointer;
    strokeSegment(paintTarget(), int(p.StartX), int(p.StartY), x, y, strokeColor());
    p.StartX = x;
    p.StartY = y;
}

void FreehandTool::release(int, int)
{
    if (kind_ == Kind::Spray) {
        ctx.window.picImage->surface().commit();
        ctx.window.setDirty();
    }
    ctx.window.UpdateUndo();
}

// One dab in the fore colour whatever the button.
void FreehandTool::spray(int x, int y)
{
    const PaintSettings& s = ctx.settings;
    SprayDab dab;
    dab.radius = sprayRadius(s.drawWidth);
    dab.steps = int(roundHalfEven(s.steps));
    dab.pressure = s.pressure;
    dab.fore = s.fore;
    SprayPaint(paintTarget(), x, y, dab);
}

void FreehandTool::sprayPress(int x, int y)
{
    spray(x, y);
    // Pointer events arriving meanwhile go to this drag and add their dabs.
    if (!letEventsRun(&ctx.window)) return;
    ctx.window.picImage->surface().commit();
    letEventsRun(&ctx.window);
}

} // namespace morvane
