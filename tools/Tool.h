#pragma once
// One family of canvas tools behind the pointer engine. The engine gives each tool a narrow
// context and sends it the presses of the active tool; a tool whose press starts a drag also gets
// that drag's moves and its release.

#include "base/Color.h"

#include <QString>

namespace morvane
{

class frmImage;
struct PaintSettings;
struct PointerState;
struct ToolStateRecord;

// Where the tools send what the main window shows.
class ToolSink
{
public:
    virtual ~ToolSink() = default;
    // A colour picked off the canvas for button 1 (fore) or another (back).
    virtual void colorPicked(int button, Rgb24 color) = 0;
};

// What a tool works with: its window (canvas, overlays, history), the window's pointer state,
// the paint settings of the moment and the sink.
struct ToolContext {
    frmImage& window;
    PointerState& pointer;
    const PaintSettings& settings;
    ToolSink& sink;
};

class Tool
{
public:
    explicit Tool(const ToolContext& context) : ctx(context) {}
    virtual ~Tool() = default;
    Tool(const Tool&) = delete;
    Tool& operator=(const Tool&) = delete;

    // The shared stroke flag this tool's drag holds up while it lasts; nullptr for a tool that
    // acts once on the press.
    virtual bool* dragFlag(ToolStateRecord&) const { return nullptr; }
    // Buttons 1 left, 2 right, 4 middle; canvas pixels.
    virtual void press(int button, int x, int y) = 0;
    virtual void move(int, int) {}
    virtual void release(int, int) {}
    // Every pointer move over the canvas, held button or not: the tool's marker follows it.
    virtual void hover(int, int) {}
    // The drag ends without a release (its window goes).
    virtual void cancel() {}
    // False for a tool that keeps the view still at its right edge.
    virtual bool scrollsAtRightEdge() const { return true; }

protected:
    const ToolContext& ctx;
};

} // namespace morvane
