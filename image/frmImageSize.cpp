// New pictures, canvas size and picture resize: the image window's handlers that ask for a width
// and a height through the options dialog.

#include "app/Form1.h"
#include "app/OptionsHandshake.h"
#include "app/PromptService.h"
#include "app/Variables.h"
#include "image/PictureBox.h"
#include "image/Rounding.h"
#include "image/frmImage.h"
#include "image/frmNewOptions.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScrollBar>
#include <QToolBar>

namespace morvane
{

namespace
{

void sayTooLarge(long long width, long long height)
{
    MsgBox(QString("A picture of %1 x %2 pixels is too large to hold in memory.")
               .arg(width)
               .arg(height));
}

long long wholeNumber(double v)
{
    return roundHalfEven(v);
}

} // namespace

bool frmImage::canHoldPicture(long long width, long long height)
{
    // The surface's own limits: sides the window system can show, and at most 1 GiB of pixels.
    if (width >= 1 && height >= 1 && width <= DrawingSurface::kMaxSide &&
        height <= DrawingSurface::kMaxSide && width * height <= DrawingSurface::kMaxPixels)
        return true;
    sayTooLarge(width, height);
    return false;
}

QSize frmImage::fillSize() const
{
    Form1* main = Form1::instance();
    if (!main) return QSize(400, 400);
    return QSize(main->tbHorz->width() - main->tbVert->width() - vbarScroller->width(),
                 main->tbVert->height() - hbarScroller->height());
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

void frmImage::FileNew()
{
    Variables& v = vars();
    v.FileSizeValue = QString("Not Saved");
    v.FileSizeUnit.clear();
    ++v.ImageCount; // a cancelled dialog uses up its number
    QPointer<frmImage> image = new frmImage();
    image->picImage->setAutoSize(true);

    frmNewOptions* dlg = frmNewOptions::instance();
    dlg->Check1->setText(frmNewOptions::kFillCaption);
    dlg->Check1->setChecked(false);
    if (!OptionsHandshake(dlg) || !image) {
        delete image.data();
        return;
    }
    Form1* main = Form1::instance();
    QMdiSubWindow* sw = main ? main->addImageWindow(image) : nullptr;
    QSize size(int(qBound<long long>(0, wholeNumber(dlg->widthNumber()), 1LL << 30)),
               int(qBound<long long>(0, wholeNumber(dlg->heightNumber()), 1LL << 30)));
    if (dlg->Check1->isChecked()) {
        if (sw) sw->setWindowState(Qt::WindowMaximized);
        QCoreApplication::processEvents();
        size = image->fillSize();
    } else if (sw) {
        sw->setWindowState(Qt::WindowNoState);
        QCoreApplication::processEvents();
    }
    if (!image || !image->setCanvasSize(size.width(), size.height())) {
        if (image) {
            image->setParent(nullptr);
            delete sw;
            delete image.data();
        }
        return;
    }
    image->picImage->surface().Cls();
    image->setCaption(QString("Image %1").arg(v.ImageCount));
    if (sw)
        sw->show();
    else
        image->show();
    if (main) main->mdiArea()->setActiveSubWindow(sw);
    image->UpdateUndo();
    closeShared();
}

void frmImage::changeImageSize()
{
    frmNewOptions* dlg = frmNewOptions::instance();
    if (!OptionsHandshake(dlg)) return;
    QMdiSubWindow* sw = subWindow();
    QSize size(int(qBound<long long>(0, wholeNumber(dlg->widthNumber()), 1LL << 30)),
               int(qBound<long long>(0, wholeNumber(dlg->heightNumber()), 1LL << 30)));
    if (dlg->Check1->isChecked()) {
        if (sw) sw->showMaximized();
        QCoreApplication::processEvents();
        size = fillSize();
    } else {
        if (sw) sw->showNormal();
        QCoreApplication::processEvents();
    }
    if (!setCanvasSize(size.width(), size.height())) return;
    dirty_ = true;
    picImage->update();
}

void frmImage::mnuResizeImage()
{
    const QSize canvas = picImage->surface().size();
    vars().AspectRatio = float(double(canvas.width()) / double(canvas.height()));
    picImage->setAutoSize(true);
    QCoreApplication::processEvents();

    frmNewOptions* dlg = frmNewOptions::instance();
    dlg->Check1->setText(frmNewOptions::kAspectCaption);
    dlg->txtWidth->setText(QString::number(canvas.width()));
    dlg->txtHeight->setText(QString::number(canvas.height()));
    dlg->Check1->setChecked(true);
    dlg->setAspectSides(canvas.width(), canvas.height());
    if (!OptionsHandshake(dlg)) return;
    const long long width = wholeNumber(dlg->widthNumber());
    const long long height = wholeNumber(dlg->heightNumber());
    if (!canHoldPicture(width, height)) return;
    const QImage original = picImage->surface().picture().isNull() ? picImage->surface().image()
                                                                   : picImage->surface().picture();
    picTemp->surface().setPicture(original);
    if (!setCanvasSize(width, height)) return;
    DrawingSurface& s = picImage->surface();
    s.setPicture(QImage());
    s.Cls();
    s.PaintPicture(picTemp->surface().picture(), 0, 0, int(width), int(height));
    FitToImage();
    UpdateUndo();
    dirty_ = true;
}

} // namespace morvane
