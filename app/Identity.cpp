#include "app/Identity.h"

#include <QApplication>
#include <QIcon>

namespace morvane
{

void setApplicationIdentity()
{
    QApplication::setApplicationName("Morvane");
    // No display name: the window system would add it to every caption, and the main window's
    // caption already starts with the program's name ("Morvane - [picture]").
    // The desktop entry's name, so the desktop ties the windows to Morvane's menu entry and icon.
    QGuiApplication::setDesktopFileName("morvane");
    QApplication::setWindowIcon(QIcon::fromTheme("morvane", QIcon(":/artwork/morvane.svg")));
}

} // namespace morvane
