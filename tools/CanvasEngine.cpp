#include "tools/CanvasEngine.h"

#include "document/DrawingSurface.h"
#include "tools/Overlays.h"
#include "tools/SelectionTools.h"
#include "tools/ToolStateRecord.h"
#include "tools/ToolTable.h"

#include <cmath>
#include <functional>
#include <new>

namespace morvane
{

namespace
{

// A pointer anywhere inside a pixel belongs to that pixel.
int pixelOf(double v)
{
    return int(std::floor(v));
}

QString whole(double v)
{
    return QString::number(v, 'g', 15);
}

} // namespace

CanvasEngine::CanvasEngine(ToolEnvironment& environment, QObject* parent)
    : QObject(parent), env_(environment), context_{environment, state_, settings_, *this}
{
    setObjectName("canvasEngine");
    for (const ToolInfo& info : toolTable()) {
        if (!info.make) continue;
        std::unique_ptr<Tool> tool = info.make(context_);
        tool->setDragFlag(info.dragFlag);
        tools_[info.key] = std::move(tool);
    }
    pasteFloat_ = std::make_unique<PasteFloatTool>(context_);
    pasteFloat_->setDragFlag(&ToolStateRecord::PasteMoving);
    selectionMove_ = std::make_unique<SelectionMoveTool>(context_);
    selectionMove_->setDragFlag(&ToolStateRecord::SelectionDragging);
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
    const Tool::DragFlag flag = tool->dragFlag();
    if (!flag) return;
    toolState().*flag = true;
    dragTool_ = tool;
}

Tool* CanvasEngine::endDrag()
{
    Tool* tool = dragTool_;
    dragTool_ = nullptr;
    if (tool)
        if (const Tool::DragFlag flag = tool->dragFlag()) toolState().*flag = false;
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
    env_.showSelectionMenu();
}

bool CanvasEngine::insideFrame(int x, int y) const
{
    const QRect r = env_.shRect().rect();
    return x > r.left() && x < r.left() + r.width() && y > r.top() && y < r.top() + r.height();
}

// A shown selection or a floating paste owns the press before any tool.
bool CanvasEngine::pressTakenBySelection(int button, int x, int y)
{
    ToolStateRecord& ts = toolState();
    if (button == 2 && env_.shRect().isVisible() && ts.SelectionActive && insideFrame(x, y)) {
        // Whatever is chosen, the selection then stops being active; a frame still shown
        // confines the tools.
        // The menu may close the window: only the shared record, which outlives it, is touched.
        showSelectionMenu();
        ts.SelectionActive = false;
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
    env_.reportError("In Mouse Move: Error " + QString::number(number) + "  " + description);
    emit toolStateResetNeeded();
    return false;
}

void CanvasEngine::showPointerInfo(int x, int y)
{
    emit pointerColor(env_.canvas().Point(x, y));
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
    emit statusText(2, "File: " + env_.fileSizeText());
    const DrawingSurface& canvas = env_.canvas();
    emit statusText(3, "Image " + whole(canvas.width()) + " X " + whole(canvas.height()));
    if (Tool* tool = activeTool()) tool->hover(x, y);
}

// Near an edge of the view the picture scrolls by a few pixels per move, with or without a
// button held, until its bar reaches the end.
void CanvasEngine::scrollAtEdges(int x, int y)
{
    const Tool* tool = activeTool();
    env_.scrollAtEdges(QPoint(x, y), !tool || tool->scrollsAtRightEdge());
}

// The pointer picture over a floating paste or an active selection; false when moving one of
// them took the move.
bool CanvasEngine::followFloatingObjects(int x, int y)
{
    const ToolStateRecord& ts = toolState();
    const bool frameShown = env_.shRect().isVisible();
    if (ts.PasteFloating) env_.setCanvasPointer(insideFrame(x, y) ? "hand" : "pencil");
    if (ts.PasteMoving) {
        if (dragTool_ == pasteFloat_.get()) dragTool_->move(x, y);
        return false;
    }
    if (frameShown && ts.SelectionActive)
        env_.setCanvasPointer(insideFrame(x, y) ? "hand" : "pencil");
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
