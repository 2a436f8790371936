#pragma once
// The shared record of the active tool and the stroke flags, as the main window, the tool palette
// and the pointer engines see it. The engine raises and lowers a stroke flag with the drag of the
// tool that owns it; the palette writes ActiveTool.

#include <QString>

namespace morvane
{

// Stroke flags are set by a press and cleared only by the matching release.
struct ToolStateRecord {
    QString ActiveTool; // empty: no tool
    bool BrushDown = false;
    bool EraseDown = false;
    bool SprayDown = false;
    bool LineDown = false;
    bool RectDown = false;
    bool RectEmptyDown = false;
    bool CircleDown = false;
    bool CircleEmptyDown = false;
    bool RetouchDown = false;
    bool CloneSourceSet = false;
    bool TextWaiting = false;
    bool TextCancelled = false;
    bool AntsDown = false;
    bool SelectionActive = false;
    bool SelectionDragging = false;
    bool PasteFloating = false;
    bool PasteMoving = false;
};

} // namespace morvane
