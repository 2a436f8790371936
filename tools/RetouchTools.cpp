/*
 * Sends each pointer event to one of three brushes by the kind set at that moment, and records the
 * history step on release. Cloning needs a right press first, which puts the source square in the
 * clip area and notes the window. A left press then stamps, the first move fixes the distance from
 * brush to source, and later moves shift the clip by it. While stamping, the clip area borrows the
 * canvas's picture, so the release has to give it one of its own. Soften dabs let events run, so
 * further dabs can nest inside one.
 */
#include "tools/RetouchTools.h"

#include "base/Rounding.h"
#include "document/DrawingSurface.h"
#include "document/SelectionPixels.h"
#include "tools/Overlays.h"
#include "tools/PaintSettings.h"
#include "tools/PointerState.h"
#include "tools/SimplePaints.h"
#include "tools/ToolStateRecord.h"

namespace morvane
{

namespace
{

int whole(double v)
{
    return int(roundHalfEven(v));
}

QRect square(double left, double top, double side)
{
    return QRect(whole(left), whole(top), whole(side), whole(side));
}

// The serial of the window whose right press picked the clone source. Another window's clip area
// may hold an old selection instead, which a stroke there must not stamp; a window made after
// that one has gone never has its serial.
quint64 sourceWindow = 0;

} // namespace

DrawingSurface& RetouchTool::canvas()
{
    return ctx.env.canvas();
}

void RetouchTool::press(int button, int x, int y)
{
    const QString& kind = ctx.settings.retouchKind;
    if (kind == "Clone") {
        if (button == 2)
            pickSource(x, y);
        else if (button == 1 && sourceHere())
            startStamping(x, y);
    } else if (kind == "Soften") {
        softenDab(x, y);
    } else if (kind == "Glitter") {
        random_.seed(GlitterRandom::timeOfDay());
        glitterScatter(canvas(), x, y, ctx.pointer.DrawColor, random_);
    }
}

void RetouchTool::move(int x, int y)
{
    const QString& kind = ctx.settings.retouchKind;
    if (kind == "Clone") {
        // A right drag also gets here, with its source just picked; the button test keeps it from
        // stamping.
        if (ctx.pointer.Button == 1 && sourceHere()) stampFollowing(x, y);
    } else if (kind == "Soften") {
        softenDab(x, y);
    } else if (kind == "Glitter") {
        random_.seed(GlitterRandom::timeOfDay());
        glitterScatter(canvas(), x, y, ctx.pointer.DrawColor, random_);
    }
}

void RetouchTool::release(int, int)
{
    ToolEnvironment& env = ctx.env;
    const QString& kind = ctx.settings.retouchKind;
    if (kind == "Soften" || kind == "Glitter") {
        env.setDirty();
        canvas().commit();
    } else {
        // A left stroke uses up its source; a right press only picked it.
        if (ctx.pointer.Button == 1) {
            toolState().CloneSourceSet = false;
            env.shRed().setVisible(false);
        }
        ctx.pointer.CloneFirstMove = false;
        env.setDirty();
    }
    // Called for every kind, since it acts only if a stamp lent the source: a stroke whose kind
    // changed midway still gets its picture back.
    keepSourceInClip();
    env.UpdateUndo();
}

void RetouchTool::hover(int x, int y)
{
    ToolEnvironment& env = ctx.env;
    const bool clone = ctx.settings.retouchKind == "Clone";
    OverlayShape& shown = clone ? env.shSquare() : env.shCircle();
    (clone ? env.shCircle() : env.shSquare()).setVisible(false);
    shown.setVisible(true);
    const double w = ctx.settings.drawWidth;
    // A draw width of 10 at (50, 50) gives a marker from 44, 12 wide: one pixel beyond the brush
    // on each side.
    shown.setRect(square(x - w / 2 - 1, y - w / 2 - 1, w + 2));
}

// ---- clone

bool RetouchTool::sourceHere() const
{
    return toolState().CloneSourceSet && sourceWindow == ctx.env.serial();
}

void RetouchTool::pickSource(int x, int y)
{
    ToolEnvironment& env = ctx.env;
    PointerState& p = ctx.pointer;
    toolState().CloneSourceSet = true;
    sourceWindow = env.serial();
    env.shRed().setVisible(true);
    p.CloneSize = ctx.settings.drawWidth;
    p.CloneLeft = x - p.CloneSize / 2;
    p.CloneTop = y - p.CloneSize / 2;
    const QRect source = square(p.CloneLeft, p.CloneTop, p.CloneSize);
    env.picClip().set(canvas().picture(), source);
    env.shRed().setRect(source);
}

void RetouchTool::startStamping(int x, int y)
{
    PointerState& p = ctx.pointer;
    p.CloneFirstMove = true;
    p.CloneSize = ctx.settings.drawWidth;
    p.CloneLeft = x - p.CloneSize / 2;
    p.CloneTop = y - p.CloneSize / 2;
    // The first stamp uses the clip as it was picked; the offset is left to the first move.
    stamp();
}

void RetouchTool::stampFollowing(int x, int y)
{
    PointerState& p = ctx.pointer;
    ClipArea& clip = ctx.env.picClip();
    // The square keeps the size it was picked with, even if the draw width has changed since.
    const QRect source = clip.clip();
    p.CloneLeft = x - source.width() / 2.0;
    p.CloneTop = y - source.height() / 2.0;
    if (p.CloneFirstMove) {
        // With the source at (100, 40) and the brush corner at (30, 60) the offset is (70, -20); a
        // later corner at (35, 60) then reads from (105, 40).
        p.CloneOffsetX = source.x() - p.CloneLeft;
        p.CloneOffsetY = source.y() - p.CloneTop;
        p.CloneFirstMove = false;
    }
    const QPoint from(whole(p.CloneLeft + p.CloneOffsetX), whole(p.CloneTop + p.CloneOffsetY));
    clip.setClip(QRect(from, source.size()));
    OverlayShape& marker = ctx.env.shRed();
    marker.setRect(QRect(from, marker.rect().size()));
    stamp();
}

void RetouchTool::stamp()
{
    ClipArea& clip = ctx.env.picClip();
    DrawingSurface& surface = canvas();
    const QPoint at(whole(ctx.pointer.CloneLeft), whole(ctx.pointer.CloneTop));
    cloneStamp(surface, clip.picture(), clip.clip(), at);
    // This has to come before commitTouched: a clip area still holding the picture would make the
    // commit copy all of it, not just the stamped square.
    clip.borrowFrom(&surface);
    sourceLent_ = true;
    surface.commitTouched();
}

void RetouchTool::keepSourceInClip()
{
    if (!sourceLent_) return;
    sourceLent_ = false;
    ctx.env.picClip().setPicture(canvas().picture());
}

// ---- soften

void RetouchTool::softenDab(int x, int y)
{
    const PaintSettings& s = ctx.settings;
    SoftenPaint(canvas(), x, y, int(roundHalfEven(s.drawWidth / 2)), int(roundHalfEven(s.steps)));
    // Pointer events arriving meanwhile go to this stroke and add their dabs.
    ToolEnvironment& env = ctx.env;
    // On false the canvas and env are not touched again. Otherwise the commit below takes in this
    // dab and those that nested in it; the second event run comes last, so its result is not
    // needed.
    if (!env.letEventsRun()) return;
    canvas().commitTouched();
    env.letEventsRun();
}

} // namespace morvane
