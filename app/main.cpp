#include "app/Form1.h"
#include "app/Identity.h"
#include "formats/ReadAhead.h"

#include <QApplication>
#include <QStringList>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    morvane::setApplicationIdentity();
    // The command line, taken as one path: the arguments joined with single spaces.
    const QString commandLine = QApplication::arguments().mid(1).join(' ');
    // Decoded on the second core while the windows are built; the Open below takes the result.
    if (!commandLine.isEmpty()) morvane::readPictureAhead(commandLine);
    morvane::Form1 window;
    window.start(commandLine);
    return QApplication::exec();
}
