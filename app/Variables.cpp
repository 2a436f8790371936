/*
 * Holds the one Variables record that the program shares by reference.
 */
#include "app/Variables.h"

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

void resetVariables()
{
    // Assigned in place, so references from vars() stay valid.
    state = Variables{};
}

} // namespace morvane
