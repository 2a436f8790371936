// Opening picture files into image windows, the frames of animated GIFs, and the File menu's
// File Info and Delete File.

#include "base/MachineSettings.h"
#include "base/PictureLimits.h"
#include "common/MainModule.h"
#include "common/PromptService.h"
#include "common/Variables.h"
#include "common/WaitUntilDone.h"
#include "formats/FileError.h"
#include "formats/GifAnimation.h"
#include "formats/GifFrames.h"
#include "formats/ImageReading.h"
#include "formats/ReadAhead.h"
#include "image/BrowserLink.h"
#include "image/MainWindowLink.h"
#include "image/PathParts.h"
#include "image/PictureBox.h"
#include "image/frmImage.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QProgressDialog>
#include <algorithm>
#include <cerrno>

namespace morvane
{

namespace
{

void setSizeGlobals(qint64 length)
{
    const SizeTextParts size = SizeText(length);
    vars().FileSizeValue = size.value;
    vars().FileSizeUnit = size.unit;
}

// The memory the frame windows of one file may take together: a quarter of the machine's, or
// MORVANE_FRAME_MEMORY_MB (decimal megabytes) when set.
struct FrameBudget {
    qint64 bytes = 0;
    bool quarterOfMachine = true;
};

FrameBudget frameMemoryBudget()
{
    if (const auto bytes = megabytesSetting("MORVANE_FRAME_MEMORY_MB")) return {*bytes, false};
    if (const qint64 machine = machineMemory()) return {machine / 4, true};
    return {qint64(1) << 30, false};
}

QString memoryText(qint64 bytes)
{
    const SizeTextParts size = SizeText(bytes);
    return QString::number(size.value) + size.unit;
}

// How many frames of one file open in windows of their own at most. The document area's work
// for each window it shows or closes grows with the windows it holds, so thousands would take
// minutes to open and to close; this many open and close in well under a few seconds.
constexpr int kMaxFrameWindows = 100;
// From this many frame windows on, a progress dialog shows the opening and can stop it.
constexpr int kFramesWithProgress = 10;

// The frames after the first to open, and what left the others closed.
struct FramePlan {
    int windows = 0;
    bool windowBound = false; // rather than memory-bound
};

FramePlan planFrames(int frames, qint64 frameBytes, const FrameBudget& budget)
{
    FramePlan plan;
    // The file's own window shows the first frame and counts against the memory too.
    const qint64 byMemory = frameBytes > 0 ? qMax<qint64>(0, budget.bytes / frameBytes - 1) : 0;
    plan.windows = int(std::min<qint64>({frames - 1, byMemory, kMaxFrameWindows}));
    plan.windowBound = plan.windows < frames - 1 && byMemory > kMaxFrameWindows;
    return plan;
}

// Says how many frames were opened when the others were left closed, and why.
void tellFramesLeftClosed(const FramePlan& plan, int frames, qint64 frameBytes,
                          const FrameBudget& budget)
{
    const int opened = plan.windows, closed = frames - 1 - opened;
    QString text =
        opened == 0 ? QString("The %1 frames after the first were left closed.").arg(closed)
        : opened == 1
            ? QString("Opened frame 2 of %1 in a window of its own; the remaining %2 were left "
                      "closed.")
                  .arg(frames)
                  .arg(closed)
            : QString("Opened frames 2 to %1 of %2 in windows of their own; the remaining %3 "
                      "were left closed.")
                  .arg(opened + 1)
                  .arg(frames)
                  .arg(closed);
    if (plan.windowBound) {
        text += QString(" Morvane opens at most %1 frames of one picture in windows of their "
                        "own, so that they open and close quickly.")
                    .arg(kMaxFrameWindows);
    } else {
        text += QString(" Each frame of this picture takes %1 of memory, and the frames opened "
                        "together may use no more than %2")
                    .arg(memoryText(frameBytes), memoryText(budget.bytes));
        text += budget.quarterOfMachine ? QString(", a quarter of this computer's memory.") : ".";
    }
    MsgBox(text, MsgButtons::Ok, MsgIcon::Information);
}

// Shows the frame windows opening one by one; the event loop runs between windows, so the
// program keeps drawing and Cancel can stop the opening.
class FrameProgress
{
public:
    explicit FrameProgress(int windows)
    {
        if (windows < kFramesWithProgress) return;
        m_dialog = new QProgressDialog("Opening the frames in windows of their own...", "Cancel", 0,
                                       windows, MainWindowLink::currentWidget());
        m_dialog->setObjectName("frameProgress");
        m_dialog->setWindowTitle("Morvane");
        m_dialog->setWindowModality(Qt::ApplicationModal);
        m_dialog->setAutoReset(false);
        m_dialog->setAutoClose(false);
        m_dialog->setMinimumDuration(0);
        m_dialog->setValue(0);
        m_dialog->show();
        letEventsRun(m_dialog);
        m_sinceEvents.start();
    }
    ~FrameProgress() { delete m_dialog; }
    FrameProgress(const FrameProgress&) = delete;
    FrameProgress& operator=(const FrameProgress&) = delete;

