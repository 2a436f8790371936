#pragma once
// The single-press tools of an image window: flood fill, colour picker, magnifier and text. Each
// acts once on the press; their moves and releases do nothing.

#include "tools/Tool.h"

namespace morvane
{

// "flood": fills the connected area of the pressed colour with the fore colour (button 1) or
// the back colour, sets Dirty and records one undo step, also when nothing changed.
class FloodTool : public Tool
{
public:
    using Tool::Tool;
    void press(int button, int x, int y) override;
};

// "dropper": the fore colour (button 1) or the back colour takes the colour under the point.
class DropperTool : public Tool
{
public:
    using Tool::Tool;
    void press(int button, int x, int y) override;
};

// "magnify": zooms the view in (button 1) or out, between factors 1 and 3. The picture at its
// true size is kept in picOrig; painting done while magnified is folded back into it first.
class MagnifyTool : public Tool
{
public:
    using Tool::Tool;
    void press(int button, int x, int y) override;
    // The magnifier works at the right edge without the view running away.
    bool scrollsAtRightEdge() const override { return false; }
};

// "text": asks for the text in the Draw Text dialog, waiting while events run, and prints it
// line by line at the point in the fore colour; Cancel draws nothing.
class TextTool : public Tool
{
public:
    using Tool::Tool;
    void press(int button, int x, int y) override;
};

} // namespace morvane
