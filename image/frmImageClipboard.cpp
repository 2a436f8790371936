// The image window's edit commands on the selection and the system clipboard: Copy, Cut,
// Delete, Crop, Paste as a new image or as a floating selection, and Clear Clipboard.

#include "common/ClipboardQuery.h"
#include "common/PromptService.h"
#include "common/Variables.h"
#include "image/MainWindowLink.h"
#include "image/PictureBox.h"
#include "image/WaitCursor.h"
#include "image/frmImage.h"
#include "tools/ClipboardPicture.h"
#include "tools/Overlays.h"
#include "tools/ToolStateRecord.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>

namespace morvane
{

// A selection of width or height 0 holds no pixels: it leaves the clipboard as it was.
void frmImage::FileCopy()
{
    const QImage selected = picClip.clipped();
    if (!selected.isNull()) putClipboardPicture(selected);
    setCanvasPointer("pencil");
    setHorzButtons();
}

void frmImage::FileCut()
{
    if (isWriting()) return;
    const QImage selected = picClip.clipped();
    if (!selected.isNull()) putClipboardPicture(selected);
    mnuDelete();
    setHorzButtons();
}

// The hole takes the desktop's window background, white in the standard scheme, whatever the
// colour panel's back colour.
void frmImage::mnuDelete()
{
    if (!shRect->isVisible() || isWriting()) return;
    const QRect frame = shRect->rect();
    if (!frame.intersected(picImage->surface().rect()).isEmpty()) {
        const WaitCursor busy;
        const Rgb24 blank = fromQColor(picDelete->palette().color(QPalette::Base));
        fillCommitted(picImage->surface(), frame, blank);
        UpdateUndo();
        setDirty();
    }
    hideSelectionFrame();
    setHorzButtons();
    setCanvasPointer("pencil");
    toolState().SelectionActive = false;
}

// The cropped pixels come from the clip area itself, so a clipboard another program changed
// meanwhile cannot empty the canvas; the clipboard still receives them.
bool frmImage::FileCrop()
{
    // Refused whole, clipboard included, while the picture is written or an effect works on it.
    if (document_->refusesCommands()) return false;
    const QImage cropped = picClip.clipped();
    if (cropped.isNull()) return false;
    putClipboardPicture(cropped);
    setCanvasPointer("pencil");
    const auto crop = [&cropped](const QImage&, QImage& taken) {
        taken = cropped;
        return RaisedError{};
    };
    if (!applyToPicture(crop, Run::Plain, true, [](const RaisedError&) {})) return false;
    picClip.set(cropped, cropped.rect());
    ToolStateRecord& ts = toolState();
    ts.SelectionActive = false;
    ts.SelectionDragging = false;
    ts.PasteFloating = false;
    floating().clear();
    hideSelectionFrame();
    setHorzButtons();
    setCanvasPointer("pencil");
    return true;
}

QImage frmImage::takeClipboardPicture(bool* present)
{
    OfferedPicture offered = ClipboardWatch::instance().takePicture(nullptr);
    if (present) *present = offered.present;
    if (!offered.present) return {};
    const ReadResult read = fitForCanvas(std::move(offered.read));
    if (!read.ok()) {
        MsgBoxDetails(read.error.text(), read.error.detail);
        return {};
    }
    return read.image;
}

bool frmImage::pasteIntoNewWindow(const QImage& picture)
{
    if (!MainWindowLink::current() || picture.isNull()) return false;
    Variables& v = vars();
    ++v.ImageCount;
    showInNewWindow(picture, QString("Image %1").arg(v.ImageCount), {.changed = true, .fit = true});
    return true;
}

void frmImage::FilePasteNewImage()
{
    const QPointer<frmImage> alive(this);
    bool present = false;
    const QImage picture = takeClipboardPicture(&present);
    // No picture, or one that cannot be held (already said): nothing changes.
    if (!alive || picture.isNull()) return;
    hideSelectionFrame();
    toolState().SelectionActive = false;
    setHorzButtons();
    pasteIntoNewWindow(picture);
}

// The floating paste keeps the picture it took now: another program may change or empty the
// clipboard while it floats.
void frmImage::FilePasteNewSelection()
{
    // Taking another program's picture lets events run: the window may close meanwhile.
    const QPointer<frmImage> alive(this);
    const QImage picture = takeClipboardPicture();
    if (!alive || picture.isNull()) return;
    picClip.set(picture, picture.rect());
    // A paste still floating from before goes, as the next move would take it away.
    FloatingPicture& paste = floating();
    if (!paste.drawn().isEmpty()) restoreCommitted(picImage->surface(), paste.drawn());
    paste.start(picture);
    paste.drawAt(picImage->surface(), QPoint(0, 0));
    showSelectionFrame(QRect(0, 0, picture.width() + 2, picture.height() + 2));
    ToolStateRecord& ts = toolState();
    // The frame now belongs to the paste: a selection shown before is over.
    ts.SelectionActive = false;
    ts.PasteFloating = true;
}

void frmImage::mnuClear()
{
    if (clipboardHasBitmap()) clearClipboard();
    setHorzButtons();
}

} // namespace morvane
