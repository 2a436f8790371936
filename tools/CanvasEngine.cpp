#include "tools/CanvasEngine.h"

#include "app/ColorPanel.h"
#include "app/Form1.h"
#include "app/PromptService.h"
#include "app/ToolState.h"
#include "app/Variables.h"
#include "image/Overlays.h"
#include "image/PictureBox.h"
#include "image/Rounding.h"
#include "image/frmImage.h"
#include "tools/PressTools.h"
#include "tools/ShapeTools.h"

#include <QLineEdit>
#include <QScrollBar>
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

ToolStateRecord& toolState()
{
    return vars().ToolState;
}

bool anyShapeDown(const ToolStateRecord& ts)
{
    return ts.RectDown || ts.RectEmptyDown || ts.CircleDown || ts.CircleEmptyDown;
}

// The canvas offset a bar holds may go from 0 down to a negative maximum, or up to a positive
// one when the canvas is smaller than the view.
int barMaximum(const QScrollBar* bar)
{
    return bar->property("vbMaximum").toInt();
}

// A value the bar cannot take leaves it, and the canvas, where they were.
bool setBar(QScrollBar* bar, int value)
{
    if (value < bar->minimum() || value > bar->maximum()) return false;
    bar->setValue(value);
    return true;
}

} // namespace

PaintSettings PaintSettings::current()
{
    PaintSettings s;
    Form1* main = Form1::instance();
    if (!main) return s;
    const ColorPanel* p = main->Picture1;
    s.drawWidth = leadingNumber(p->txtDrawWidth->text());
    s.steps = leadingNumber(p->txtS->text());
    s.pressure = leadingNumber(p->txtP->text());
    s.fore = p->mseFore->backColor();
    s.back = p->mseBack->backColor();
    return s;
}

CanvasEngine::CanvasEngine(frmImage* window) : QObject(window), window_(window)
{
    setObjectName("canvasEngine");
    PictureBox* canvas = window->picImage;
    connect(canvas, &PictureBox::mouseDown, this, &CanvasEngine::mouseDown);
    connect(canvas, &PictureBox::mouseMove, this, &CanvasEngine::mouseMove);
    connect(canvas, &PictureBox::mouseUp, this, &CanvasEngine::mouseUp);
}

// ---- press

void CanvasEngine::mouseDown(int button, int, double fx, double fy)
{
    const int x = pixelOf(fx), y = pixelOf(fy);
    rememberDrawWidth();
    const PaintSettings settings = PaintSettings::current();
    state_.DrawColor = button == 1 ? settings.fore : settings.back;
    if (pressTakenBySelection(button, x, y)) return;
    dispatchPress(button, x, y);
}

// "Go to" jumps between the last two widths painted with.
void CanvasEngine::rememberDrawWidth()
{
    Form1* main = Form1::instance();
    if (!main) return;
    const QString width = main->Picture1->txtDrawWidth->text();
    Variables& v = vars();
    if (v.JumpNewer.isEmpty()) v.JumpNewer = width;
    if (width != v.JumpNewer) {
        v.JumpOlder = v.JumpNewer;
        v.JumpNewer = width;
    }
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
        // The selection's pop-up menu is shown here; whatever is chosen, the selection then
        // stops being active.
        ts.SelectionActive = false;
        return true;
    }
    // Moving the floating paste or the active selection starts here.
    return ts.PasteFloating || ts.SelectionActive;
}

void CanvasEngine::dispatchPress(int button, int x, int y)
{
    const QString tool = toolState().ActiveTool;
    frmImage& w = *window_;
    if (tool == "magnify")
        magnifyPress(w, button);
    else if (tool == "brush")
        brushPress(x, y);
    else if (tool == "erase")
        erasePress(x, y);
    else if (tool == "flood")
        floodPress(w, button, x, y);
    else if (tool == "spray")
        sprayPress(x, y);
    else if (tool == "text")
        textPress(w, x, y);
    else if (tool == "line")
        linePress(w, x, y);
    else if (isShapeTool(tool))
        shapePress(w, tool, x, y);
    else if (tool == "dropper")
        dropperPress(w, button, x, y);
    // Retouch and area selection take their presses here as they arrive.
}

// ---- move

