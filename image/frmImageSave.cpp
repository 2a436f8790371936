// Saving an image window's picture: Save back to the window's own file, Save As in one of five
// formats, and the reload that makes the window show what the file now holds.

#include "common/MainModule.h"
#include "common/PromptService.h"
#include "common/Variables.h"
#include "common/WaitUntilDone.h"
#include "formats/BmpFile.h"
#include "formats/DibSection.h"
#include "formats/FileError.h"
#include "formats/Gif.h"
#include "formats/ImageReading.h"
#include "formats/JpegTurbo.h"
#include "formats/PngFile.h"
#include "image/BrowserLink.h"
#include "image/MainWindowLink.h"
#include "image/PathParts.h"
#include "image/PictureBox.h"
#include "image/WaitCursor.h"
#include "image/frmImage.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <algorithm>

namespace morvane
{

namespace
{

// Save As's format entries, by their 1-based filter index.
enum SaveFormat { Jpeg = 1, Bitmap = 2, Gif = 3, TransparentGif = 4, Png = 5 };

const QStringList kSaveFilters = {"JPG File (*.jpg)", "Bitmaps (*.bmp)", "Gif (*.gif)",
                                  "Transparent Gif (*.gif)", "PNG (*.png)"};

// The GIF writer lets events run while it works: while the document is being written a second
// save of it waits its turn instead of racing the first, and the canvas takes no strokes that
// the reload after writing would throw away. The flag lives in the document, so a window made
// at the address of one closed mid-write is never taken for it.
class WritingGuard
{
public:
    WritingGuard(PictureDocument& document, QWidget* canvas) : document_(&document), canvas_(canvas)
    {
        document.setWriting(true);
        canvas_->setEnabled(false);
    }
    ~WritingGuard()
    {
        if (document_) document_->setWriting(false);
        if (canvas_) canvas_->setEnabled(true);
    }
    WritingGuard(const WritingGuard&) = delete;
    WritingGuard& operator=(const WritingGuard&) = delete;

private:
    QPointer<PictureDocument> document_;
    QPointer<QWidget> canvas_;
};

void saveFailed(const FileError& error)
{
    MsgBox("Error saving file: " + error.text());
}

// The name Save As suggests: the file's name without its extension, or the whole caption of a
// window that has no file.
QString suggestedName(const QString& caption)
{
    const qsizetype slash = qMax(caption.lastIndexOf('/'), caption.lastIndexOf(QDir::separator()));
    if (slash < 0) return caption;
    const QString name = caption.mid(slash + 1);
    const qsizetype dot = name.lastIndexOf('.');
    return dot > 0 ? name.left(dot) : name;
}

} // namespace

void frmImage::setMagnifiedState(bool magnified, double factor)
{
    document_->setMagnified(magnified, factor);
}

// Commits the canvas and gives the picture at its true size: a magnified canvas is scaled back
// into picOrig first, so everything painted while magnified reaches the file.
QImage frmImage::prepareSavePicture()
{
    return document_->truePicture();
}

// Writes the file; the old one is replaced only by a complete new one. False after telling the
// user why.
bool frmImage::writePicture(const QImage& source, const QString& path, int format)
{
    switch (format) {
    case Jpeg: {
        cDIBSection dib;
        dib.CreateFromPicture(source);
        JpegFailure failure;
        if (WriteJpegFile(dib, path, 90, &failure)) return true;
        MsgBox(failure.message, MsgButtons::Ok, MsgIcon::Warning);
        MsgBox("Failed to save the picture to the file: '" + path + "'", MsgButtons::Ok,
               MsgIcon::Warning);
        return false;
    }
    case Bitmap: {
        const FileError error = WriteBmpFile(source, path);
        if (error.isError()) saveFailed(error);
        return !error.isError();
    }
    case Gif:
    case TransparentGif: {
        GIF writer;
        // The writer reports every tenth row; the window's events run there.
        const QPointer<QObject> window(this);
        writer.setProgressHandler([window](int) { letEventsRun(window); });
        const Rgb24 transColor = source.isNull() ? 0 : fromQRgb(source.pixel(0, 0));
        if (writer.SaveGIF(source, path, format == TransparentGif, transColor)) return true;
        saveFailed(writer.lastError().isError() ? writer.lastError()
                                                : makeError(ErrorNumber::PathFileAccess));
        return false;
    }
    case Png: {
        const FileError error = WritePngFile(source, path);
        if (error.isError()) saveFailed(error);
        return !error.isError();
    }
    default:
        MsgBox("Filter Index not found.");
        return false;
    }
}

// Shows what the file now holds. Nothing of the window changes unless the file reads back.
bool frmImage::reloadSaved(const QString& path, bool restartHistory)
{
    const ReadResult read = fitForCanvas(ReadPicture(path));
    if (!read.ok()) {
        saveFailed(read.error);
        return false;
    }
    // Saving ends the magnified view. Only a view differs in size from the file it was written
    // to, so only then does the canvas take the file's size; otherwise auto-sizing stays as the
    // user's tools left it.
    const bool wasMagnified = isMagnified();
    setMagnifiedState(false, 0);
    if (restartHistory) {
        if (undoCount() > 0) DeleteCollections();
        applyButtonRule();
    }
    if (wasMagnified) picImage->setAutoSize(true);
    picImage->surface().setPicture(read.image);
    picImage->update();
    FitToImage();
    if (restartHistory)
        UpdateUndo();
    else
        document_->markCanvasChanged(); // the decoded file differs anywhere
    // A paste given while the GIF writer let events run still floats over what the file holds;
    // drawn only after the step is taken, it stays out of the step and of the committed picture
    // its moves restore.
    redrawFloating();
    const SizeTextParts size = SizeText(QFileInfo(path).size());
    document_->setFileSize(size.value, size.unit);
    return true;
}

bool frmImage::saveToFile()
{
    const QString path = caption();
    const QString ending = path.right(3).toLower();
    // GIF files go through Save As for the choice of transparency. An ending Morvane cannot
    // write (".jpeg", none) also asks, instead of leaving the file unwritten.
    if (ending == "gif" || path.startsWith("Image") ||
        (ending != "jpg" && ending != "bmp" && ending != "png"))
        return saveAsFile();

    if (isWriting()) return false;
    QPointer<frmImage> self(this);
    WaitCursor wait;
    WritingGuard writing(*document_, picImage);
    const bool wasMagnified = isMagnified();
    const QImage source = prepareSavePicture();
    if (wasMagnified) letEventsRun(this);
    const int format = ending == "jpg" ? Jpeg : ending == "png" ? Png : Bitmap;
    if (!self || !writePicture(source, path, format) || !self) return false;
    if (!reloadSaved(path, wasMagnified)) return false;
    setDirtyFlag(false);
    browserSaveOne(path);
    if (MainWindowLink* main = MainWindowLink::current()) main->noteRecentFile(path);
    return true;
}

bool frmImage::saveAsFile()
{
    if (isWriting()) return false;
    Variables& v = vars();
    FileDialogRequest request;
    request.title = "Save As";
    request.filters = kSaveFilters;
    request.filterIndex = Jpeg;
    request.initialDir = v.LastSaveFolder.isEmpty() ? picturesFolder() : v.LastSaveFolder;
    request.fileName = suggestedName(caption());
    request.overwritePrompt = true;
    const FileDialogResult chosen = PromptService::current().saveFile(request);
    if (!chosen.accepted || chosen.fileName.isEmpty()) return false;
    const QString path = chosen.fileName;
    v.LastSaveFolder = folderOf(path);

    QPointer<frmImage> self(this);
    WaitCursor wait;
    if (!letEventsRun(this) || isWriting()) return false;
    WritingGuard writing(*document_, picImage);
    const bool wasMagnified = isMagnified();
    const QImage source = prepareSavePicture();
    if (wasMagnified) letEventsRun(this);
    if (!self || !writePicture(source, path, chosen.filterIndex) || !self) return false;
    if (!reloadSaved(path, true)) return false;
    setDirtyFlag(false);
    setCaption(path);
    browserAddOne();
    if (MainWindowLink* main = MainWindowLink::current()) main->noteRecentFile(path);
    return true;
}

void frmImage::sayBeingSaved() const
{
    MsgBox(caption() + " is being saved. Press Ok again when it has been saved.");
}

void frmImage::FileSave()
{
    saveToFile();
}

void frmImage::FileSaveAs()
{
    saveAsFile();
}

bool frmImage::saveBeforeClose()
{
    return saveToFile();
}

} // namespace morvane
