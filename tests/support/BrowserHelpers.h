#pragma once
// What the browser tests share: a folder of pictures to browse, the browser opened on it, and the
// names it lists.

#include "FilesHelpers.h"
#include "browser/frmBrowse.h"

#include <QDir>
#include <QFileInfo>
#include <QMdiSubWindow>

namespace morvane::test
{

// A folder of pictures under the test's base folder, shown by the next browser opened.
inline QString pictureFolder(AppFixture& app, const QString& name,
                             const QMap<QString, QImage>& pictures)
{
    const QString folder = app.home.filePath(name);
    QDir().mkpath(folder);
    for (auto it = pictures.begin(); it != pictures.end(); ++it) {
        const QString suffix = QFileInfo(it.key()).suffix().toLower();
        const QString path = folder + "/" + it.key();
        if (suffix == "gif")
            writeFile(path, GIF().encode(it.value(), false, 0));
        else if (!it.value().save(path, suffix == "jpg" ? "JPEG" : "BMP"))
            qWarning() << "cannot write" << path;
    }
    vars().BrowseFolder = folder;
    return folder;
}

inline frmBrowse* openBrowser(AppFixture& app)
{
    app.command("browse")->trigger();
    frmBrowse* b = frmBrowse::instance();
    if (b) b->waitForThumbnails();
    return b;
}

inline QMdiSubWindow* frameOf(QWidget* w)
{
    return qobject_cast<QMdiSubWindow*>(w->parentWidget());
}

inline QStringList names(const QStringList& paths)
{
    QStringList out;
    for (const QString& p : paths)
        out << QFileInfo(p).fileName();
    return out;
}

} // namespace morvane::test
