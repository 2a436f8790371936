#include "tools/RetouchTools.h"

#include "base/Rounding.h"
#include "common/WaitUntilDone.h"
#include "image/Overlays.h"
#include "image/PictureBox.h"
#include "image/frmImage.h"
#include "tools/CanvasEngine.h"
#include "tools/SimplePaints.h"
#include "tools/ToolStateRecord.h"

#include <QPointer>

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

// The window whose right press picked the clone source. Another window's clip area may hold an
// old selection instead, which a stroke there must not stamp; null once that window has gone.
QPointer<frmImage>& sourceWindow()
{
    static QPointer<frmImage> window;
    return window;
}

} // namespace

bool* RetouchTool::dragFlag(ToolStateRecord& ts) const
{
    return &ts.RetouchDown;
}

DrawingSurface& RetouchTool::canvas()
{
    return ctx.window.picImage->surface();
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
    frmImage& window = ctx.window;
    const QString& kind = ctx.settings.retouchKind;
    if (kind == "Soften" || kind == "Glitter") {
        window.setDirty();
        canvas().commit();
    } else {
        // A left stroke uses up its source; a right press only picked it.
        if (ctx.pointer.Button == 1) {
            toolState().CloneSourceSet = false;
            window.shRed->setVisible(false);
        }
        ctx.pointer.CloneFirstMove = false;
        window.setDirty();
    }
    keepSourceInClip();
    window.UpdateUndo();
}

void RetouchTool::hover(int x, int y)
{
    frmImage& window = ctx.window;
    const bool clone = ctx.settings.retouchKind == "Clone";
    OverlayShape* shown = clone ? window.shSquare : window.shCircle;
    (clone ? window.shCircle : window.shSquare)->setVisible(false);
    shown->setVisible(true);
    const double w = ctx.settings.drawWidth;
    shown->setRect(square(x - w / 2 - 1, y - w / 2 - 1, w + 2));
}

// ---- clone

bool RetouchTool::sourceHere() const
{
    return toolState().CloneSourceSet && sourceWindow() == &ctx.window;
}

void RetouchTool::pickSource(int x, int y)
{
    frmImage& window = ctx.window;
    PointerState& p = ctx.pointer;
    toolState().CloneSourceSet = true;
    sourceWindow() = &window;
    window.shRed->setVisible(true);
    p.CloneSize = ctx.settings.drawWidth;
    p.CloneLeft = x - p.CloneSize / 2;
    p.CloneTop = y - p.CloneSize / 2;
    const QRect source = square(p.CloneLeft, p.CloneTop, p.CloneSize);
    window.picClip.set(canvas().picture(), source);
    window.shRed->setRect(source);
}

void RetouchTool::startStamping(int x, int y)
{
    PointerState& p = ctx.pointer;
    p.CloneFirstMove = true;
    p.CloneSize = ctx.settings.drawWidth;
    p.CloneLeft = x - p.CloneSize / 2;
    p.CloneTop = y - p.CloneSize / 2;
    stamp();
}

void RetouchTool::stampFollowing(int x, int y)
{
    PointerState& p = ctx.pointer;
    ClipArea& clip = ctx.window.picClip;
    const QRect source = clip.clip();
    p.CloneLeft = x - source.width() / 2.0;
    p.CloneTop = y - source.height() / 2.0;
    if (p.CloneFirstMove) {
        p.CloneOffsetX = source.x() - p.CloneLeft;
        p.CloneOffsetY = source.y() - p.CloneTop;
        p.CloneFirstMove = false;
    }
    const QPoint from(whole(p.CloneLeft + p.CloneOffsetX), whole(p.CloneTop + p.CloneOffsetY));
    clip.setClip(QRect(from, source.size()));
    OverlayShape* marker = ctx.window.shRed;
    marker->setRect(QRect(from, marker->rect().size()));
    stamp();
}

void RetouchTool::stamp()
{
    ClipArea& clip = ctx.window.picClip;
    DrawingSurface& surface = canvas();
    const QPoint at(whole(ctx.pointer.CloneLeft), whole(ctx.pointer.CloneTop));
    cloneStamp(surface, clip.picture(), clip.clip(), at);
    clip.borrowFrom(&surface);
    sourceLent_ = true;
    surface.commitTouched();
}

void RetouchTool::keepSourceInClip()
{
    if (!sourceLent_) return;
    sourceLent_ = false;
    ctx.window.picClip.setPicture(canvas().picture());
}

// ---- soften

void RetouchTool::softenDab(int x, int y)
{
    const PaintSettings& s = ctx.settings;
    SoftenPaint(canvas(), x, y, int(roundHalfEven(s.drawWidth / 2)), int(roundHalfEven(s.steps)));
    // Pointer events arriving meanwhile go to this stroke and add their dabs.
    if (!letEventsRun(&ctx.window)) return;
    canvas().commitTouched();
    letEventsRun(&ctx.window);
}

} // namespace morvane
