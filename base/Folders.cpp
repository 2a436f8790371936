#include "base/Folders.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace morvane
{

QString homeFolder()
{
    const QString home = qEnvironmentVariable("MORVANE_HOME");
    return home.isEmpty() ? QString() : QDir(home).absolutePath();
}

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
    const QString home = homeFolder();
    if (!home.isEmpty()) return home;
    // The install folder is shared and read-only: an installed Morvane keeps its pictures and
    // skin in the user's own data folder.
    if (runsInstalled()) {
        const QString own = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
        if (!own.isEmpty()) return own;
    }
    return QCoreApplication::applicationDirPath();
}

QString recoveryFolder()
{
    const QString home = homeFolder();
    if (!home.isEmpty()) return QDir(home).filePath("recovery");
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + "/recovery";
}

} // namespace morvane
