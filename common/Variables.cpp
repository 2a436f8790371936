/*
 * Keeps one shared record; references handed out stay valid across a reset.
 */
#include "common/Variables.h"

namespace morvane
{

namespace
{
Variables state;
}

Variables& vars()
{
    return state;
}

ToolStateRecord& toolState()
{
    return state.ToolState;
}

void resetVariables()
{
    state = Variables{};
}

} // namespace morvane
