// Opening picture files into image windows, the frames of animated GIFs, and the File menu's
// File Info and Delete File.

#include "app/Form1.h"
#include "app/MainModule.h"
#include "app/PromptService.h"
#include "app/Variables.h"
#include "formats/FileError.h"
#include "formats/GifAnimation.h"
#include "formats/GifFrames.h"
#include "formats/ImageReading.h"
#include "image/BrowserLink.h"
#include "image/PictureBox.h"
#include "image/frmImage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <cerrno>

namespace morvane
{

namespace
{

// The folder part of a path, up to and including its last separator.
QString folderOf(const QString& path)
{
    const qsizetype slash = qMax(path.lastIndexOf('/'), path.lastIndexOf(QDir::separator()));
    return slash < 0 ? QString() : path.left(slash + 1);
}

void setSizeGlobals(qint64 length)
{
    const SizeTextParts size = SizeText(length);
    vars().FileSizeValue = size.value;
    vars().FileSizeUnit = size.unit;
}

// A new, shown image window holding the picture, its first history step recorded.
frmImage* showPictureWindow(const QImage& picture, const QString& caption)
{
    auto* image = new frmImage();
    image->picImage->setAutoRedraw(true);
    image->picImage->setAutoSize(true);
    image->picImage->surface().setPicture(picture);
    image->setCaption(caption);
    Form1* main = Form1::instance();
    QMdiSubWindow* sw = main ? main->addImageWindow(image) : nullptr;
    if (sw) {
        sw->show();
        main->mdiArea()->setActiveSubWindow(sw);
    } else {
        image->show();
    }
    image->UpdateUndo();
    return image;
}

// Offers the frames after the first of an animated GIF, each in a window of its own showing
// the animation as it stands at that frame. Callers have judged the file as a whole already.
void openFrameWindows(const QString& path)
{
    int frameNumber = 0;
    auto failed = [&frameNumber](int number) {
        MsgBox("Error No. " + QString::number(number) + " when reading file. Image Count " +
                   QString::number(frameNumber),
               MsgButtons::Ok, MsgIcon::Critical);
    };
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        failed(file.exists() ? fileErrorFrom(file).number : ErrorNumber::FileNotFound);
        return;
    }
    QByteArray data;
    try {
        data = file.readAll();
    } catch (const std::bad_alloc&) {
        failed(ErrorNumber::OutOfMemory);
        return;
    }
    const GifFrames frames = GifFrames::parse(data);
    if (frames.count() < 2) return;
    if (MsgBox("This is an anmimated gif file. Do you wish to open all frames?", MsgButtons::YesNo,
               MsgIcon::Question) != MsgAnswer::Yes)
        return;
    GifAnimation animation(frames);
    frameNumber = 1;
    if (const int error = animation.drawNext()) return failed(error);
    // Frames 2 to N each get a window of their own; the file's own window shows frame 1.
    for (int i = 1; i < frames.count(); ++i) {
        frameNumber = i + 1;
        Variables& v = vars();
        ++v.ImageCount;
        if (const int error = animation.drawNext()) return failed(error);
        ReadResult read;
        read.image = animation.picture();
        read = frmImage::fitForCanvas(read);
        if (!read.ok()) return failed(read.errorNumber);
        frmImage* image = showPictureWindow(read.image, QString("Image %1").arg(v.ImageCount));
        image->FitToImage();
    }
}

} // namespace

// A decoded picture the canvas cannot hold (a side past the window system's limit) is refused
// like any other picture too large to open.
ReadResult frmImage::fitForCanvas(ReadResult r)
{
    if (r.ok() && (r.image.width() > DrawingSurface::kMaxSide ||
                   r.image.height() > DrawingSurface::kMaxSide ||
                   qint64(r.image.width()) * r.image.height() > DrawingSurface::kMaxPixels)) {
        const FileError e = makeError(ErrorNumber::OutOfMemory);
        r.errorNumber = e.number;
        r.description = e.description;
        r.image = QImage();
    }
    return r;
}

