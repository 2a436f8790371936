// New pictures, canvas size and picture resize: the image window's handlers that ask for a width
// and a height through the options dialog.

#include "base/PictureLimits.h"
#include "base/Rounding.h"
#include "common/OptionsHandshake.h"
#include "common/PromptService.h"
#include "common/Variables.h"
#include "common/WaitUntilDone.h"
#include "image/MainWindowLink.h"
#include "image/PictureBox.h"
#include "image/frmImage.h"
#include "image/frmNewOptions.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScrollBar>

namespace morvane
{

namespace
{

long long wholeNumber(double v)
{
    return roundHalfEven(v);
}

} // namespace

void frmImage::sayTooLarge(long long width, long long height)
{
    MsgBox(QString("A picture of %1 x %2 pixels is too large to hold in memory.")
               .arg(width)
               .arg(height));
}

bool frmImage::canHoldPicture(long long width, long long height)
{
    // The surface's own limits: sides the window system can show, and at most 1 GiB of pixels.
    if (width >= 1 && height >= 1 && withinCanvasLimits(width, height)) return true;
    sayTooLarge(width, height);
    return false;
}

QSize frmImage::fillSize() const
{
    const MainWindowLink* main = MainWindowLink::current();
    if (!main) return QSize(400, 400);
    const FrameParts parts = main->frameParts();
    return QSize(parts.commandToolbar.width() - parts.toolPalette.width() - vbarScroller->width(),
                 parts.toolPalette.height() - hbarScroller->height());
}

bool frmImage::setCanvasSize(long long width, long long height)
{
    if (!canHoldPicture(width, height)) return false;
    if (!picImage->surface().tryResize(int(width), int(height))) {
        sayTooLarge(width, height); // the allocation itself failed
        return false;
    }
    return true;
}

namespace
{

// The dialog's two numbers as whole pixels, held within what a size can take.
QSize typedSize(const frmNewOptions& dlg)
{
    return QSize(int(qBound<long long>(0, wholeNumber(dlg.widthNumber()), 1LL << 30)),
                 int(qBound<long long>(0, wholeNumber(dlg.heightNumber()), 1LL << 30)));
}

} // namespace

void frmImage::FileNew()
{
    Variables& v = vars();
    v.FileSizeValue = QString("Not Saved");
    v.FileSizeUnit.clear();
    ++v.ImageCount; // a cancelled dialog uses up its number
    QPointer<frmImage> image = new frmImage();
    image->picImage->setAutoSize(true);

    // This shared window may go while the dialog waits (closing the program closes it); from
    // here on only the new window and the dialog are used, each checked after every wait.
    const QPointer<frmNewOptions> dlg = frmNewOptions::instance();
    dlg->Check1->setText(frmNewOptions::kFillCaption);
    dlg->Check1->setChecked(false);
    if (!OptionsHandshake(dlg, image) || !image || !dlg) {
        delete image.data();
        return;
    }
    const bool fill = dlg->Check1->isChecked();
    QSize size = typedSize(*dlg);
    MainWindowLink* main = MainWindowLink::current();
    const QPointer<QMdiSubWindow> sw = main ? main->addImageWindow(image) : nullptr;
    if (sw) sw->setWindowState(fill ? Qt::WindowMaximized : Qt::WindowNoState);
    if (letEventsRun(image) && fill) size = image->fillSize();
    if (!image || !image->setCanvasSize(size.width(), size.height())) {
        if (image) {
            image->setParent(nullptr);
            delete image.data();
        }
        delete sw.data();
        return;
    }
    image->picImage->surface().Cls();
    image->setCaption(QString("Image %1").arg(v.ImageCount));
    image->present(sw, {});
    closeShared();
}

void frmImage::changeImageSize()
{
    const QPointer<frmNewOptions> dlg = frmNewOptions::instance();
    if (!OptionsHandshake(dlg, this) || !dlg) return;
    const QPointer<frmImage> self(this);
    const bool fill = dlg->Check1->isChecked();
    QSize size = typedSize(*dlg);
    if (QMdiSubWindow* sw = subWindow()) {
        if (fill)
            sw->showMaximized();
        else
            sw->showNormal();
    }
    // A window closed while events ran ends the command with nothing changed.
    if (!letEventsRun(self)) return;
    if (fill) size = fillSize();
    if (!setCanvasSize(size.width(), size.height())) return;
    setDirty();
    picImage->update();
}

void frmImage::mnuResizeImage()
{
    // The dialog is already waiting for another command: a second wait on it would take that
    // command's answer for this picture as well.
    if (!vars().OptionsDone || isWriting()) return;
    const QSize canvas = picImage->surface().size();
    vars().AspectRatio = float(double(canvas.width()) / double(canvas.height()));
    picImage->setAutoSize(true);
    if (!letEventsRun(this)) return;

    const QPointer<frmNewOptions> dlg = frmNewOptions::instance();
    dlg->Check1->setText(frmNewOptions::kAspectCaption);
    dlg->txtWidth->setText(QString::number(canvas.width()));
    dlg->txtHeight->setText(QString::number(canvas.height()));
    dlg->Check1->setChecked(true);
    dlg->setAspectSides(canvas.width(), canvas.height());
    // Returns false, the dialog put away, when this window closed under the wait.
    if (!OptionsHandshake(dlg, this) || !dlg) return;
    // The file read back after writing would throw the resized picture away: Ok is refused
    // until the picture is saved, with the numbers kept for the next Ok.
    const QPointer<frmImage> self(this);
    while (isWriting()) {
        sayBeingSaved();
        if (!self || !dlg) return;
        dlg->Check1->setText(frmNewOptions::kAspectCaption);
        if (!OptionsHandshake(dlg, this) || !dlg) return;
    }
    const long long width = wholeNumber(dlg->widthNumber());
    const long long height = wholeNumber(dlg->heightNumber());
    if (!canHoldPicture(width, height)) return;
    const DrawingSurface& surface = picImage->surface();
    const QImage original = surface.picture().isNull() ? surface.image() : surface.picture();
    const Rgb24 back = surface.backColor();
    // Stretched onto the back colour, nearest neighbour; a size whose memory cannot be had
    // changes nothing.
    applyToPicture(
        [&](const QImage&, QImage& stretched) {
            DrawingSurface made;
            made.setBackColor(back);
            if (!made.tryResize(int(width), int(height))) return outOfMemory();
            made.Cls();
            made.PaintPicture(original, 0, 0, int(width), int(height));
            made.commit();
            stretched = made.picture();
            return RaisedError{};
        },
        Run::Plain, true, [&](const RaisedError&) { sayTooLarge(width, height); });
}

} // namespace morvane
