#include "tools/SelectionTools.h"

#include "base/Rounding.h"
#include "document/DrawingSurface.h"
#include "document/SelectionPixels.h"
#include "tools/Overlays.h"
#include "tools/PaintSettings.h"
#include "tools/PointerState.h"
#include "tools/ToolStateRecord.h"

namespace morvane
{

namespace
{

// The frame follows the pointer, the press point kept at the same place inside it.
QPoint framePlace(const PointerState& p, int x, int y)
{
    return QPoint(int(x - p.MoveOffsetX), int(y - p.MoveOffsetY));
}

void startMove(const ToolContext& ctx, int x, int y)
{
    const QRect frame = ctx.env.selectionFrame();
    ctx.pointer.MoveOffsetX = x - frame.left();
    ctx.pointer.MoveOffsetY = y - frame.top();
}

void followPointer(const ToolContext& ctx, int x, int y)
{
    ToolEnvironment& w = ctx.env;
    const QPoint at = framePlace(ctx.pointer, x, y);
    w.floating().drawAt(w.canvas(), at);
    w.shRect().setRect(QRect(at, w.selectionFrame().size()));
}

// The moved pixels become part of the picture; the frame goes.
void stamp(const ToolContext& ctx, bool changed)
{
    ToolEnvironment& w = ctx.env;
    if (changed) {
        w.UpdateUndo();
        w.setDirty();
    }
    w.floating().clear();
    w.hideSelectionFrame();
    w.setHorzButtons();
    w.setCanvasPointer("pencil");
}

} // namespace

void AntsTool::press(int, int x, int y)
{
    ToolEnvironment& w = ctx.env;
    w.hideSelectionFrame();
    PointerState& p = ctx.pointer;
    p.AnchorX = p.CornerX = x;
    p.AnchorY = p.CornerY = y;
    // The frame starts at the press point, not where the last selection was.
    w.shRect().setRect(QRect(x, y, 0, 0));
}

void AntsTool::move(int x, int y)
{
    ToolEnvironment& w = ctx.env;
    // A paste given during the drag took the frame: the drag no longer shapes it.
    if (toolState().PasteFloating) return;
    const DrawingSurface& canvas = w.canvas();
    PointerState& p = ctx.pointer;
    p.CornerX = clampToSide(x, canvas.width());
    p.CornerY = clampToSide(y, canvas.height());
    p.AnchorX = clampToSide(p.AnchorX, canvas.width());
    p.AnchorY = clampToSide(p.AnchorY, canvas.height());
    w.showSelectionFrame(dragFrame(QPointF(p.AnchorX, p.AnchorY), QPointF(p.CornerX, p.CornerY),
                                   w.selectionFrame()));
    // Cut or Copy given by key before the release takes what the frame now shows, not the
    // selection before it.
    w.takeClipFromCanvas();
}

void AntsTool::release(int, int)
{
    ToolEnvironment& w = ctx.env;
    // A click that never showed a frame leaves no selection behind to take the next press, and
    // a frame a paste took during the drag stays the paste's.
    if (!w.selectionVisible() || toolState().PasteFloating) return;
    w.takeClipFromCanvas();
    w.selectionBuffer().setDrawWidth(int(roundHalfEven(ctx.settings.drawWidth)));
    toolState().SelectionActive = true;
    w.setHorzButtons();
}

void SelectionMoveTool::press(int, int x, int y)
{
    ToolEnvironment& w = ctx.env;
    startMove(ctx, x, y);
    // A frame of width or height 0 holds no pixels: nothing is lifted, nothing deleted.
    w.floating().start(w.picClip().clipped());
    if (w.floatSelection() || w.floating().isNull()) return;
    const QRect frame = w.selectionFrame();
    w.mnuDelete();
    toolState().SelectionActive = true;
    w.showSelectionFrame(frame);
    w.floating().drawAt(w.canvas(), frame.topLeft());
}

void SelectionMoveTool::move(int x, int y)
{
    followPointer(ctx, x, y);
}

void SelectionMoveTool::release(int, int)
{
    toolState().SelectionActive = false;
    stamp(ctx, !ctx.env.floating().isNull());
}

void PasteFloatTool::press(int, int x, int y)
{
    startMove(ctx, x, y);
}

void PasteFloatTool::move(int x, int y)
{
    followPointer(ctx, x, y);
}

void PasteFloatTool::release(int, int)
{
    toolState().PasteFloating = false;
    // A paste floats in one window only; in another the press places nothing.
    stamp(ctx, !ctx.env.floating().isNull());
}

} // namespace morvane
