// The browser's files: opening one into an image window, the toolbar while the browser is
// active, and keeping the grid in step with files saved, added and deleted.

#include "browser/BrowseLists.h"
#include "browser/ThumbGrid.h"
#include "browser/ThumbLoader.h"
#include "browser/frmBrowse.h"
#include "common/PromptService.h"
#include "common/Variables.h"
#include "formats/FileError.h"
#include "formats/ImageReading.h"
#include "image/BrowserLink.h"
#include "image/MainWindowLink.h"
#include "image/frmImage.h"

#include <QFile>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <cerrno>

namespace morvane
{

frmBrowse* frmBrowse::instance()
{
    return qobject_cast<frmBrowse*>(findBrowser());
}

frmBrowse* frmBrowse::showBrowser()
{
    MainWindowLink* main = MainWindowLink::current();
    if (!main) return nullptr;
    QMdiArea* area = main->mdiArea();
    for (QMdiSubWindow* sw : area->subWindowList()) {
        if (sw->widget() && sw->widget()->windowTitle().startsWith("Browse")) {
            sw->showNormal();
            area->setActiveSubWindow(sw);
            sw->widget()->setFocus();
            return qobject_cast<frmBrowse*>(sw->widget());
        }
    }
    auto* browser = new frmBrowse();
    QMdiSubWindow* sw = area->addSubWindow(browser);
    const QSize room = area->viewport()->size();
    sw->resize(qMax(560, room.width() * 9 / 10), qMax(380, room.height() * 9 / 10));
    connect(area, &QMdiArea::subWindowActivated, browser, [browser, sw](QMdiSubWindow* active) {
        if (active == sw) browser->setBrowseButtons();
    });
    sw->show();
    // The area places it beside the windows there, often running past its edges.
    keepInsideArea(sw, area);
    area->setActiveSubWindow(sw);
    browser->load();
    browser->setBrowseButtons();
    return browser;
}

void frmBrowse::setBrowseButtons()
{
    if (MainWindowLink* main = MainWindowLink::current()) main->showBrowseButtons();
}

// The path is the window's own copy: the frame question lets events run, and a folder change or
// a closed browser then takes the list it came from.
void frmBrowse::openFile(QString path, bool fromThumbnail)
{
    MainWindowLink* main = MainWindowLink::current();
    if (main) {
        for (QMdiSubWindow* sw : main->mdiArea()->subWindowList()) {
            if (sw->widget() && samePictureFile(sw->widget()->windowTitle(), path)) {
                sw->showNormal();
                main->mdiArea()->setActiveSubWindow(sw);
                sw->widget()->setFocus();
                return;
            }
        }
    }
    // From the list only a lower-case ".gif" asks about frames; from a thumbnail any case does.
    const bool gif = fromThumbnail ? path.toLower().endsWith(".gif") : path.endsWith(".gif");
    if (gif) {
        frmImage::shared()->comDiaFileName = path;
        frmImage::shared()->setGifOptions();
        frmImage::closeShared();
    }
    const QFileInfo info(path);
    if (!info.exists()) {
        MsgBox(makeError(ErrorNumber::FileNotFound).text());
        return;
    }
    const SizeTextParts size = SizeText(info.size());
    vars().FileSizeValue = size.value;
    vars().FileSizeUnit = size.unit;
    if (!frmImage::openPicture(path, false)) return;
    if (main)
        if (frmImage* image = main->activeImage()) {
            image->FitToImage();
            image->setHorzButtons();
            keepInsideArea(qobject_cast<QMdiSubWindow*>(image->parentWidget()), main->mdiArea());
        }
}

// A window fitted to its picture grows from where the area placed it, often past the area's
// right and bottom edges: it moves back in, as far as it fits.
void frmBrowse::keepInsideArea(QMdiSubWindow* sw, const QMdiArea* area)
{
    if (!sw || !area || sw->isMaximized() || sw->isMinimized()) return;
    const QSize room = area->viewport()->size();
    const QRect g = sw->geometry();
    sw->move(qMax(0, qMin(g.left(), room.width() - g.width())),
             qMax(0, qMin(g.top(), room.height() - g.height())));
}

void frmBrowse::popUp(const QPoint& globalPos)
{
    mnuPop->popup(globalPos);
}

void frmBrowse::mnuDelete()
{
    const int row =
        File1->currentItem() && File1->currentItem()->isSelected() ? File1->currentRow() : -1;
    if (row < 0) {
        MsgBox("Select a File first");
        return;
    }
    const QString path = joinFolder(File1->path(), File1->item(row)->text());
    // The question lets events run: the browser may be closed before the answer comes.
    const QPointer<frmBrowse> self(this);
    if (MsgBox("Okay to delete from hard drive, the file: " + path, MsgButtons::YesNo,
               MsgIcon::Question, QString(), MsgAnswer::No) != MsgAnswer::Yes)
        return;
    vars().DeletedFilePath = path;
    QFile file(path);
    if (!file.remove()) {
        // The file stays: the list and the grid stay as they are.
        const int reason = errno;
        const int number = !QFileInfo::exists(path) ? ErrorNumber::FileNotFound
                           : reason == EACCES || reason == EPERM || reason == EROFS
                               ? ErrorNumber::PermissionDenied
                               : ErrorNumber::PathFileAccess;
        MsgBox("Error deleting file: " + makeError(number).text());
        return;
    }
    if (self) deleteOne();
}

// A file saved into the folder gets a slot of its own at its place in the list; only the slots
// after it move on, so a save into a folder of thousands does not lay them all out again.
void frmBrowse::addOne()
{
    File1->refresh();
    const QStringList names = File1->names();
    const int count = int(names.size());
    int i = 0;
    while (i < count && i < ThumbPaths.size() &&
           ThumbPaths[i] == joinFolder(File1->path(), names[i]))
        ++i;
    if (i >= count) {
        // Nothing new here; a file written over one already shown gets its new picture.
        const MainWindowLink* main = MainWindowLink::current();
        const frmImage* saved = main ? main->activeImage() : nullptr;
        if (saved && ThumbPaths.contains(saved->caption())) loader_->add(saved->caption());
        picHolder->update();
        return;
    }
    ThumbPaths.insert(i, joinFolder(File1->path(), names[i]));
    while (ThumbPaths.size() < count)
        ThumbPaths << QString();
    while (ThumbPaths.size() > count)
        ThumbPaths.removeLast();
    // Slots not made yet belong to thumbnails still to come, which find their place by path.
    if (i < images_.size()) {
        insertSlot(i);
        if (images_.size() > qMax(1, count)) removeSlot(int(images_.size()) - 1);
        images_[i]->show();
    }
    loader_->add(ThumbPaths[i]);
    ThumbCount = count;
    setCountCaption(count);
    placeSlotsFrom(i);
}

void frmBrowse::deleteOne()
{
    File1->refresh();
    const qsizetype k = ThumbPaths.indexOf(vars().DeletedFilePath);
    if (k < 0) {
        picHolder->update();
        return;
    }
    ThumbPaths.removeAt(k);
    if (k < images_.size()) {
        if (images_.size() > 1) {
            removeSlot(int(k));
        } else {
            // Slot 0 stays with the window, empty.
            images_[0]->setPicture(QImage());
            images_[0]->hide();
            shapes_[0]->hide();
        }
    }
    ThumbCount = int(ThumbPaths.size());
    placeSlotsFrom(int(k));
    setWindowTitle(QString("Browse: %1 Of %1 Thumbnails Loaded").arg(File1->listCount()));
}

void frmBrowse::saveOne()
{
    if (ThumbPaths.contains(vars().SavedFilePath)) loader_->add(vars().SavedFilePath);
    picHolder->update();
}

} // namespace morvane