    // After each window; false once the user has cancelled. Events run a few dozen times a
    // second: each turn redraws the document area, which costs more than a window.
    bool opened(int windows)
    {
        if (!m_dialog) return true;
        if (m_sinceEvents.isValid() && m_sinceEvents.elapsed() < 30) return true;
        m_dialog->setValue(windows);
        if (!letEventsRun(m_dialog)) return false;
        m_sinceEvents.start();
        return !m_dialog->wasCanceled();
    }

private:
    QPointer<QProgressDialog> m_dialog;
    QElapsedTimer m_sinceEvents;
};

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
    const QSize screen = frames.screen();
    const qint64 frameBytes = qint64(screen.width()) * screen.height() * 4;
    const FrameBudget budget = frameMemoryBudget();
    const FramePlan plan = planFrames(frames.count(), frameBytes, budget);
    // Frames 2 to N each get a window of their own; the file's own window shows frame 1. The
    // progress is gone before any message.
    int error = 0;
    bool cancelled = false;
    {
        FrameProgress progress(plan.windows);
        for (int i = 1; i <= plan.windows && !cancelled; ++i) {
            frameNumber = i + 1;
            Variables& v = vars();
            ++v.ImageCount;
            if ((error = animation.drawNext())) break;
            ReadResult read;
            read.image = animation.picture();
            read = frmImage::fitForCanvas(read);
            if ((error = read.error.number)) break;
            frmImage::showInNewWindow(read.image, QString("Image %1").arg(v.ImageCount),
                                      {.fit = true});
            cancelled = !progress.opened(i);
        }
    }
    if (error) return failed(error);
    // A cancelled opening says nothing more: the user chose how many to open.
    if (cancelled) return;
    if (plan.windows < frames.count() - 1)
        tellFramesLeftClosed(plan, frames.count(), frameBytes, budget);
}

} // namespace

// A decoded picture the canvas cannot hold (a side past the window system's limit) is refused
// like any other picture too large to open.
ReadResult frmImage::fitForCanvas(ReadResult r)
{
    if (r.ok() && !withinCanvasLimits(r.image.width(), r.image.height())) {
        r.error = makeError(ErrorNumber::OutOfMemory, r.error.detail);
        r.image = QImage();
    }
    return r;
}

frmImage* frmImage::showInNewWindow(const QImage& picture, const QString& caption, NewWindow how)
{
    auto* image = new frmImage();
    image->picImage->setAutoSize(true);
    image->picImage->surface().setPicture(picture);
    image->setCaption(caption);
    MainWindowLink* main = MainWindowLink::current();
    image->present(main ? main->addImageWindow(image) : nullptr, how);
    return image;
}

void frmImage::present(QMdiSubWindow* frame, NewWindow how)
{
    MainWindowLink* main = MainWindowLink::current();
    if (frame && main) {
        frame->show();
        main->mdiArea()->setActiveSubWindow(frame);
    } else {
        show();
    }
    setHorzButtons();
    UpdateUndo();
    if (how.changed) setDirty();
    if (how.fit) FitToImage();
}

