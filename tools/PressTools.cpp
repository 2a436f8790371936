#include "tools/PressTools.h"

#include "document/DrawingSurface.h"
#include "document/Magnify.h"
#include "tools/PaintSettings.h"
#include "tools/PointerState.h"
#include "tools/PrintMultiline.h"
#include "tools/ShapeDrawing.h"
#include "tools/ToolStateRecord.h"

namespace morvane
{

void FloodTool::press(int button, int x, int y)
{
    ToolEnvironment& env = ctx.env;
    env.setDirty();
    const PaintSettings& settings = ctx.settings;
    const Rgb24 fill = button == 1 ? settings.fore : settings.back;
    if (env.selectionVisible()) {
        // Inside a shown frame the fill spreads over the selection buffer only, so it stops at
        // the frame's edges.
        if (!env.setupSelect()) return;
        const QPoint at = QPoint(x, y) - env.bufferOrigin();
        floodFillAt(env.selectionBuffer(), at.x(), at.y(), fill);
        env.finishSelect();
    } else {
        floodFillAt(env.canvas(), x, y, fill);
    }
    env.UpdateUndo();
}

void DropperTool::press(int button, int x, int y)
{
    const Rgb24 c = ctx.env.canvas().Point(x, y);
    if (c == kNoColor) return; // not a colour: the point lies off the picture
    ctx.sink.colorPicked(button, c);
}

void MagnifyTool::press(int button, int, int)
{
    ToolEnvironment& env = ctx.env;
    const BusyWhile busy(env);
    DrawingSurface& canvas = env.canvas();
    DrawingSurface& orig = env.trueSizePicture();
    if (!env.isMagnified()) {
        if (!orig.tryResize(canvas.width(), canvas.height())) {
            env.sayTooLarge(canvas.width(), canvas.height());
            return;
        }
        orig.Cls();
        orig.PaintPicture(canvas.picture(), 0, 0);
        orig.commit();
    } else {
        // What was painted while magnified belongs to the picture: bring it back to the true
        // size before the view is rebuilt from picOrig.
        canvas.commit();
        foldBackInto(orig, canvas.picture(), env.magnifyFactor());
    }
    const double factor = nextMagnifyFactor(env.magnifyFactor(), button);
    const QSize view = magnifiedSize(orig.size(), factor);
    // A view too large to hold leaves the window as it was, after the message.
    if (env.canHoldPicture(view.width(), view.height())) {
        if (canvas.tryResize(view.width(), view.height())) {
            env.setMagnifiedState(true, factor);
            showMagnified(canvas, orig.picture(), factor);
        } else {
            env.sayTooLarge(view.width(), view.height());
        }
    }
    env.repaintCanvas();
    env.FitToImage();
}

void TextTool::press(int, int x, int y)
{
    ToolStateRecord& t = toolState();
    t.TextWaiting = true;
    t.TextCancelled = false;
    const TextAnswer answer = ctx.env.askForText(ctx.settings.fore);
    if (answer.end == TextAnswer::End::WindowGone) return;
    if (answer.end == TextAnswer::End::Cancelled) {
        t.TextCancelled = true;
        t.TextWaiting = false;
        return;
    }
    if (t.TextCancelled) return;
    ToolEnvironment& env = ctx.env;
    DrawingSurface& canvas = env.canvas();
    canvas.setFont(withFontFace(canvas.font(), answer.font));
    // The fore colour may have changed while the dialog was open.
    canvas.setForeColor(ctx.settings.fore);
    PrintMultiline(canvas, answer.text, x, y);
    env.setDirty();
    env.UpdateUndo();
}

} // namespace morvane
