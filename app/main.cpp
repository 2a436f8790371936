#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName("Morvane");
    QApplication::setApplicationDisplayName("Morvane");
    return 0;
}
