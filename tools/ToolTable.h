#pragma once
// The canvas tools in one table, in the order of the tool palette: each tool's key, its button's
// tooltip, the stroke flag its drag holds up, its pointer picture, whether choosing it stops the
// selection outline, and the option controls it shows. The palette, the pointer engine, the
// toolbar and the image window all read this table.

#include "tools/ToolStateRecord.h"

#include <QString>
#include <memory>
#include <vector>

namespace morvane
{

class Tool;
struct ToolContext;

// The colour panel's option controls a tool shows when it is chosen.
enum ToolOption {
    NoOptions = 0,
    StepsOption = 1,    // the steps box and its arrows
    PressureOption = 2, // the pressure box and its arrows
    RetouchKindOption = 4,
};

struct ToolInfo {
    const char* key;     // empty for the palette's inert spacer
    const char* tooltip; // the palette button's tooltip
    // The stroke flag raised from the press to the release; nullptr for a tool that acts once.
    bool ToolStateRecord::*dragFlag;
    const char* pointer;      // the canvas pointer picture's key
    bool stopsOutline;        // a tool that cannot work inside a selection stops its outline
    int options;              // ToolOption bits
    const char* pressureText; // the pressure box's text on choosing the tool; nullptr keeps it
    // Makes the tool behind the engine; nullptr for the spacer.
    std::unique_ptr<Tool> (*make)(const ToolContext&);
};

// Palette order: the entry at index i is the palette's button at place i + 1.
const std::vector<ToolInfo>& toolTable();
// The entry of a key; nullptr for none (the empty key too).
const ToolInfo* toolInfo(const QString& key);
// The 1-based palette place of a key; 0 when absent.
int palettePlace(const QString& key);
// The pointer picture of a tool; "pencil" for no tool and the tools without one of their own.
QString toolPointer(const QString& key);

} // namespace morvane
