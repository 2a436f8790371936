// The browser's files: opening one into an image window, the toolbar while the browser is
// active, and keeping the grid in step with files saved, added and deleted.

#include "app/Form1.h"
#include "app/Toolbars.h"
#include "browser/BrowseLists.h"
#include "browser/ThumbLoader.h"
#include "browser/frmBrowse.h"
#include "common/ClipboardQuery.h"
#include "common/PromptService.h"
#include "common/Variables.h"
#include "formats/FileError.h"
#include "formats/ImageReading.h"
#include "image/BrowserLink.h"
#include "image/frmImage.h"

#include <QAction>
#include <QFile>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QToolBar>
#include <cerrno>

namespace morvane
{

frmBrowse* frmBrowse::instance()
{
    return qobject_cast<frmBrowse*>(findBrowser());
}

frmBrowse* frmBrowse::showBrowser()
{
    Form1* main = Form1::instance();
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
    area->setActiveSubWindow(sw);
    browser->load();
    browser->setBrowseButtons();
    return browser;
}

void frmBrowse::setBrowseButtons()
{
    Form1* main = Form1::instance();
    if (!main) return;
    showOnlyAllTagged(main->tbHorz);
    vars().HorzButtonKey = buttonPosition(main->tbHorz, "pastenew");
    if (QAction* pasteNew = buttonAt(main->tbHorz, vars().HorzButtonKey.toInt()))
        pasteNew->setVisible(clipboardHasBitmap());
}

// The path is the window's own copy: the frame question lets events run, and a folder change or
// a closed browser then takes the list it came from.
void frmBrowse::openFile(QString path, bool fromThumbnail)
{
    Form1* main = Form1::instance();
    if (main) {
        for (QMdiSubWindow* sw : main->mdiArea()->subWindowList()) {
            if (sw->widget() && sw->widget()->windowTitle().toLower() == path.toLower()) {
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
        }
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

void frmBrowse::addOne()
{
    File1->refresh();
    const QStringList names = File1->names();
    const int count = int(names.size());
    while (ThumbPaths.size() < count)
        ThumbPaths << QString();
    int i = 0;
    while (i < count && ThumbPaths[i] == joinFolder(File1->path(), names[i]))
        ++i;
    if (i >= count) {
        // Nothing new here; a file written over one already shown gets its new picture.
        Form1* main = Form1::instance();
        const frmImage* saved = main ? main->activeImage() : nullptr;
        if (saved && ThumbPaths.contains(saved->caption())) loader_->add(saved->caption());
        picHolder->update();
        return;
    }
    for (int j = count - 2; j >= i; --j)
        ThumbPaths[j + 1] = ThumbPaths[j];
    // Slots not made yet belong to thumbnails still to come, which find their place by path;
    // the last slot made moves on into a new one.
    loadControlArray(qMin(count, qMax(i, int(images_.size())) + 1));
    for (int j = qMin(count, int(images_.size())) - 2; j >= i; --j)
        copySlot(j, j + 1);
    ThumbPaths[i] = joinFolder(File1->path(), names[i]);
    images_[i]->setPicture(QImage());
    shapes_[i]->hide();
    loader_->add(ThumbPaths[i]);
    ThumbCount = count;
    setWindowTitle(QString("Browse: %1 Of %1 Thumbnails Loaded").arg(count));
    relayoutThumbs();
    update();
}

void frmBrowse::deleteOne()
{
    File1->refresh();
    const qsizetype k = ThumbPaths.indexOf(vars().DeletedFilePath);
    if (k < 0) {
        picHolder->update();
        return;
    }
    const int last = int(ThumbPaths.size()) - 1;
    const int made = int(images_.size());
    for (int j = int(k); j < last; ++j)
        ThumbPaths[j] = ThumbPaths[j + 1];
    for (int j = int(k); j < last && j + 1 < made; ++j) {
        copySlot(j + 1, j);
        centreThumbnail(j);
    }
    // The last slot made now shows no file, or one whose thumbnail is still to come.
    const int emptied = qMin(last, made - 1);
    if (emptied >= k) {
        images_[emptied]->setPicture(QImage());
        images_[emptied]->hide();
        shapes_[emptied]->hide();
    }
    if (last >= 1 && last == images_.size() - 1) {
        delete images_.takeLast();
        delete shapes_.takeLast();
        shownSizes_.removeLast();
    }
    ThumbPaths.removeLast();
    ThumbCount = int(ThumbPaths.size());
    positionThumbShapes();
    setWindowTitle(QString("Browse: %1 Of %1 Thumbnails Loaded").arg(File1->listCount()));
    update();
}

void frmBrowse::copySlot(int from, int to)
{
    images_[to]->setPicture(images_[from]->picture());
    shownSizes_[to] = shownSizes_[from];
    images_[to]->resize(images_[from]->size());
    images_[to]->setVisible(images_[from]->isVisibleTo(picHolder));
    shapes_[to]->setVisible(shapes_[from]->isVisibleTo(picHolder));
}

void frmBrowse::saveOne()
{
    if (ThumbPaths.contains(vars().SavedFilePath)) loader_->add(vars().SavedFilePath);
    picHolder->update();
}

} // namespace morvane
