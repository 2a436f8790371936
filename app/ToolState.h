#pragma once
// Clearing the shared tool state and the tool options on the active image window.

namespace morvane
{

// Hides the selection buffer, clears the floating paste, the active selection, the tool and the
// clone source, hides the clipboard buttons and the steps, pressure and retouch controls, and
// puts the canvas back to a kept working image that does not size itself. Stroke flags stay:
// only their own release clears them. The selection outline keeps showing.
void ResetToolState();

} // namespace morvane
