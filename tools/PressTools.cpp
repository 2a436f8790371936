#include "tools/PressTools.h"

#include "common/PromptService.h"
#include "common/WaitUntilDone.h"
#include "image/PictureBox.h"
#include "image/WaitCursor.h"
#include "image/frmImage.h"
#include "tools/CanvasEngine.h"
#include "tools/Magnify.h"
#include "tools/PrintMultiline.h"
#include "tools/ShapeDrawing.h"
#include "tools/ToolStateRecord.h"
#include "tools/frmText.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QPointer>

namespace morvane
{

void FloodTool::press(int button, int x, int y)
{
    frmImage& window = ctx.window;
    window.setDirty();
    const PaintSettings& settings = ctx.settings;
    const Rgb24 fill = button == 1 ? settings.fore : settings.back;
    if (window.selectionVisible()) {
        // Inside a shown frame the fill spreads over the selection buffer only, so it stops at
        // the frame's edges.
        if (!window.setupSelect()) return;
        const QPoint at = QPoint(x, y) - window.bufferOrigin();
        floodFillAt(window.picTemp->surface(), at.x(), at.y(), fill);
        window.finishSelect();
    } else {
        floodFillAt(window.picImage->surface(), x, y, fill);
    }
    window.UpdateUndo();
}

void DropperTool::press(int button, int x, int y)
{
    const Rgb24 c = ctx.window.picImage->surface().Point(x, y);
    if (c == kNoColor) return; // not a colour: the point lies off the picture
    ctx.sink.colorPicked(button, c);
}

namespace
{

void tooLarge(QSize size)
{
    frmImage::sayTooLarge(size.width(), size.height());
}

// Text presses waiting for the Draw Text dialog at this moment.
int textWaits = 0;

} // namespace

void MagnifyTool::press(int button, int, int)
{
    const WaitCursor busy;
    frmImage& window = ctx.window;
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

void TextTool::press(int, int x, int y)
{
    frmImage& window = ctx.window;
    ToolStateRecord& t = toolState();
    t.TextWaiting = true;
    t.TextCancelled = false;
    const QPointer<frmText> dialog(frmText::instance());
    dialog->setTextColor(toQColor(ctx.settings.fore));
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
    // The fore colour may have changed while the dialog was open.
    canvas.setForeColor(ctx.settings.fore);
    PrintMultiline(canvas, dialog->Text1->toPlainText(), x, y);
    window.setDirty();
    window.UpdateUndo();
}

} // namespace morvane
