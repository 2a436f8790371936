#include "app/Form1.h"
#include "common/Artwork.h"
#include "formats/ReadAhead.h"

#include <QApplication>
#include <QIcon>
#include <QStringList>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName("Morvane");
    QApplication::setApplicationDisplayName("Morvane");
    // The desktop entry's name, so the desktop ties the windows to Morvane's menu entry and icon.
    QGuiApplication::setDesktopFileName("morvane");
    QApplication::setWindowIcon(QIcon::fromTheme("morvane", QIcon(":/artwork/morvane.svg")));
    // The command line, taken as one path: the arguments joined with single spaces.
    const QString commandLine = QApplication::arguments().mid(1).join(' ');
    // Decoded on the second core while the windows are built; the Open below takes the result.
    if (!commandLine.isEmpty()) morvane::readPictureAhead(commandLine);
    morvane::Form1 window;
    window.start(commandLine);
    return QApplication::exec();
}
