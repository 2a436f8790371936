/*
 * Start-up helpers that build paths under the base folder, redirect QSettings, centre a window,
 * draw for the home page and load the skin. The draw and the opening of the address go through the
 * replaceable functions of homePageSeams().
 */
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
#include <QUrl>
#include <QWidget>
#include <cmath>

namespace morvane
{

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
    const QString home = homeFolder();
    if (home.isEmpty()) return;
    const QString folder = QDir(home).filePath("config");
    // QSettings keeps a separate path for each format, so both are set.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, folder);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, folder);
}

void CenterForm(QWidget* window)
{
    const QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen) return;
    const QRect area = screen->geometry();
    const QSize size = window->frameGeometry().size();
    // The area's origin counts on a second screen: at x 1920, 1920 wide, an 800-wide window lands
    // at 1920 + 560 = 2480. A window larger than the screen sticks out equally on both sides.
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
    // A draw of 0.065 gives floor(6.5) + 1 = 7, which opens the page; 0 gives 1 and 0.999 gives
    // 100.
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
    // Returns before any colour changes; an empty but readable file still counts as a skin.
    if (!file.exists() || !file.open(QIODevice::ReadOnly)) return false;
    SetControlColors(mainWindow);
    qApp->setStyleSheet(QString::fromUtf8(file.readAll()));
    return true;
}

} // namespace morvane