void CanvasEngine::mouseMove(int, int, double fx, double fy)
{
    const int x = pixelOf(fx), y = pixelOf(fy);
    // Each step returns false when the move ends with it.
    const std::function<bool()> steps[] = {
        [&] { return showPointerInfo(x, y), true; }, [&] { return showStatus(x, y), true; },
        [&] { return scrollAtEdges(x, y), true; },   [&] { return followFloatingObjects(x, y); },
        [&] { return dispatchMove(x, y), true; },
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
    ResetToolState();
    return false;
}

void CanvasEngine::showPointerInfo(int x, int y)
{
    vars().ColorUnderPointer = window_->picImage->surface().Point(x, y);
    if (Form1* main = Form1::instance()) main->ShowColor();
}

void CanvasEngine::showStatus(int x, int y)
{
    Form1* main = Form1::instance();
    if (!main) return;
    const ToolStateRecord& ts = toolState();
    if (ts.AntsDown || ts.RectDown || ts.RectEmptyDown) {
        const double sx = ts.AntsDown ? state_.AnchorX : state_.StartX;
        const double sy = ts.AntsDown ? state_.AnchorY : state_.StartY;
        main->setPanelText(1, "(" + whole(sx) + "," + whole(sy) + ") => (" + whole(x) + "," +
                                  whole(y) + ") [" + whole(std::abs(sx - x) + 1) + " X " +
                                  whole(std::abs(sy - y) + 1) + "]");
    } else {
        main->setPanelText(1, whole(x) + "," + whole(y));
    }
    main->setPanelText(2,
                       "File: " + window_->windowFileSize() + " " + window_->windowFileSizeUnit());
    const DrawingSurface& canvas = window_->picImage->surface();
    main->setPanelText(3, "Image " + whole(canvas.width()) + " X " + whole(canvas.height()));
    // The retouch tool's pointer marker follows here.
}

// Near an edge of the view the picture scrolls by a few pixels per move, with or without a
// button held, until its bar reaches the end.
void CanvasEngine::scrollAtEdges(int x, int y)
{
    frmImage* w = window_;
    PictureBox* canvas = w->picImage;
    const int left = std::abs(canvas->x()), top = std::abs(canvas->y());
    QScrollBar* hbar = w->hbarScroller;
    QScrollBar* vbar = w->vbarScroller;
    auto towardEnd = [](QScrollBar* bar) {
        const int h = bar->value(), max = barMaximum(bar);
        return std::abs(h - kEdgeStep) < std::abs(max) ? h - kEdgeStep : max;
    };
    auto towardStart = [](QScrollBar* bar) {
        const int h = bar->value();
        return h + kEdgeStep < 0 ? h + kEdgeStep : 0;
    };
    auto placeLeft = [&](int h) {
        if (setBar(hbar, h)) canvas->move(h, canvas->y());
    };
    auto placeTop = [&](int v) {
        if (setBar(vbar, v)) canvas->move(canvas->x(), v);
    };
    if (x >= left + w->width() - vbar->width() - 1) {
        // The magnifier works at the right edge without the view running away.
        if (toolState().ActiveTool == "magnify") return;
        placeLeft(towardEnd(hbar));
    }
    if (y >= top + w->height() - hbar->height() - 1) placeTop(towardEnd(vbar));
    if (left + 1 >= x) placeLeft(towardStart(hbar));
    if (top + 1 >= y) placeTop(towardStart(vbar));
}

// The pointer picture over a floating paste or an active selection; false when moving one of
// them took the move.
bool CanvasEngine::followFloatingObjects(int x, int y)
{
    const ToolStateRecord& ts = toolState();
    const bool frameShown = window_->shRect->isVisible();
    if (ts.PasteFloating) window_->setCanvasPointer(insideFrame(x, y) ? "hand" : "pencil");
    if (ts.PasteMoving) return false; // the floating paste follows the pointer here
    if (frameShown && ts.SelectionActive)
        window_->setCanvasPointer(insideFrame(x, y) ? "hand" : "pencil");
    if (frameShown && ts.SelectionDragging && insideFrame(x, y))
        return false; // the selection follows the pointer here
    return true;
}

void CanvasEngine::dispatchMove(int x, int y)
{
    const ToolStateRecord& ts = toolState();
    if (ts.ActiveTool == "magnify") return;
    if (ts.BrushDown)
        brushMove(x, y);
    else if (ts.EraseDown)
        eraseMove(x, y);
    else if (ts.ActiveTool == "flood")
        return;
    else if (ts.SprayDown)
        sprayMove(x, y);
    else if (ts.ActiveTool == "text")
        return;
    else if (ts.LineDown)
        lineMove(*window_, x, y);
    else if (anyShapeDown(ts))
        shapeMove(*window_, x, y);
    // The dropper takes no moves; retouch dabs and the selection rubber band follow here as
    // those tools arrive.
}

// ---- release

void CanvasEngine::mouseUp(int, int, double fx, double fy)
{
    const int x = pixelOf(fx), y = pixelOf(fy);
    ToolStateRecord& ts = toolState();
    // Placing a moved paste or dropping a moved selection comes first.
    if (ts.PasteMoving || ts.SelectionDragging) return;
    if (ts.ActiveTool == "magnify") return;
    if (ts.BrushDown)
        strokeRelease(ts.BrushDown);
    else if (ts.EraseDown)
        strokeRelease(ts.EraseDown);
    else if (ts.ActiveTool == "flood")
        return;
    else if (ts.SprayDown)
        sprayRelease();
    else if (ts.ActiveTool == "text")
        return;
    else if (ts.LineDown)
        lineRelease(*window_, x, y);
    else if (anyShapeDown(ts))
        shapeRelease(*window_, x, y);
    // The dropper takes no releases; area selection and retouch end their drags here as those
    // tools arrive.
}

} // namespace morvane
