/*
 * Holds one unowned, process-wide pointer to the main window, null until install() sets it and
 * after install(nullptr).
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

QWidget* MainWindowLink::currentWidget()
{
    return installed ? installed->mainWidget() : nullptr;
}

void MainWindowLink::install(MainWindowLink* link)
{
    installed = link;
}

} // namespace morvane
