/*
 * Keeps the list of recent pictures in the user's settings and mirrors it in the submenus. The
 * list has no copy in memory: each read and each change goes through the settings. A change that
 * is written emits changed, and every submenu made here then refills itself. Choosing an entry
 * queues openRecent, which opens the file or drops it from the list when it is gone.
 */
#include "app/RecentFiles.h"

#include "app/Form1.h"
#include "base/Folders.h"
#include "common/PromptService.h"
#include "common/Variables.h"
#include "formats/FileError.h"
#include "image/frmImage.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QSettings>

namespace morvane
{

namespace
{

const char* const kKey = "RecentFiles";

// The user's settings file (~/.config/Morvane/Morvane.conf). MORVANE_HOME keeps a run apart from
// the user's own folders (tests, a portable copy): its settings then live in that folder too.
QSettings userSettings()
{
    const QString home = homeFolder();
    // QSettings cannot be copied, so each return builds the object directly in the caller; a named
    // local would not compile.
    if (!home.isEmpty())
        return QSettings(QDir(home).filePath("config/Morvane.conf"), QSettings::IniFormat);
    return QSettings(QSettings::NativeFormat, QSettings::UserScope, "Morvane", "Morvane");
}

void writeList(const QStringList& files)
{
    QSettings settings = userSettings();
    settings.setValue(kKey, files);
    settings.sync();
}

void openRecent(const QString& path)
{
    // Checked when the queued call runs, not at the click, so an options dialog waiting by then
    // still blocks the open.
    if (!vars().OptionsDone) return;
    if (!QFileInfo::exists(path)) {
        MsgBox(makeError(ErrorNumber::FileNotFound).text());
        RecentFiles::instance().remove(path);
        return;
    }
    frmImage::shared()->OpenChosenFile(path);
    if (Form1* main = Form1::instance())
        if (frmImage* image = main->activeImage()) {
            image->FitToImage();
            image->setHorzButtons();
        }
}

void fillMenu(QMenu* menu)
{
    menu->clear();
    const QStringList files = RecentFiles::instance().files();
    for (int i = 0; i < files.size(); ++i) {
        // The handler keeps its own copy of the path, as the list ends with this function. The
        // menu is the connection's context, so a queued open is dropped if the menu is destroyed
        // first.
        const QString path = files.at(i);
        // The first entry for /a&b.png becomes "&1 /a&&b.png": 1 is the shortcut key and the name
        // shows a single ampersand. The path is filled in last, so a "%1" inside a file name stays
        // as it is.
        QAction* item =
            menu->addAction(QString("&%1 %2").arg(i + 1).arg(QString(path).replace('&', "&&")));
        item->setObjectName(QString("mnuRecent%1").arg(i + 1));
        item->setData(path);
        // Queued: the open may close windows whose menus hold this one.
        QObject::connect(
            item, &QAction::triggered, menu, [path] { openRecent(path); }, Qt::QueuedConnection);
    }
    menu->menuAction()->setEnabled(!files.isEmpty());
}

} // namespace

RecentFiles& RecentFiles::instance()
{
    static RecentFiles* list = new RecentFiles; // lives as long as the program
    return *list;
}

QStringList RecentFiles::files() const
{
    // The stored list is cleaned before it is cut, so empty or repeated entries do not use up
    // places. Of equal paths the first, newest one stays.
    QStringList files = userSettings().value(kKey).toStringList();
    files.removeAll(QString());
    files.removeDuplicates();
    return files.mid(0, kMaxFiles);
}

void RecentFiles::add(const QString& path)
{
    if (path.isEmpty()) return;
    // A relative path would point elsewhere when a later run starts in another folder.
    const QString full = QFileInfo(path).absoluteFilePath();
    QStringList list = files();
    // Removing before prepending moves a known path to the front without growing the list. With
    // eight entries, a new path makes nine and the cut drops the oldest.
    list.removeAll(full);
    list.prepend(full);
    writeList(list.mid(0, kMaxFiles));
    emit changed();
}

void RecentFiles::remove(const QString& path)
{
    QStringList list = files();
    // The path must match the stored text exactly; an unknown one causes neither a write nor a
    // refill.
    if (list.removeAll(path) == 0) return;
    writeList(list);
    emit changed();
}

void noteRecentFile(const QString& path)
{
    RecentFiles::instance().add(path);
}

QMenu* addRecentFilesMenu(QMenu* fileMenu)
{
    auto* recent = new QMenu("Recent &Files", fileMenu);
    recent->setObjectName("mnuRecentFiles");
    // Left null when the menu has no exit entry, which makes insertMenu append at the end.
    QAction* before = nullptr;
    const QList<QAction*> items = fileMenu->actions();
    for (int i = 0; i < items.size(); ++i)
        if (items.at(i)->objectName() == "mnuExit")
            before = i > 0 && items.at(i - 1)->isSeparator() ? items.at(i - 1) : items.at(i);
    fileMenu->insertMenu(before, recent);
    // The signal covers later changes only, so the first fill is done by hand.
    fillMenu(recent);
    QObject::connect(&RecentFiles::instance(), &RecentFiles::changed, recent,
                     [recent] { fillMenu(recent); });
    return recent;
}

} // namespace morvane
