#include "tools/FreehandTools.h"

#include "base/Rounding.h"
#include "document/DrawingSurface.h"
#include "tools/PaintSettings.h"
#include "tools/PointerState.h"
#include "tools/SimplePaints.h"
#include "tools/ToolStateRecord.h"

namespace morvane
{

// While a selection frame is shown the stroke goes into the selection buffer, the size of the
// frame, at the pointer less the frame's top-left: nothing reaches the canvas outside the frame.
DrawingSurface& FreehandTool::paintTarget()
{
    return confined_ ? ctx.env.selectionBuffer() : ctx.env.canvas();
}

QPoint FreehandTool::toTarget(double x, double y) const
{
    const QPoint at{int(x), int(y)};
    return confined_ ? at - ctx.env.bufferOrigin() : at;
}

Rgb24 FreehandTool::strokeColor() const
{
    return kind_ == Kind::Erase ? ctx.settings.back : ctx.pointer.DrawColor;
}

// The selection buffer lets events run; the stroke goes on only while its window and its press
// are still there (a release that came meanwhile has finished the stroke already).
bool FreehandTool::setupStillHeld()
{
    if (!ctx.env.setupSelect()) return false;
    return dragFlag() && toolState().*dragFlag();
}

void FreehandTool::press(int, int x, int y)
{
    confined_ = ctx.env.selectionVisible();
    if (kind_ == Kind::Spray) return sprayPress(x, y);
    ctx.env.setDirty();
    ctx.pointer.StartX = x;
    ctx.pointer.StartY = y;
    if (confined_ && !setupStillHeld()) return;
    const int width = int(roundHalfEven(ctx.settings.drawWidth));
    const QPoint at = toTarget(x, y);
    strokeStart(paintTarget(), at.x(), at.y(), width, strokeColor());
}

void FreehandTool::move(int x, int y)
{
    if (kind_ == Kind::Spray) return spray(x, y);
    PointerState& p = ctx.pointer;
    const QPoint from = toTarget(p.StartX, p.StartY), to = toTarget(x, y);
    strokeSegment(paintTarget(), from.x(), from.y(), to.x(), to.y(), strokeColor());
    p.StartX = x;
    p.StartY = y;
}

void FreehandTool::release(int, int)
{
    if (confined_) {
        confined_ = false;
        ctx.env.finishSelect();
    }
    if (kind_ == Kind::Spray) {
        ctx.env.canvas().commit();
        ctx.env.setDirty();
    }
    ctx.env.UpdateUndo();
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
    const QPoint at = toTarget(x, y);
    SprayPaint(paintTarget(), at.x(), at.y(), dab);
}

void FreehandTool::sprayPress(int x, int y)
{
    if (confined_ && !setupStillHeld()) return;
    spray(x, y);
    // Pointer events arriving meanwhile go to this drag and add their dabs.
    ToolEnvironment& env = ctx.env;
    if (!env.letEventsRun()) return;
    env.canvas().commit();
    env.letEventsRun();
}

} // namespace morvane
