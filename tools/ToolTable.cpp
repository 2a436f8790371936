/*
 * Holds the fixed list of canvas tools and answers lookups by key. The list is built on the first
 * call and never changes, so pointers to its entries stay good. Both the place and the pointer
 * lookups go through toolInfo, a linear scan, and supply their own fallback when it finds nothing.
 * Row order matters: moving a row changes the places handed out.
 */
#include "tools/ToolTable.h"

#include "tools/FreehandTools.h"
#include "tools/PressTools.h"
#include "tools/RetouchTools.h"
#include "tools/SelectionTools.h"
#include "tools/ShapeTools.h"

namespace morvane
{

namespace
{

using Record = ToolStateRecord;

// Each instantiation is a plain function whose address fits ToolInfo::make, with the kind fixed at
// compile time. The Tool base keeps a reference to the context it is given, so c must outlive the
// tool.
template <class T, auto... kind> std::unique_ptr<Tool> make(const ToolContext& c)
{
    return std::make_unique<T>(c, kind...);
}

using Freehand = FreehandTool::Kind;
using Figure = ShapeTool::Kind;

} // namespace

// The spacer row holds place 14, which puts "ants" at 15; its make is null, so check before
// calling it.
const std::vector<ToolInfo>& toolTable()
{
    // clang-format off
    static const std::vector<ToolInfo> table = {
        // key          tooltip              drag flag                pointer    stops  options                         pressure
        {"magnify",     "Zoom",              nullptr,                 "magnify", true,  NoOptions,                      nullptr, make<MagnifyTool>},
        {"brush",       "Brush",             &Record::BrushDown,      "pencil",  false, NoOptions,                      nullptr, make<FreehandTool, Freehand::Brush>},
        {"erase",       "Eraser",            &Record::EraseDown,      "eraser",  false, NoOptions,                      nullptr, make<FreehandTool, Freehand::Erase>},
        {"flood",       "Flood",             nullptr,                 "flood",   false, NoOptions,                      nullptr, make<FloodTool>},
        {"spray",       "Spray Can",         &Record::SprayDown,      "spray",   false, StepsOption | PressureOption,   "50",    make<FreehandTool, Freehand::Spray>},
        {"text",        "Text",              nullptr,                 "text",    true,  NoOptions,                      nullptr, make<TextTool>},
        {"line",        "Line",              &Record::LineDown,       "pencil",  true,  NoOptions,                      nullptr, make<LineTool>},
        {"rect",        "Rectangle",         &Record::RectDown,       "pencil",  true,  NoOptions,                      nullptr, make<ShapeTool, Figure::Rect>},
        {"rectempty",   "Rectangle Outline", &Record::RectEmptyDown,  "pencil",  true,  NoOptions,                      nullptr, make<ShapeTool, Figure::RectEmpty>},
        {"circle",      "Circle",            &Record::CircleDown,     "pencil",  true,  NoOptions,                      nullptr, make<ShapeTool, Figure::Circle>},
        {"circleempty", "Circle Outline",    &Record::CircleEmptyDown,"pencil",  true,  NoOptions,                      nullptr, make<ShapeTool, Figure::CircleEmpty>},
        {"dropper",     "Pick Color",        nullptr,                 "dropper", true,  NoOptions,                      nullptr, make<DropperTool>},
        {"retouch",     "Retouch",           &Record::RetouchDown,    "pencil",  false, StepsOption | RetouchKindOption, nullptr, make<RetouchTool>},
        {"",            "",                  nullptr,                 "pencil",  false, NoOptions,                      nullptr, nullptr},
        {"ants",        "Select Area",       &Record::AntsDown,       "pencil",  false, NoOptions,                      nullptr, make<AntsTool>},
    };
    // clang-format on
    return table;
}

const ToolInfo* toolInfo(const QString& key)
{
    // Without this test the empty key would match the spacer row.
    if (key.isEmpty()) return nullptr;
    // Iterates by reference, so the address returned lies in the table itself; palettePlace
    // depends on that.
    for (const ToolInfo& info : toolTable())
        if (key == QLatin1String(info.key)) return &info;
    return nullptr;
}

int palettePlace(const QString& key)
{
    const ToolInfo* info = toolInfo(key);
    // The distance from the first entry is the index: "brush" is at 1, giving place 2.
    return info ? int(info - toolTable().data()) + 1 : 0;
}

QString toolPointer(const QString& key)
{
    const ToolInfo* info = toolInfo(key);
    // Unknown and empty keys both end up here as null.
    return info ? QString(info->pointer) : QString("pencil");
}

} // namespace morvane
