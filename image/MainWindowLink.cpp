/*
 * Holds one process-wide pointer, null at start; each install() overwrites it without deleting the
 * previous link.
 */
#include "image/MainWindowLink.h"

namespace morvane
{

namespace
{
MainWindowLink* installed = nullptr;
}

MainWindowLink* MainWindowLink::current()
{
    return installed;
}

void MainWindowLink::install(MainWindowLink* link)
{
    installed = link;
}

} // namespace morvane
