// The image window's Effects menu: mirroring, quarter and half turns and grayscale through the
// work buffer picTemp, and the brightness and contrast dialog.

#include "base/Rounding.h"
#include "common/PromptService.h"
#include "common/WaitUntilDone.h"
#include "effects/FlipRotate.h"
#include "effects/Grayscale.h"
#include "image/MainWindowLink.h"
#include "image/PictureBox.h"
#include "image/WaitCursor.h"
#include "image/frmBrightContrast.h"
#include "image/frmImage.h"

#include <QAction>
#include <QGuiApplication>
#include <QMdiSubWindow>
#include <QMenu>
#include <optional>

namespace morvane
{

namespace
{

// While an effect changes a window's picture the window takes no other command: the document
// refuses them while it is busy, closing is refused, and the only events let through are those
// that are not user input, so no stroke lands on a half-made picture.
class EffectRun : public QObject
{
public:
    // Watches both the window and its MDI frame, since a close can arrive at either. There is no
    // matching removal: Qt drops an event filter when the filter object is destroyed, so the guard
    // lasts exactly as long as this object.
    EffectRun(frmImage* window, bool longWork) : document_(window->document())
    {
        window->installEventFilter(this);
        if (QMdiSubWindow* sw = window->subWindow()) sw->installEventFilter(this);
        if (longWork) {
            // The wait pointer is set before events run, so it already shows while the window
            // repaints. A short effect skips both steps and lets no events run here.
            pointer_.emplace();
            // The menu closes and the window repaints before the work starts.
            letEventsRun(window, LetRun::NoUserInput);
        }
    }

protected:
    // Swallows only Close, and only while the document is busy; everything else goes on to its
    // receiver. ignore() tells the sender that the close was refused, and returning true keeps the
    // event from the window's own closeEvent. Once the document is no longer busy a close passes
    // again, even if this object still exists.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (document_.isBusy() && event->type() == QEvent::Close) {
            event->ignore();
            return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    const PictureDocument& document_;
    std::optional<WaitCursor> pointer_;
};

QAction* addItem(QMenu* menu, const QString& text, const char* name)
{
    QAction* a = menu->addAction(text);
    a->setObjectName(name);
    return a;
}

} // namespace

// The menu and its actions belong to the window through Qt parentage, so the caller must not
// delete them.
QMenu* frmImage::buildEffectsMenu()
{
    auto* menu = new QMenu("Effec&ts", this);
    menu->setObjectName("mnuEffects");
    connect(addItem(menu, "Flip Horizonally (Mirror)", "mnuHorz"), &QAction::triggered, this,
            &frmImage::mnuHorz);
    connect(addItem(menu, "Flip Vertically", "mnuVert"), &QAction::triggered, this,
            &frmImage::mnuVert);
    connect(addItem(menu, "Rotate Right 90 Degrees", "mnu90"), &QAction::triggered, this,
            &frmImage::mnu90);
    connect(addItem(menu, "Rotate 180 Degrees", "mnu180"), &QAction::triggered, this,
            &frmImage::mnu180);
    connect(addItem(menu, "Rotate Left 90 Degrees", "mnu270"), &QAction::triggered, this,
            &frmImage::mnu270);
    menu->addSeparator();
    connect(addItem(menu, "Adjust Brightness", "mnuBright"), &QAction::triggered, this,
            &frmImage::mnuBright);
    connect(addItem(menu, "Adjust Contrast", "mnuConstrast"), &QAction::triggered, this,
            &frmImage::mnuConstrast);
    menu->addSeparator();
    connect(addItem(menu, "&Soften", "mnuSoften"), &QAction::triggered, this, &frmImage::mnuSoften);
    connect(addItem(menu, "&Clone", "mnuClone"), &QAction::triggered, this, &frmImage::mnuClone);
    connect(addItem(menu, "G&litter", "mnuGlitter"), &QAction::triggered, this,
            &frmImage::mnuGlitter);
    menu->addSeparator();
    connect(addItem(menu, "&Grayscale", "mnuGray"), &QAction::triggered, this, &frmImage::mnuGray);
    return menu;
}

void frmImage::mnuHorz()
{
    flipCommand(true);
}

void frmImage::mnuVert()
{
    flipCommand(false);
}

void frmImage::mnu90()
{
    rotateCommand(90);
}

void frmImage::mnu180()
{
    rotateCommand(180);
}

// A quarter turn to the left is done as 270 degrees clockwise, the only direction the turning code
// knows.
void frmImage::mnu270()
{
    rotateCommand(270);
}

// The shared path of the commands that change the whole picture: compute fills a new image from
// the canvas, and the document's apply decides whether it is taken. A refusal returns false
// without a message; a failure returns false after one. Only success refits, repaints and updates
// the buttons.
bool frmImage::applyToPicture(const PictureCompute& compute, Run run, bool fit,
                              const std::function<void(const RaisedError&)>& sayFailure)
{
    // Declared outside the callback so that the guard made in there outlives it and stays in place
    // while apply works. It remains empty for Run::Plain.
    std::optional<EffectRun> effect;
    const PictureDocument::ApplyResult result = document_->apply(compute, [&] {
        if (run == Run::Effect) effect.emplace(this, isLongWork(picImage->surface().size()));
    });
    if (result.outcome == PictureDocument::Outcome::Refused) return false;
    if (!result.done()) {
        effect.reset(); // the default pointer, and the window takes commands, before the message
        if (sayFailure)
            sayFailure(result.error);
        else
            MsgBox(result.error.message());
        return false;
    }
    // The window is also refitted when apply reports a remade view, even if the caller asked for
    // no fit.
    if (fit || result.viewRemade) FitToImage();
    picImage->update();
    applyButtonRule();
    return true;
}

void frmImage::flipCommand(bool leftRight)
{
    // A false result from flipPicture is reported as running out of memory. No fit is asked for,
    // because mirroring leaves width and height as they were.
    applyToPicture(
        [this, leftRight](const QImage& canvas, QImage& mirrored) {
            DrawingSurface& temp = document_->work();
            temp.Cls();
            if (flipPicture(canvas, mirrored,
                            leftRight ? FlipAxis::LeftRight : FlipAxis::TopBottom))
                return RaisedError{};
            temp.setPicture(QImage()); // the work buffer holds no half-made picture
            return outOfMemory();
        },
        Run::Effect, false);
}

namespace
{

// Turns the picture clockwise, moving the main window's progress bar as rows are done.
bool turnWithProgress(QWidget* window, const QImage& source, QImage& turned, int degrees)
{
    // Checked before the progress bar is touched, so another angle returns with the bar and the
    // result image unchanged.
    if (degrees != 90 && degrees != 180 && degrees != 270) return false;
    MainWindowLink* main = MainWindowLink::current();
    // True only when there is a main window, which is why the later uses under showProgress do not
    // test main again.
    const bool showProgress = main && showsProgress(source.size());
    if (showProgress) {
        main->setProgressVisible(true);
        // Lets the bar appear before the rows are worked on, while user input stays held back.
        letEventsRun(window, LetRun::NoUserInput);
    }
    EffectProgress progress;
    // Without a main window the callback stays empty. With one, halves round to the even
    // neighbour: 12.5 percent shows as 12 and 13.5 as 14.
    if (main)
        progress = [main](double percent) { main->setProgressValue(int(roundHalfEven(percent))); };
    const bool done = rotatePicture(source, turned, degrees, progress);
    if (showProgress) main->setProgressVisible(false);
    return done;
}

} // namespace

// Turns into a local image and hands it over only once complete, so the source has been read in
// full before the destination changes. It bypasses applyToPicture and so records no history step
// itself.
bool frmImage::rotatePic(PictureBox* picSrc, PictureBox* picDest, qint16 rotdeg)
{
    QImage turned;
    if (!turnWithProgress(this, picSrc->surface().image(), turned, rotdeg)) return false;
    takeWithSize(picDest->surface(), turned);
    return true;
}

void frmImage::rotateCommand(int degrees)
{
    // A fit is asked for because a quarter turn swaps the sides: 400 x 300 becomes 300 x 400. The
    // menu slots pass only 90, 180 or 270, so for them a false result is not a bad angle and is
    // told as lack of memory.
    applyToPicture(
        [this, degrees](const QImage& canvas, QImage& turned) {
            return turnWithProgress(this, canvas, turned, degrees) ? RaisedError{} : outOfMemory();
        },
        Run::Effect, true);
}

void frmImage::mnuGray()
{
    applyToPicture(
        [](const QImage& canvas, QImage& gray) {
            // grayscalePicture requires this output, but nothing here uses it; its error goes back
            // to apply unchanged.
            int bitsPerPixel = 0;
            return grayscalePicture(canvas, gray, bitsPerPixel);
        },
        Run::Effect, false);
}

void frmImage::takeEffectResult(const QImage& result)
{
    // A null result leaves the picture and its history alone.
    if (result.isNull()) return;
    // The pixels are already computed, so this runs as Plain, without the event guard or wait
    // pointer. If the document refuses or fails, the caller is not told, as the return value is
    // dropped.
    applyToPicture(
        [&result](const QImage&, QImage& taken) {
            taken = result;
            return RaisedError{};
        },
        Run::Plain, true);
}

// Changes nothing itself: it hands the current picture to the dialog, the same one the contrast
// item opens.
void frmImage::mnuBright()
{
    frmBrightContrast::open(picImage->surface().picture());
}

void frmImage::mnuConstrast()
{
    frmBrightContrast::open(picImage->surface().picture());
}

// Like the two slots below, this only picks a retouch kind through the main window and leaves the
// picture alone; without a main window it does nothing.
void frmImage::mnuSoften()
{
    if (MainWindowLink* main = MainWindowLink::current()) main->chooseRetouch("Soften");
}

void frmImage::mnuClone()
{
    if (MainWindowLink* main = MainWindowLink::current()) main->chooseRetouch("Clone");
}

void frmImage::mnuGlitter()
{
    if (MainWindowLink* main = MainWindowLink::current()) main->chooseRetouch("Glitter");
}

} // namespace morvane
