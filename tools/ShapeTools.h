#pragma once
// The line, rectangle and ellipse tools of an image window: the press starts a drag, each move
// shows the rubber band (Line1 or Shape1), the release draws the figure on the canvas as one
// undo step. The press colour and the drag's start point are the window's pointer state.

#include "tools/Tool.h"

namespace morvane
{

class LineTool : public Tool
{
public:
    using Tool::Tool;
    void press(int button, int x, int y) override;
    void move(int x, int y) override;
    void release(int x, int y) override;
    void cancel() override;
};

// "rect", "rectempty", "circle" or "circleempty".
class ShapeTool : public Tool
{
public:
    enum class Kind { Rect, RectEmpty, Circle, CircleEmpty };
    ShapeTool(const ToolContext& context, Kind kind) : Tool(context), kind_(kind) {}
    void press(int button, int x, int y) override;
    void move(int x, int y) override;
    void release(int x, int y) override;
    void cancel() override;

private:
    bool rectangle() const { return kind_ == Kind::Rect || kind_ == Kind::RectEmpty; }
    bool filled() const { return kind_ == Kind::Rect || kind_ == Kind::Circle; }
    Kind kind_;
};

} // namespace morvane
