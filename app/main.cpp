#include "app/Form1.h"
#include "app/Identity.h"
#include "formats/ReadAhead.h"

#include <QApplication>
#include <QStringList>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv)
{
    // Qt takes its X display from "-display" before DISPLAY; the clipboard's own X connection
    // reads DISPLAY, so it is made the same display before Qt takes the argument away.
    for (int i = 1; i + 1 < argc; ++i)
        if (!std::strcmp(argv[i], "-display") || !std::strcmp(argv[i], "--display"))
            setenv("DISPLAY", argv[i + 1], 1);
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
