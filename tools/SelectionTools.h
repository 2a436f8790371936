#pragma once
// The rectangle selection on the canvas: dragging out a frame with the "ants" tool, moving an
// active selection, and placing a floating paste. The pointer engine gives a press to the paste
// or the selection before any tool; the pixel work is in SelectionPixels.

#include "tools/Tool.h"

namespace morvane
{

// "ants": the frame follows the pointer from the press point, both corners kept on the canvas;
// the release makes it the active selection.
class AntsTool : public Tool
{
public:
    using Tool::Tool;
    void press(int button, int x, int y) override;
    void move(int x, int y) override;
    void release(int x, int y) override;
};

// A press while a selection is active moves it: a copy of its pixels with Float Selection
// checked, the pixels themselves (leaving a blank hole) without. The release stamps them where
// they are, records one history step and ends the selection.
class SelectionMoveTool : public Tool
{
public:
    using Tool::Tool;
    void press(int button, int x, int y) override;
    void move(int x, int y) override;
    void release(int x, int y) override;
};

// A press while a paste floats moves it; the release places it and records one history step.
class PasteFloatTool : public Tool
{
public:
    using Tool::Tool;
    void press(int button, int x, int y) override;
    void move(int x, int y) override;
    void release(int x, int y) override;
};

} // namespace morvane
