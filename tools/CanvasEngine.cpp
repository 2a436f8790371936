#include "tools/CanvasEngine.h"

#include "common/PromptService.h"
#include "image/Overlays.h"
#include "image/PictureBox.h"
#include "image/frmImage.h"
#include "tools/FreehandTools.h"
#include "tools/PressTools.h"
#include "tools/RetouchTools.h"
#include "tools/SelectionTools.h"
#include "tools/ShapeTools.h"
#include "tools/ToolStateRecord.h"

#include <cmath>
#include <functional>
#include <new>

namespace morvane
{

namespace
{

constexpr int kEdgeStep = 5;

// A pointer anywhere inside a pixel belongs to that pixel.
int pixelOf(double v)
{
    return int(std::floor(v));
}

QString whole(double v)
{
    return QString::number(v, 'g', 15);
}

// A canvas offset the bar cannot take leaves it, and the canvas, where they were.
bool setBar(OffsetScrollBar* bar, int offset)
{
    if (!bar->holdsOffset(offset)) return false;
    bar->setOffset(offset);
    return true;
}

} // namespace

CanvasEngine::CanvasEngine(frmImage* window)
    : QObject(window), window_(window), context_{*window, state_, settings_, *this}
{
    setObjectName("canvasEngine");
    PictureBox* canvas = window->picImage;
    connect(canvas, &PictureBox::mouseDown, this, &CanvasEngine::mouseDown);
    connect(canvas, &PictureBox::mouseMove, this, &CanvasEngine::mouseMove);
    connect(canvas, &PictureBox::mouseUp, this, &CanvasEngine::mouseUp);

    using Freehand = FreehandTool::Kind;
    using Figure = ShapeTool::Kind;
    const ToolContext& c = context_;
    tools_["brush"] = std::make_unique<FreehandTool>(c, Freehand::Brush);
    tools_["erase"] = std::make_unique<FreehandTool>(c, Freehand::Erase);
    tools_["spray"] = std::make_unique<FreehandTool>(c, Freehand::Spray);
    tools_["line"] = std::make_unique<LineTool>(c);
    tools_["rect"] = std::make_unique<ShapeTool>(c, Figure::Rect);
    tools_["rectempty"] = std::make_unique<ShapeTool>(c, Figure::RectEmpty);
    tools_["circle"] = std::make_unique<ShapeTool>(c, Figure::Circle);
    tools_["circleempty"] = std::make_unique<ShapeTool>(c, Figure::CircleEmpty);
    tools_["flood"] = std::make_unique<FloodTool>(c);
    tools_["dropper"] = std::make_unique<DropperTool>(c);
    tools_["magnify"] = std::make_unique<MagnifyTool>(c);
    tools_["text"] = std::make_unique<TextTool>(c);
    tools_["ants"] = std::make_unique<AntsTool>(c);
    tools_["retouch"] = std::make_unique<RetouchTool>(c);
    pasteFloat_ = std::make_unique<PasteFloatTool>(c);
    selectionMove_ = std::make_unique<SelectionMoveTool>(c);
}

// A drag cut short by the window going leaves no stroke flag standing.
CanvasEngine::~CanvasEngine()
{
    if (Tool* tool = endDrag()) tool->cancel();
}

Tool* CanvasEngine::toolFor(const QString& key) const
{
    const auto it = tools_.find(key);
    return it == tools_.end() ? nullptr : it->second.get();
}

Tool* CanvasEngine::activeTool() const
{
    return toolFor(toolState().ActiveTool);
}

void CanvasEngine::startDrag(Tool* tool)
{
    bool* flag = tool->dragFlag(toolState());
    if (!flag) return;
    *flag = true;
    dragTool_ = tool;
}

Tool* CanvasEngine::endDrag()
{
    Tool* tool = dragTool_;
    dragTool_ = nullptr;
    if (tool)
        if (bool* flag = tool->dragFlag(toolState())) *flag = false;
    return tool;
}

// ---- press

void CanvasEngine::mouseDown(int button, int, double fx, double fy)
{
    const int x = pixelOf(fx), y = pixelOf(fy);
    state_.Button = button;
    emit drawWidthUsed(settings_.drawWidthText);
    state_.DrawColor = button == 1 ? settings_.fore : settings_.back;
    if (pressTakenBySelection(button, x, y)) return;
    if (Tool* tool = activeTool()) pressOn(tool, button, x, y);
}

void CanvasEngine::pressOn(Tool* tool, int button, int x, int y)
{
    // The flag goes up before the press, which may let events run.
    startDrag(tool);
    tool->press(button, x, y);
}

bool CanvasEngine::movesFloating() const
{
    return dragTool_ && (dragTool_ == pasteFloat_.get() || dragTool_ == selectionMove_.get());
}

// At the pointer itself: the press's picture point lies elsewhere on the canvas but at 100 %.
void CanvasEngine::showSelectionMenu()
{
    window_->showSelectionMenu(window_->picImage->pressGlobalPos());
}

bool CanvasEngine::insideFrame(int x, int y) const
{
    const OverlayShape* frame = window_->shRect;
    const QRect r = frame->rect();
    return x > r.left() && x < r.left() + r.width() && y > r.top() && y < r.top() + r.height();
}

// A shown selection or a floating paste owns the press before any tool.
bool CanvasEngine::pressTakenBySelection(int button, int x, int y)
{
    ToolStateRecord& ts = toolState();
    if (button == 2 && window_->shRect->isVisible() && ts.SelectionActive && insideFrame(x, y)) {
        // Whatever is chosen, the selection then stops being active; a frame still shown
        // confines the tools.
        showSelectionMenu();
        toolState().SelectionActive = false;
        return true;
    }
    if (ts.PasteFloating)
        pressOn(pasteFloat_.get(), button, x, y);
    else if (ts.SelectionActive)
        pressOn(selectionMove_.get(), button, x, y);
    else
        return false;
    return true;
}

// ---- move

void CanvasEngine::mouseMove(int buttons, int, double fx, double fy)
{
    const int x = pixelOf(fx), y = pixelOf(fy);
    state_.Button = buttons;
    // Each step returns false when the move ends with it.
    const std::function<bool()> steps[] = {
        [&] { return showPointerInfo(x, y), true; },
        [&] { return showStatus(x, y), true; },
        [&] { return scrollAtEdges(x, y), true; },
        [&] { return followFloatingObjects(x, y); },
        [&] { return dragTool_ && !movesFloating() ? dragTool_->move(x, y) : void(), true; },
    };
    for (const auto& step : steps) {
        int number = 0;
        QString description;
        try {
            if (!step()) return;
            continue;
        } catch (const std::bad_alloc&) {
            number = 7;
            description = "Out of memory";
        } catch (const std::exception&) {
            number = 51;
            description = "Internal error";
        }
        if (!moveFailed(number, description)) return;
    }
}

bool CanvasEngine::moveFailed(int number, const QString& description)
{
    if (toolState().CloneSourceSet) return false;
    if (number == 380) return true;
    MsgBox("In Mouse Move: Error " + QString::number(number) + "  " + description);
    emit toolStateResetNeeded();
    return false;
}

void CanvasEngine::showPointerInfo(int x, int y)
{
    emit pointerColor(window_->picImage->surface().Point(x, y));
}

void CanvasEngine::showStatus(int x, int y)
{
    const ToolStateRecord& ts = toolState();
    if (ts.AntsDown || ts.RectDown || ts.RectEmptyDown) {
        const double sx = ts.AntsDown ? state_.AnchorX : state_.StartX;
        const double sy = ts.AntsDown ? state_.AnchorY : state_.StartY;
        emit statusText(1, "(" + whole(sx) + "," + whole(sy) + ") => (" + whole(x) + "," +
                               whole(y) + ") [" + whole(std::abs(sx - x) + 1) + " X " +
                               whole(std::abs(sy - y) + 1) + "]");
    } else {
        emit statusText(1, whole(x) + "," + whole(y));
    }
    emit statusText(2, "File: " + window_->windowFileSize() + " " + window_->windowFileSizeUnit());
    const DrawingSurface& canvas = window_->picImage->surface();
    emit statusText(3, "Image " + whole(canvas.width()) + " X " + whole(canvas.height()));
    if (Tool* tool = activeTool()) tool->hover(x, y);
}

// Near an edge of the view the picture scrolls by a few pixels per move, with or without a
// button held, until its bar reaches the end.
void CanvasEngine::scrollAtEdges(int px, int py)
{
    frmImage* w = window_;
    PictureBox* canvas = w->picImage;
    // The edges are the view's: the picture point is taken to the canvas's own pixels.
    const QPoint at = canvas->viewScale().toView(QPoint(px, py));
    const int x = at.x(), y = at.y();
    const int left = std::abs(canvas->x()), top = std::abs(canvas->y());
    OffsetScrollBar* hbar = w->hbarScroller;
    OffsetScrollBar* vbar = w->vbarScroller;
    auto towardEnd = [](const OffsetScrollBar* bar) {
        const int h = bar->offset(), max = bar->offsetMaximum();
        return std::abs(h - kEdgeStep) < std::abs(max) ? h - kEdgeStep : max;
    };
    auto towardStart = [](const OffsetScrollBar* bar) {
        const int h = bar->offset();
        return h + kEdgeStep < 0 ? h + kEdgeStep : 0;
    };
    auto placeLeft = [&](int h) {
        if (setBar(hbar, h)) canvas->move(h, canvas->y());
    };
    auto placeTop = [&](int v) {
        if (setBar(vbar, v)) canvas->move(canvas->x(), v);
    };
    // A canvas no larger than the view along a side has nothing to scroll there: placing it at
    // its bar's value would throw a centred picture to the view's corner as the pointer passes.
    const bool acrossScrolls = hbar->offsetMaximum() < 0, downScrolls = vbar->offsetMaximum() < 0;
    if (x >= left + w->width() - vbar->width() - 1) {
        const Tool* tool = activeTool();
        if (tool && !tool->scrollsAtRightEdge()) return;
        if (acrossScrolls) placeLeft(towardEnd(hbar));
    }
    if (downScrolls && y >= top + w->height() - hbar->height() - 1) placeTop(towardEnd(vbar));
    if (acrossScrolls && left + 1 >= x) placeLeft(towardStart(hbar));
    if (downScrolls && top + 1 >= y) placeTop(towardStart(vbar));
}

// The pointer picture over a floating paste or an active selection; false when moving one of
// them took the move.
bool CanvasEngine::followFloatingObjects(int x, int y)
{
    const ToolStateRecord& ts = toolState();
    const bool frameShown = window_->shRect->isVisible();
    if (ts.PasteFloating) window_->setCanvasPointer(insideFrame(x, y) ? "hand" : "pencil");
    if (ts.PasteMoving) {
        if (dragTool_ == pasteFloat_.get()) dragTool_->move(x, y);
        return false;
    }
    if (frameShown && ts.SelectionActive)
        window_->setCanvasPointer(insideFrame(x, y) ? "hand" : "pencil");
    // A selection moves only while the pointer lies inside its frame.
    if (frameShown && ts.SelectionDragging && insideFrame(x, y)) {
        if (dragTool_ == selectionMove_.get()) dragTool_->move(x, y);
        return false;
    }
    return true;
}

// ---- release

void CanvasEngine::mouseUp(int button, int, double fx, double fy)
{
    const int x = pixelOf(fx), y = pixelOf(fy);
    state_.Button = button;
    // The press's owner, a moved paste or selection among them, finishes its drag.
    if (Tool* tool = endDrag()) tool->release(x, y);
}

} // namespace morvane
