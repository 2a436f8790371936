// Brush, eraser and spray can: the pointer engine's press, move and release for the freehand
// tools. The pixel work is in SimplePaints.

#include "app/Variables.h"
#include "image/PictureBox.h"
#include "image/Rounding.h"
#include "image/frmImage.h"
#include "tools/CanvasEngine.h"
#include "tools/SimplePaints.h"

#include <QCoreApplication>
#include <QPointer>

namespace morvane
{

// The canvas. While a selection frame confines painting, the selection buffer (with the frame's
// offset) takes its place here.
DrawingSurface& CanvasEngine::paintTarget()
{
    return window_->picImage->surface();
}

void CanvasEngine::brushPress(int x, int y)
{
    vars().ToolState.BrushDown = true;
    window_->setDirty();
    state_.StartX = x;
    state_.StartY = y;
    const int width = int(roundHalfEven(PaintSettings::current().drawWidth));
    strokeStart(paintTarget(), x, y, width, state_.DrawColor);
}

void CanvasEngine::brushMove(int x, int y)
{
    strokeSegment(paintTarget(), int(state_.StartX), int(state_.StartY), x, y, state_.DrawColor);
    state_.StartX = x;
    state_.StartY = y;
}

// The eraser paints in the back colour whatever the button.
void CanvasEngine::erasePress(int x, int y)
{
    vars().ToolState.EraseDown = true;
    window_->setDirty();
    state_.StartX = x;
    state_.StartY = y;
    const PaintSettings settings = PaintSettings::current();
    strokeStart(paintTarget(), x, y, int(roundHalfEven(settings.drawWidth)), settings.back);
}

void CanvasEngine::eraseMove(int x, int y)
{
    strokeSegment(paintTarget(), int(state_.StartX), int(state_.StartY), x, y,
                  PaintSettings::current().back);
    state_.StartX = x;
    state_.StartY = y;
}

void CanvasEngine::strokeRelease(bool& flag)
{
    flag = false;
    window_->UpdateUndo();
}

// One dab in the fore colour whatever the button.
void CanvasEngine::spray(int x, int y)
{
    const PaintSettings s = PaintSettings::current();
    SprayDab dab;
    dab.radius = sprayRadius(s.drawWidth);
    dab.steps = int(roundHalfEven(s.steps));
    dab.pressure = s.pressure;
    dab.fore = s.fore;
    SprayPaint(paintTarget(), x, y, dab);
}

void CanvasEngine::sprayPress(int x, int y)
{
    vars().ToolState.SprayDown = true;
    spray(x, y);
    // Pointer events arriving meanwhile see SprayDown and add their dabs.
    QPointer<frmImage> alive = window_;
    QCoreApplication::processEvents();
    if (!alive) return;
    window_->picImage->surface().commit();
    QCoreApplication::processEvents();
}

void CanvasEngine::sprayMove(int x, int y)
{
    spray(x, y);
}

void CanvasEngine::sprayRelease()
{
    vars().ToolState.SprayDown = false;
    window_->picImage->surface().commit();
    window_->setDirty();
    window_->UpdateUndo();
}

} // namespace morvane
