// The image window's Effects menu: mirroring, quarter and half turns and grayscale through the
// work buffer picTemp, and the brightness and contrast dialog.

#include "base/Rounding.h"
#include "common/PromptService.h"
#include "common/WaitUntilDone.h"
#include "effects/FlipRotate.h"
#include "effects/Grayscale.h"
#include "effects/frmBrightContrast.h"
#include "image/MainWindowLink.h"
#include "image/PictureBox.h"
#include "image/WaitCursor.h"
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

// While an effect changes a window's picture the window takes no other command: the effect
// handlers check the running flag, closing is refused, and the only events let through are
// those that are not user input, so no stroke lands on a half-made picture.
class EffectRun : public QObject
{
public:
    EffectRun(frmImage* window, bool& running, bool longWork) : running_(running)
    {
        running_ = true;
        window->installEventFilter(this);
        if (QMdiSubWindow* sw = window->subWindow()) sw->installEventFilter(this);
        if (longWork) {
            pointer_.emplace();
            // The menu closes and the window repaints before the work starts.
            letEventsRun(window, LetRun::NoUserInput);
        }
    }
    ~EffectRun() override { finish(); }

    // Back to normal: the default pointer, and the window takes commands again.
    void finish()
    {
        pointer_.reset();
        running_ = false;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (running_ && event->type() == QEvent::Close) {
            event->ignore();
            return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    bool& running_;
    std::optional<WaitCursor> pointer_;
};

// The surface takes the picture and its size, whatever its own automatic sizing.
void takePicture(DrawingSurface& surface, const QImage& picture)
{
    const bool autoSize = surface.autoSize();
    surface.setAutoSize(true);
    surface.setPicture(picture);
    surface.setAutoSize(autoSize);
}

QAction* addItem(QMenu* menu, const QString& text, const char* name)
{
    QAction* a = menu->addAction(text);
    a->setObjectName(name);
    return a;
}

} // namespace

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

void frmImage::mnu270()
{
    rotateCommand(270);
}

void frmImage::flipCommand(bool leftRight)
{
    if (effectRunning_ || isWriting()) return;
    EffectRun run(this, effectRunning_, isLongWork(picImage->surface().size()));
    DrawingSurface& temp = picTemp->surface();
    temp.Cls();
    QImage mirrored;
    if (!flipPicture(picImage->surface().image(), mirrored,
                     leftRight ? FlipAxis::LeftRight : FlipAxis::TopBottom)) {
        run.finish();
        MsgBox(outOfMemory().message());
        temp.Cls();
        temp.setPicture(QImage());
        return;
    }
    takePicture(temp, mirrored);
    temp.commit();
    DrawingSurface& canvas = picImage->surface();
    canvas.setPicture(temp.picture());
    canvas.commit();
    UpdateUndo();
    dirty_ = true;
    picImage->update();
}

bool frmImage::rotatePic(PictureBox* picSrc, PictureBox* picDest, qint16 rotdeg)
{
    if (rotdeg != 90 && rotdeg != 180 && rotdeg != 270) return false;
    MainWindowLink* main = MainWindowLink::current();
    const bool showProgress = main && showsProgress(picSrc->surface().size());
    if (showProgress) {
        main->setProgressVisible(true);
        letEventsRun(this, LetRun::NoUserInput);
    }
    EffectProgress progress;
    if (main)
        progress = [main](double percent) { main->setProgressValue(int(roundHalfEven(percent))); };
    QImage turned;
    const bool done = rotatePicture(picSrc->surface().image(), turned, rotdeg, progress);
    if (done) takePicture(picDest->surface(), turned);
    if (showProgress) main->setProgressVisible(false);
    return done;
}

void frmImage::rotateCommand(int degrees)
{
    if (effectRunning_ || isWriting()) return;
    EffectRun run(this, effectRunning_, isLongWork(picImage->surface().size()));
    if (!rotatePic(picImage, picTemp, qint16(degrees))) {
        run.finish();
        MsgBox(outOfMemory().message());
        return;
    }
    DrawingSurface& temp = picTemp->surface();
    temp.commit();
    takePicture(picImage->surface(), temp.picture());
    FitToImage();
    dirty_ = true;
    UpdateUndo();
}

void frmImage::mnuGray()
{
    if (effectRunning_ || isWriting()) return;
    EffectRun run(this, effectRunning_, isLongWork(picImage->surface().size()));
    QImage gray;
    int bitsPerPixel = 0;
    const RaisedError error = grayscalePicture(picImage->surface().image(), gray, bitsPerPixel);
    if (error.raised()) {
        run.finish();
        MsgBox(error.message());
        return;
    }
    DrawingSurface& temp = picTemp->surface();
    takePicture(temp, gray);
    temp.commit();
    DrawingSurface& canvas = picImage->surface();
    canvas.setPicture(temp.picture());
    canvas.commit();
    dirty_ = true;
    UpdateUndo();
}

void frmImage::takeEffectResult(const QImage& result)
{
    if (result.isNull() || effectRunning_ || isWriting()) return;
    takePicture(picImage->surface(), result);
    picImage->surface().commit();
    FitToImage();
    UpdateUndo();
    dirty_ = true;
    picImage->update();
}

void frmImage::mnuBright()
{
    frmBrightContrast::open(picImage->surface().picture());
}

void frmImage::mnuConstrast()
{
    frmBrightContrast::open(picImage->surface().picture());
}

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
