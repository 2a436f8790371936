#include "app/Artwork.h"
#include "app/Form1.h"

#include <QApplication>
#include <QStringList>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName("Morvane");
    QApplication::setApplicationDisplayName("Morvane");
    QApplication::setWindowIcon(morvane::paletteIcon("brush"));
    // The command line, taken as one path: the arguments joined with single spaces.
    const QString commandLine = QApplication::arguments().mid(1).join(' ');
    morvane::Form1 window;
    window.start(commandLine);
    return QApplication::exec();
}
