#include "common/MainModule.h"

#include "common/Globals.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QScreen>
#include <QSettings>
#include <QStandardPaths>
#include <QUrl>
#include <QWidget>
#include <cmath>

namespace morvane
{

bool runsInstalled()
{
    // An installed Morvane finds its desktop entry in the data folder beside its program
    // folder; a build folder has none.
    const QDir programFolder(QCoreApplication::applicationDirPath());
    return QFileInfo::exists(programFolder.filePath(
        QStringLiteral(MORVANE_DATADIR_FROM_BINDIR "/applications/morvane.desktop")));
}

QString baseFolder()
{
    const QString home = qEnvironmentVariable("MORVANE_HOME");
    if (!home.isEmpty()) return QDir(home).absolutePath();
    // The install folder is shared and read-only: an installed Morvane keeps its pictures and
    // skin in the user's own data folder.
    if (runsInstalled()) {
        const QString own = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
        if (!own.isEmpty()) return own;
    }
    return QCoreApplication::applicationDirPath();
}

QString picturesFolder()
{
    return QDir(baseFolder()).filePath("KelbrinPics");
}

void ensurePicturesFolder()
{
    const QString path = picturesFolder();
    if (QFileInfo::exists(path)) return;
    QDir().mkpath(path); // a read-only base folder just leaves it missing
}

void keepSettingsInBaseFolder()
{
    const QString home = qEnvironmentVariable("MORVANE_HOME");
    if (home.isEmpty()) return;
    const QString folder = QDir(home).absoluteFilePath("config");
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, folder);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, folder);
}

void CenterForm(QWidget* window)
{
    const QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen) return;
    const QRect area = screen->geometry();
    const QSize size = window->frameGeometry().size();
    window->move(area.x() + (area.width() - size.width()) / 2,
                 area.y() + (area.height() - size.height()) / 2);
}

HomePageSeams& homePageSeams()
{
    static HomePageSeams seams{
        [] { return QRandomGenerator::global()->generateDouble(); },
        [](const QString& address) { QDesktopServices::openUrl(QUrl(address)); },
    };
    return seams;
}

QString homePageAddress()
{
    // Set but empty switches the home page off (the tests do).
    if (qEnvironmentVariableIsSet("MORVANE_HOME_PAGE"))
        return qEnvironmentVariable("MORVANE_HOME_PAGE");
    return QStringLiteral("https://morvane.example.org/");
}

int OpenHomePage()
{
    const int n = int(std::floor(homePageSeams().random() * 100.0)) + 1;
    if (n == 7 && !homePageAddress().isEmpty()) homePageSeams().open(homePageAddress());
    return n;
}

QString skinFilePath()
{
    return QDir(baseFolder()).filePath("x/o.cjs");
}

bool ApplySkin(QWidget* mainWindow)
{
    QFile file(skinFilePath());
    if (!file.exists() || !file.open(QIODevice::ReadOnly)) return false;
    SetControlColors(mainWindow);
    qApp->setStyleSheet(QString::fromUtf8(file.readAll()));
    return true;
}

} // namespace morvane