void frmImage::FileOpen()
{
    Variables& v = vars();
    if (!v.OpenFromCommandLine) {
        v.OptionsCancelled = false;
        FileDialogRequest request;
        request.title = "Open";
        request.filters = {"Images (*.bmp *.jpg *.gif)"};
        request.filterIndex = 1;
        request.initialDir = v.LastOpenFolder.isEmpty() ? picturesFolder() : v.LastOpenFolder;
        request.fileName = comDiaFileName;
        const FileDialogResult chosen = PromptService::current().openFile(request);
        if (!chosen.accepted) {
            v.OptionsCancelled = true;
            return;
        }
        comDiaFileName = chosen.fileName;
        const QFileInfo info(comDiaFileName);
        if (!info.exists()) {
            MsgBox(makeError(ErrorNumber::FileNotFound).text());
            return;
        }
        setSizeGlobals(info.size());
        v.LastOpenFolder = folderOf(comDiaFileName);
        if (Form1* main = Form1::instance()) {
            for (QMdiSubWindow* sw : main->mdiArea()->subWindowList()) {
                if (sw->widget() && sw->widget()->windowTitle() == comDiaFileName) {
                    sw->showNormal();
                    main->mdiArea()->setActiveSubWindow(sw);
                    sw->widget()->setFocus();
                    return;
                }
            }
        }
    }
    const QString path = comDiaFileName;
    if (v.OpenFromCommandLine) {
        const QFileInfo info(path);
        if (!info.exists()) {
            MsgBox(makeError(ErrorNumber::FileNotFound).text());
            return;
        }
        setSizeGlobals(info.size());
    }
    // The file is judged as a whole first: one that cannot open asks nothing and opens no frame
    // windows.
    const ReadResult read = frmImage::fitForCanvas(ReadPicture(path));
    if (!read.ok()) {
        MsgBoxDetails(QString::number(read.errorNumber) + " - " + read.description, read.detail);
        return;
    }
    if (path.endsWith(".gif", Qt::CaseInsensitive)) openFrameWindows(path);
    showPictureWindow(read.image, path);
    v.OpenFromCommandLine = false;
    closeShared(); // this instance is gone from here on
}

void frmImage::setGifOptions()
{
    // A file its caller will fail to open gets no frame windows and no question.
    if (!frmImage::fitForCanvas(ReadPicture(comDiaFileName)).ok()) return;
    openFrameWindows(comDiaFileName);
}

void frmImage::mnuSize()
{
    MsgBox("File Size is " + windowFileSize() + windowFileSizeUnit() + " : " +
           QString::number(picImage->width()) + " Pixels Wide and " +
           QString::number(picImage->height()) + " Pixels High");
}

void frmImage::mnuDeleteFile()
{
    const QString path = caption();
    if (MsgBox("Okay to delete from hard drive, the file: " + path, MsgButtons::YesNo,
               MsgIcon::Question) == MsgAnswer::Yes) {
        vars().DeletedFilePath = path;
        QFile file(path);
        const QFileInfo info(path);
        // A file that stays on disk is never reported to the browser as deleted.
        if (info.isDir()) {
            MsgBox("Error deleting file: " + makeError(ErrorNumber::PathFileAccess).text());
        } else if (!info.exists() && !info.isSymLink()) {
            MsgBox("Error deleting file: " + makeError(ErrorNumber::FileNotFound).text());
        } else if (!file.remove()) {
            const int reason = errno;
            const int number = reason == EACCES || reason == EPERM || reason == EROFS
                                   ? ErrorNumber::PermissionDenied
                               : reason == ENOENT ? ErrorNumber::FileNotFound
                                                  : ErrorNumber::PathFileAccess;
            MsgBox("Error deleting file: " + makeError(number).text());
        } else {
            browserDeleteOne();
        }
    }
    if (QMdiSubWindow* sw = subWindow())
        sw->close();
    else
        close();
}

} // namespace morvane
