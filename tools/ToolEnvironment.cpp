/*
 * Numbers each environment from one program-wide counter, the first getting 1.
 */
#include "tools/ToolEnvironment.h"

namespace morvane
{

namespace
{
quint64 lastSerial = 0;
}

ToolEnvironment::ToolEnvironment() : serial_(++lastSerial) {}

} // namespace morvane
