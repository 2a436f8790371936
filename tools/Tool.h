#pragma once
// One family of canvas tools behind the pointer engine. The engine gives each tool a narrow
// context and sends it the presses of the active tool; a tool whose press starts a drag also gets
// that drag's moves and its release.

#include "base/Color.h"
#include "tools/ToolEnvironment.h"
#include "tools/ToolStateRecord.h"

#include <QString>

namespace morvane
{

struct PaintSettings;
struct PointerState;

// Where the tools send what the main window shows.
class ToolSink
{
public:
    virtual ~ToolSink() = default;
    // A colour picked off the canvas for button 1 (fore) or another (back).
    virtual void colorPicked(int button, Rgb24 color) = 0;
};

// What a tool works with: its window's environment (canvas, overlays, history), the window's
// pointer state, the paint settings of the moment and the sink.
struct ToolContext {
    ToolEnvironment& env;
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
    // acts once on the press. The engine sets it from the tool table.
    using DragFlag = bool ToolStateRecord::*;
    DragFlag dragFlag() const { return dragFlag_; }
    void setDragFlag(DragFlag flag) { dragFlag_ = flag; }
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
    ToolStateRecord& toolState() const { return ctx.env.toolState(); }

    const ToolContext& ctx;

private:
    DragFlag dragFlag_ = nullptr;
};

} // namespace morvane
