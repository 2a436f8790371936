#include "app/Form1.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName("Morvane");
    QApplication::setApplicationDisplayName("Morvane");
    morvane::Form1 window;
    window.showMaximized();
    return QApplication::exec();
}
