// The command toolbar's buttons, the main window's "&File" menu and files dropped on the main
// window: each passes its command on to the active image window or to the shared one.

#include "app/Form1.h"
#include "app/RecentFiles.h"
#include "app/Toolbars.h"
#include "browser/frmBrowse.h"
#include "common/ClipboardQuery.h"
#include "common/PromptService.h"
#include "common/Variables.h"
#include "formats/FileError.h"
#include "image/PictureBox.h"
#include "image/frmImage.h"
#include "print/frmPrint.h"

#include <QAction>
#include <QClipboard>
#include <QDropEvent>
#include <QGuiApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMimeData>
#include <QPointer>
#include <QToolBar>
#include <QUrl>

namespace morvane
{

void Form1::tbHorzButtonClick(QAction* button)
{
    // While the options dialog waits nothing runs, and the button stays looking pressed: a press
    // on the checked button that started the wait would otherwise release it.
    if (!vars().OptionsDone) {
        if (button->isCheckable()) button->setChecked(true);
        return;
    }
    const QString key = buttonKey(button);
    frmImage* active = activeImage();
    if (key == "new" || key == "open") {
        frmImage* shared = frmImage::shared();
        key == "new" ? shared->FileNew() : shared->FileOpen();
        if (!vars().OptionsCancelled)
            if (frmImage* image = activeImage()) {
                image->FitToImage();
                image->setHorzButtons();
            }
    } else if (key == "save") {
        if (active) active->FileSave();
    } else if (key == "saveas") {
        if (active) active->FileSaveAs();
    } else if (key == "browse") {
        frmBrowse::showBrowser();
    } else if (key == "print") {
        if (active) frmPrint::PrintPreview(active);
    } else if (key == "undo") {
        if (active) active->DoUnDo();
    } else if (key == "redo") {
        if (active) active->DoReDo();
    } else if (key == "cut") {
        if (active) active->FileCut();
    } else if (key == "copy") {
        if (active) active->FileCopy();
    } else if (key == "paste") {
        if (active) active->FilePasteNewSelection();
    } else if (key == "pastenew") {
        pasteNewImage();
    } else if (key == "crop") {
        // The button's own step follows the command's, so a crop from here records two; a
        // selection without pixels crops nothing and records none.
        if (active && active->FileCrop()) {
            active->UpdateUndo();
            active->setDirty();
        }
    } else if (key == "selectall") {
        if (active) active->FileSelectAll();
    } else if (key == "selectnone") {
        if (active) active->FileSelectNone();
    } else if (key == "canvas") {
        // The window may be closed while the dialog waits; the rest is for a window still there.
        // A picture being written takes no new size, nor the step that goes with it: the file
        // read back afterwards would throw both away.
        const QPointer<frmImage> image(active);
        if (image && !image->isWriting()) {
            image->changeImageSize();
            if (image) {
                image->FitToImage();
                image->UpdateUndo();
            }
        }
    }
    button->setChecked(false);
}

void Form1::pasteNewImage()
{
    const auto noImage = [this] {
        MsgBox("No Image on Clipboard.");
        if (QAction* b = buttonAt(tbHorz, vars().HorzButtonKey.toInt())) b->setVisible(false);
    };
    if (!ClipboardWatch::instance().awaitBitmap()) return noImage();
    // A picture too large to hold is reported as an opened file's would be; another program
    // that does not give the picture it offered leaves no picture on the clipboard.
    bool present = false;
    const QImage picture = frmImage::takeClipboardPicture(&present);
    if (!present) return noImage();
    frmImage::pasteIntoNewWindow(picture);
}

void Form1::mnuFileNew()
{
    if (vars().OptionsDone) frmImage::shared()->FileNew();
}

void Form1::noteRecentFile(const QString& path)
{
    morvane::noteRecentFile(path);
}

void Form1::mnuFileOpen()
{
    if (!vars().OptionsDone) return;
    frmImage::shared()->FileOpen();
    if (frmImage* image = activeImage()) {
        image->FitToImage();
        image->setHorzButtons();
    }
}

namespace
{

// Dropped files are only opened, so a drop is always taken as a copy: a drop accepted as a move
// would have the file manager delete the picture Morvane just opened. While an options dialog
// waits for its answer nothing would open, as for Open, so the drop is refused.
bool takeAsCopy(QDropEvent* event)
{
    if (!vars().OptionsDone || !event->mimeData()->hasUrls() ||
        !(event->possibleActions() & Qt::CopyAction)) {
        event->ignore();
        return false;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
    return true;
}

} // namespace

void Form1::dragEnterEvent(QDragEnterEvent* event)
{
    takeAsCopy(event);
}

void Form1::dragMoveEvent(QDragMoveEvent* event)
{
    takeAsCopy(event);
}

void Form1::dropEvent(QDropEvent* event)
{
    if (!takeAsCopy(event)) return;
    // The drag source waits for the drop to end: the files open once it has.
    const QList<QUrl> urls = event->mimeData()->urls();
    QMetaObject::invokeMethod(
        this, [this, urls] { openDroppedUrls(urls); }, Qt::QueuedConnection);
}

void Form1::openDroppedUrls(const QList<QUrl>& urls)
{
    for (const QUrl& url : urls) {
        // While the options dialog waits nothing opens, as for "Open".
        if (!vars().OptionsDone) return;
        if (!url.isLocalFile()) {
            MsgBox(makeError(ErrorNumber::PathFileAccess).text());
            continue;
        }
        frmImage::shared()->OpenChosenFile(url.toLocalFile());
        if (frmImage* image = activeImage()) {
            image->FitToImage();
            image->setHorzButtons();
        }
    }
}

} // namespace morvane
