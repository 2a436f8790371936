#pragma once
// What the pointer engine keeps of one window's pointer between events, and what the tools read
// and set of it: the press colour, the drag's points and the clone stamp's square.

#include "base/Color.h"

namespace morvane
{

// Per-window pointer state.
struct PointerState {
    Rgb24 DrawColor = 0; // colour of the current press: fore for the left button, else back
    double StartX = 0;   // press point of the current drag; freehand tools follow the pointer
    double StartY = 0;
    double MoveOffsetX = 0; // press point relative to a moved selection's frame
    double MoveOffsetY = 0;
    double AnchorX = 0; // corners of a selection being dragged out
    double AnchorY = 0;
    double CornerX = 0;
    double CornerY = 0;
    // The button of the press or release being handled; on a move, all the buttons held.
    int Button = 0;
    // The clone stamp: the square's side, its top-left (the source after a right press, the
    // destination during a stroke), and source minus destination, fixed on the first move.
    double CloneSize = 0;
    double CloneLeft = 0;
    double CloneTop = 0;
    double CloneOffsetX = 0;
    double CloneOffsetY = 0;
    bool CloneFirstMove = false;
};

} // namespace morvane