void frmImage::FileOpen()
{
    Variables& v = vars();
    if (!v.OpenFromCommandLine) {
        v.OptionsCancelled = false;
        FileDialogRequest request;
        request.title = "Open";
        request.filters = {"Images (*.bmp *.jpg *.gif)", "PNG (*.png)"};
        request.filterIndex = 1;
        request.initialDir = v.LastOpenFolder.isEmpty() ? picturesFolder() : v.LastOpenFolder;
        request.fileName = comDiaFileName;
        const FileDialogResult chosen = PromptService::current().openFile(request);
        if (!chosen.accepted) {
            v.OptionsCancelled = true;
            return;
        }
        OpenChosenFile(chosen.fileName);
        return;
    }
    const QString path = comDiaFileName;
    // A command-line picture may have been decoded already; taken here so that a failed open
    // leaves nothing behind for a later one.
    std::optional<ReadResult> ahead = takePictureReadAhead(path);
    const QFileInfo info(path);
    if (!info.exists()) {
        MsgBox(makeError(ErrorNumber::FileNotFound).text());
        return;
    }
    setSizeGlobals(info.size());
    loadChosenFile(path, std::move(ahead));
}

void frmImage::OpenChosenFile(const QString& path)
{
    Variables& v = vars();
    comDiaFileName = path;
    const QFileInfo info(path);
    if (!info.exists()) {
        MsgBox(makeError(ErrorNumber::FileNotFound).text());
        return;
    }
    setSizeGlobals(info.size());
    v.LastOpenFolder = folderOf(path);
    if (MainWindowLink* main = MainWindowLink::current()) {
        for (QMdiSubWindow* sw : main->mdiArea()->subWindowList()) {
            if (sw->widget() && sw->widget()->windowTitle() == path) {
                sw->showNormal();
                main->mdiArea()->setActiveSubWindow(sw);
                sw->widget()->setFocus();
                main->noteRecentFile(path);
                return;
            }
        }
    }
    loadChosenFile(path, takePictureReadAhead(path));
}

void frmImage::loadChosenFile(const QString& path, std::optional<ReadResult> ahead)
{
    if (!openPicture(path, path.endsWith(".gif", Qt::CaseInsensitive), std::move(ahead))) return;
    vars().OpenFromCommandLine = false;
    closeShared(); // this instance is gone from here on
}

namespace
{

// A GIF's own window shows its first frame as its frame windows build on it, white where the
// first image leaves the screen uncovered.
void composeFirstGifFrame(const QString& path, ReadResult& read)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || sniffPictureFormat(file.peek(6)) != "gif") return;
    QByteArray data;
    try {
        data = file.readAll();
    } catch (const std::bad_alloc&) {
        return; // the picture already read stands
    }
    const QImage composed = firstFrameAsAnimated(data);
    if (!composed.isNull() && composed.size() == read.image.size()) read.image = composed;
}

} // namespace

frmImage* frmImage::openPicture(const QString& path, bool askFrames,
                                std::optional<ReadResult> ahead)
{
    // The file is judged as a whole first: one that cannot open asks nothing and opens no frame
    // windows.
    ReadResult read = frmImage::fitForCanvas(ahead ? std::move(*ahead) : ReadPicture(path));
    if (!read.ok()) {
        MsgBoxDetails(read.error.text(), read.error.detail);
        return nullptr;
    }
    composeFirstGifFrame(path, read);
    if (askFrames) openFrameWindows(path);
    frmImage* image = showInNewWindow(read.image, path, {});
    if (MainWindowLink* main = MainWindowLink::current()) main->noteRecentFile(path);
    return image;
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
           QString::number(picImage->surface().width()) + " Pixels Wide and " +
           QString::number(picImage->surface().height()) + " Pixels High");
}

void frmImage::mnuDeleteFile()
{
    const QString path = caption();
    // Enter must not delete a file: No is the default answer.
    if (MsgBox("Okay to delete from hard drive, the file: " + path, MsgButtons::YesNo,
               MsgIcon::Question, QString(), MsgAnswer::No) == MsgAnswer::Yes) {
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
