#include "tools/PressTools.h"

#include "app/ColorPanel.h"
#include "app/Form1.h"
#include "app/PromptService.h"
#include "app/Variables.h"
#include "app/WaitUntilDone.h"
#include "image/PictureBox.h"
#include "image/frmImage.h"
#include "tools/CanvasEngine.h"
#include "tools/Magnify.h"
#include "tools/PrintMultiline.h"
#include "tools/ShapeDrawing.h"
#include "tools/frmText.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QPointer>

namespace morvane
{

void floodPress(frmImage& window, int button, double x, double y)
{
    window.setDirty();
    const PaintSettings settings = PaintSettings::current();
    floodFillAt(window.picImage->surface(), x, y, button == 1 ? settings.fore : settings.back);
    window.UpdateUndo();
}

void dropperPress(frmImage& window, int button, double x, double y)
{
    Form1* main = Form1::instance();
    if (!main) return;
    const Rgb24 c = window.picImage->surface().Point(int(x), int(y));
    if (c == kNoColor) return; // not a colour: the point lies off the picture
    (button == 1 ? main->Picture1->mseFore : main->Picture1->mseBack)->setBackColor(c);
}

namespace
{

void tooLarge(QSize size)
{
    MsgBox(QString("A picture of %1 x %2 pixels is too large to hold in memory.")
               .arg(size.width())
               .arg(size.height()));
}

// Text presses waiting for the Draw Text dialog at this moment.
int textWaits = 0;

// The hourglass for the life of a handler, whichever way it ends.
struct BusyPointer {
    BusyPointer() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyPointer() { QApplication::restoreOverrideCursor(); }
    BusyPointer(const BusyPointer&) = delete;
    BusyPointer& operator=(const BusyPointer&) = delete;
};

} // namespace

void magnifyPress(frmImage& window, int button)
{
    const BusyPointer busy;
    DrawingSurface& canvas = window.picImage->surface();
    DrawingSurface& orig = window.picOrig->surface();
    if (!window.isMagnified()) {
        if (!orig.tryResize(canvas.width(), canvas.height())) {
            tooLarge(canvas.size());
            return;
        }
        orig.Cls();
        orig.PaintPicture(canvas.picture(), 0, 0);
        orig.commit();
    } else {
        // What was painted while magnified belongs to the picture: bring it back to the true
        // size before the view is rebuilt from picOrig.
        canvas.commit();
        foldBackInto(orig, canvas.picture(), window.magnifyFactor());
    }
    const double factor = nextMagnifyFactor(window.magnifyFactor(), button);
    const QSize view = magnifiedSize(orig.size(), factor);
    // A view too large to hold leaves the window as it was, after the message.
    if (frmImage::canHoldPicture(view.width(), view.height())) {
        if (canvas.tryResize(view.width(), view.height())) {
            window.setMagnifiedState(true, factor);
            showMagnified(canvas, orig.picture(), factor);
        } else {
            tooLarge(view);
        }
    }
    window.picImage->update();
    window.FitToImage();
}

void textPress(frmImage& window, double x, double y)
{
    ToolStateRecord& t = vars().ToolState;
    t.TextWaiting = true;
    t.TextCancelled = false;
    const QPointer<frmText> dialog(frmText::instance());
    Form1* main = Form1::instance();
    if (main) dialog->setTextColor(toQColor(main->Picture1->mseFore->backColor()));
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
    ++textWaits;
    const WaitEnd end = waitUntilDone(dialog, &window);
    --textWaits;
    if (end == WaitEnd::WindowGone) {
        // The dialog stays for other presses still waiting for it; with none left, an unanswered
        // dialog goes away as on Cancel.
        if (textWaits == 0 && dialog && dialog->isVisible()) dialog->reject();
        return;
    }
    if (end != WaitEnd::Finished) {
        // Gone or never answered: Cancel.
        if (dialog && dialog->isVisible()) dialog->reject();
        t.TextCancelled = true;
        t.TextWaiting = false;
        return;
    }
    if (t.TextCancelled) return;
    DrawingSurface& canvas = window.picImage->surface();
    canvas.setFont(withFontFace(canvas.font(), dialog->Text1->font()));
    main = Form1::instance();
    if (main) canvas.setForeColor(main->Picture1->mseFore->backColor());
    PrintMultiline(canvas, dialog->Text1->toPlainText(), x, y);
    window.setDirty();
    window.UpdateUndo();
}

} // namespace morvane
