// The image window's history glue: committing the canvas, recording, undoing and redoing, and
// the toolbar's "undo" and "redo" buttons.

#include "image/MainWindowLink.h"
#include "image/PictureBox.h"
#include "image/frmImage.h"
#include "tools/Magnify.h"

namespace morvane
{

void frmImage::applyButtonRule()
{
    if (MainWindowLink* main = MainWindowLink::current())
        main->enableHistoryButtons(history_.canUndo(), history_.canRedo());
}

void frmImage::UpdateUndo()
{
    DrawingSurface& s = picImage->surface();
    s.commit();
    QImage step = s.picture();
    // Only the tiles drawn since the last step need comparing, when the size stayed.
    QRect changed = changedSinceRecord_;
    if (magnified_) {
        // A step holds the picture at its true size: the view is folded back as saving does,
        // so no later undo, redo or zoom can mistake a view for the picture.
        DrawingSurface& orig = picOrig->surface();
        foldBackInto(orig, step, magnifyFactor_);
        step = orig.picture();
        changed = QRect(); // drawn in view pixels; every tile of the picture is compared
    }
    const TiledPicture current = history_.current();
    const QRect hint = !current.isNull() && current.size() == step.size() ? changed : QRect();
    history_.record(step, hint);
    changedSinceRecord_ = QRect();
    // A canvas resized while magnified to a size the factor does not divide shows a strip the
    // true picture cannot keep: the view is made again from the step, so nothing drawn there is
    // lost at the next fold-back.
    if (magnified_ && s.size() != magnifiedSize(step.size(), magnifyFactor_)) {
        showMagnifiedStep(history_.current());
        FitToImage(); // the window was fitted to the canvas before it was made again
    }
    applyButtonRule();
}

// While magnified the step becomes the true-size picture in picOrig, at the step's size, and the
// view is rebuilt from it at the current factor.
void frmImage::showMagnifiedStep(const TiledPicture& shown)
{
    DrawingSurface& canvas = picImage->surface();
    DrawingSurface& orig = picOrig->surface();
    orig.setBackColor(canvas.backColor());
    orig.setAutoSize(true);
    orig.setPicture(shown.toImage());
    orig.commit();
    // A view too large to hold is shown at the largest factor that fits.
    for (double factor = magnifyFactor_;; factor -= 1) {
        const QSize view = magnifiedSize(orig.size(), factor);
        if (canvas.tryResize(view.width(), view.height()) || factor <= 1) {
            setMagnifiedState(true, qMax(1.0, factor));
            break;
        }
    }
    showMagnified(canvas, orig.picture(), magnifyFactor_);
    changedSinceRecord_ = QRect();
    picImage->update();
}

void frmImage::showHistoryPicture(const TiledPicture& shown, const TiledPicture& before)
{
    if (magnified_) {
        showMagnifiedStep(shown);
        return;
    }
    DrawingSurface& s = picImage->surface();
    // Only tiles that differ need writing when the canvas still holds exactly the last step;
    // anything set or drawn since (a reloaded file, say) means a full rewrite.
    const bool canvasIsBefore = changedSinceRecord_.isEmpty() && !before.isNull();
    QImage canvas = s.picture();
    s.setPicture(QImage()); // drop our reference so the rebuild can reuse the buffer
    if (canvasIsBefore && canvas.size() == shown.size() && before.size() == shown.size())
        shown.toImage(canvas, &before);
    else
        shown.toImage(canvas);
    // A step is the whole picture with its size: keeping the canvas's size, as automatic sizing
    // off would, cuts off or pads the picture, and the next step or save keeps the damage.
    const bool autoSize = s.autoSize();
    s.setAutoSize(true);
    s.setPicture(canvas);
    s.setAutoSize(autoSize);
    changedSinceRecord_ = QRect();
    redrawFloating();
    picImage->update();
}

void frmImage::DoUnDo()
{
    if (isWriting()) return;
    const TiledPicture before = history_.current();
    const std::optional<TiledPicture> shown = history_.undo();
    if (shown) showHistoryPicture(*shown, before);
    applyButtonRule();
    if (shown) FitToImage();
}

void frmImage::DoReDo()
{
    if (isWriting()) return;
    const TiledPicture before = history_.current();
    const std::optional<TiledPicture> shown = history_.redo();
    if (shown) showHistoryPicture(*shown, before);
    applyButtonRule();
    // With nothing to redo the canvas already shows the last step; its size is reapplied.
    if (shown || !before.isNull()) FitToImage();
}

void frmImage::DeleteCollections()
{
    history_.deleteCollections();
}

void frmImage::ClearRedo()
{
    history_.clearRedo();
}

} // namespace morvane
