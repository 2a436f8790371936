#include "image/ImageToolEnvironment.h"

#include "common/PromptService.h"
#include "common/Variables.h"
#include "common/WaitUntilDone.h"
#include "image/PictureBox.h"
#include "image/frmImage.h"
#include "image/frmText.h"
#include "tools/ToolStateRecord.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QPointer>
#include <cmath>

namespace morvane
{

namespace
{

constexpr int kEdgeStep = 5;

// A canvas offset the bar cannot take leaves it, and the canvas, where they were.
bool setBar(OffsetScrollBar* bar, int offset)
{
    if (!bar->holdsOffset(offset)) return false;
    bar->setOffset(offset);
    return true;
}

// Text presses waiting for the Draw Text dialog at this moment.
int textWaits = 0;

} // namespace

ToolStateRecord& ImageToolEnvironment::toolState()
{
    return morvane::toolState();
}

DrawingSurface& ImageToolEnvironment::canvas()
{
    return window_.document().canvas();
}

void ImageToolEnvironment::setDirty()
{
    window_.document().setDirty();
}

void ImageToolEnvironment::UpdateUndo()
{
    window_.UpdateUndo();
}

void ImageToolEnvironment::repaintCanvas()
{
    window_.picImage->update();
}

QString ImageToolEnvironment::fileSizeText() const
{
    const PictureDocument& document = window_.document();
    return document.fileSize() + " " + document.fileSizeUnit();
}

DrawingSurface& ImageToolEnvironment::trueSizePicture()
{
    return window_.document().original();
}

bool ImageToolEnvironment::isMagnified() const
{
    return window_.document().isMagnified();
}

double ImageToolEnvironment::magnifyFactor() const
{
    return window_.document().magnifyFactor();
}

void ImageToolEnvironment::setMagnifiedState(bool magnified, double factor)
{
    window_.document().setMagnified(magnified, factor);
}

void ImageToolEnvironment::FitToImage()
{
    window_.FitToImage();
}

bool ImageToolEnvironment::canHoldPicture(long long width, long long height)
{
    return frmImage::canHoldPicture(width, height);
}

void ImageToolEnvironment::sayTooLarge(long long width, long long height)
{
    frmImage::sayTooLarge(width, height);
}

bool ImageToolEnvironment::selectionVisible() const
{
    return window_.selectionVisible();
}

QRect ImageToolEnvironment::selectionFrame() const
{
    return window_.selectionFrame();
}

void ImageToolEnvironment::showSelectionFrame(const QRect& frame)
{
    window_.showSelectionFrame(frame);
}

void ImageToolEnvironment::hideSelectionFrame()
{
    window_.hideSelectionFrame();
}

ClipArea& ImageToolEnvironment::picClip()
{
    return window_.document().clip();
}

void ImageToolEnvironment::takeClipFromCanvas()
{
    window_.takeClipFromCanvas();
}

bool ImageToolEnvironment::floatSelection() const
{
    return window_.floatSelection();
}

FloatingPicture& ImageToolEnvironment::floating()
{
    return window_.document().floating();
}

void ImageToolEnvironment::mnuDelete()
{
    window_.mnuDelete();
}

void ImageToolEnvironment::setHorzButtons()
{
    window_.setHorzButtons();
}

// At the pointer itself: the press's picture point lies elsewhere on the canvas but at 100 %.
void ImageToolEnvironment::showSelectionMenu()
{
    window_.showSelectionMenu(window_.picImage->pressGlobalPos());
}

// False already when the window went while events ran.
bool ImageToolEnvironment::setupSelect()
{
    return window_.setupSelect();
}

void ImageToolEnvironment::finishSelect()
{
    window_.finishSelect();
}

DrawingSurface& ImageToolEnvironment::selectionBuffer()
{
    return window_.document().work();
}

QPoint ImageToolEnvironment::bufferOrigin() const
{
    return window_.bufferOrigin();
}

OverlayShape& ImageToolEnvironment::shRect()
{
    return *window_.shRect;
}

OverlayShape& ImageToolEnvironment::shCircle()
{
    return *window_.shCircle;
}

OverlayShape& ImageToolEnvironment::shSquare()
{
    return *window_.shSquare;
}

OverlayShape& ImageToolEnvironment::shRed()
{
    return *window_.shRed;
}

OverlayShape& ImageToolEnvironment::Shape1()
{
    return *window_.Shape1;
}

OverlayLine& ImageToolEnvironment::Line1()
{
    return *window_.Line1;
}

void ImageToolEnvironment::setCanvasPointer(const QString& key)
{
    window_.setCanvasPointer(key);
}

void ImageToolEnvironment::scrollAtEdges(QPoint point, bool rightEdge)
{
    frmImage* w = &window_;
    PictureBox* canvas = w->picImage;
    // The edges are the view's: the picture point is taken to the canvas's own pixels.
    const QPoint at = canvas->viewScale().toView(point);
    const int x = at.x(), y = at.y();
    const int left = std::abs(canvas->x()), top = std::abs(canvas->y());
    OffsetScrollBar* hbar = w->hbarScroller;
    OffsetScrollBar* vbar = w->vbarScroller;
    auto towardEnd = [](const OffsetScrollBar* bar) {
        const int h = bar->offset(), max = bar->offsetMaximum();
        return std::abs(h - kEdgeStep) < std::abs(max) ? h - kEdgeStep : max;
    };
    auto towardStart = [](const OffsetScrollBar* bar) {
        const int h = bar->offset();
        return h + kEdgeStep < 0 ? h + kEdgeStep : 0;
    };
    auto placeLeft = [&](int h) {
        if (setBar(hbar, h)) canvas->move(h, canvas->y());
    };
    auto placeTop = [&](int v) {
        if (setBar(vbar, v)) canvas->move(canvas->x(), v);
    };
    // A canvas no larger than the view along a side has nothing to scroll there: placing it at
    // its bar's value would throw a centred picture to the view's corner as the pointer passes.
    const bool acrossScrolls = hbar->offsetMaximum() < 0, downScrolls = vbar->offsetMaximum() < 0;
    if (x >= left + w->width() - vbar->width() - 1) {
        if (!rightEdge) return;
        if (acrossScrolls) placeLeft(towardEnd(hbar));
    }
    if (downScrolls && y >= top + w->height() - hbar->height() - 1) placeTop(towardEnd(vbar));
    if (acrossScrolls && left + 1 >= x) placeLeft(towardStart(hbar));
    if (downScrolls && top + 1 >= y) placeTop(towardStart(vbar));
}

void ImageToolEnvironment::showBusy(bool busy)
{
    if (busy)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

// Nothing of this environment is touched once the events have run: they may have closed its
// window.
bool ImageToolEnvironment::letEventsRun(Events which)
{
    return morvane::letEventsRun(&window_, which == Events::NoUserInput ? LetRun::NoUserInput
                                                                        : LetRun::AllEvents);
}

void ImageToolEnvironment::reportError(const QString& message)
{
    MsgBox(message);
}

// The dialog is shared by every window; like letEventsRun, the wait may close this one.
TextAnswer ImageToolEnvironment::askForText(Rgb24 color)
{
    const QPointer<frmText> dialog(frmText::instance());
    dialog->setTextColor(toQColor(color));
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
    ++textWaits;
    const WaitEnd end = waitUntilDone(dialog, &window_);
    --textWaits;
    TextAnswer answer;
    if (end == WaitEnd::WindowGone) {
        // The dialog stays for other presses still waiting for it; with none left, an unanswered
        // dialog goes away as on Cancel.
        if (textWaits == 0 && dialog && dialog->isVisible()) dialog->reject();
        answer.end = TextAnswer::End::WindowGone;
        return answer;
    }
    if (end != WaitEnd::Finished) {
        // Gone or never answered: Cancel.
        if (dialog && dialog->isVisible()) dialog->reject();
        answer.end = TextAnswer::End::Cancelled;
        return answer;
    }
    answer.end = TextAnswer::End::Given;
    answer.text = dialog->Text1->toPlainText();
    answer.font = dialog->Text1->font();
    return answer;
}

} // namespace morvane
