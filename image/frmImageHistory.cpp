// The image window's history glue: committing the canvas, recording, undoing and redoing, and
// the toolbar's "undo" and "redo" buttons.

#include "common/PromptService.h"
#include "effects/TileVault.h"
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
    // Told once, after the command that made it so has finished: when memory and disk cannot
    // keep every step, the oldest go, whichever window's recording needed the room.
    if (!history_.hasStepsGivenUpHandler())
        history_.setStepsGivenUpHandler([this] {
            QMetaObject::invokeMethod(
                this, [this] { sayStepsGivenUp(); }, Qt::QueuedConnection);
        });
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

namespace
{

// A step that cannot be read back changes nothing; the user hears why.
void sayStepUnreadable(const ChunkFailure& failure, const QString& caption)
{
    const QString kept = QStringLiteral(" %1 and its history stay as they are.").arg(caption);
    const ClassicError error = stepReadBackError(failure);
    MsgBoxDetails(error.text(), error.detail + kept);
}

} // namespace

void frmImage::sayStepsGivenUp()
{
    const auto steps = [](int n) {
        return n == 1 ? QStringLiteral("1 step") : QStringLiteral("%1 steps").arg(n);
    };
    // When only steps to redo were left to give up, those went, not the oldest.
    const QString which = history_.givenUpRedoSteps() > 0
                              ? QStringLiteral("the steps it could redo were given up")
                              : QStringLiteral("its oldest steps were given up");
    QString left = steps(qMax(0, undoCount() - 1)) + " can still be undone";
    if (redoCount() > 0) left += " and " + steps(redoCount()) + " redone";
    MsgBox(QStringLiteral("There is not enough room in memory or on disk to keep the whole "
                          "history of %1, so %2. %3.")
               .arg(caption(), which, left),
           MsgButtons::Ok, MsgIcon::Warning);
}

// While magnified the step becomes the true-size picture in picOrig, at the step's size, and the
// view is rebuilt from it at the current factor.
bool frmImage::showMagnifiedStep(const TiledPicture& shown, ChunkFailure* failure)
{
    QImage picture;
    if (!shown.toImage(picture, nullptr, failure)) return false;
    DrawingSurface& canvas = picImage->surface();
    DrawingSurface& orig = picOrig->surface();
    orig.setBackColor(canvas.backColor());
    orig.setAutoSize(true);
    orig.setPicture(picture);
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
    return true;
}

bool frmImage::showHistoryPicture(const TiledPicture& shown, const TiledPicture& before,
                                  ChunkFailure& failure)
{
    if (magnified_) {
        if (!showMagnifiedStep(shown, &failure)) return false;
        redrawFloating(); // a paste still floating stays in view, as it does unmagnified
        picImage->update();
        return true;
    }
    DrawingSurface& s = picImage->surface();
    // Only tiles that differ need writing when the canvas still holds exactly the last step;
    // anything set or drawn since (a reloaded file, say) means a full rewrite.
    const bool canvasIsBefore = changedSinceRecord_.isEmpty() && !before.isNull();
    QImage canvas = s.picture();
    const bool patch =
        canvasIsBefore && canvas.size() == shown.size() && before.size() == shown.size();
    // A step is the whole picture with its size: keeping the canvas's size, as automatic sizing
    // off would, cuts off or pads the picture, and the next step or save keeps the damage.
    const bool autoSize = s.autoSize();
    s.setAutoSize(true);
    s.setPicture(QImage()); // drop our reference so the rebuild can reuse the buffer
    const bool shownWhole = shown.toImage(canvas, patch ? &before : nullptr, &failure);
    // A step that cannot be read back leaves `canvas` as it was: the canvas takes it again.
    s.setPicture(canvas);
    s.setAutoSize(autoSize);
    if (shownWhole) changedSinceRecord_ = QRect();
    redrawFloating();
    picImage->update();
    return shownWhole;
}

void frmImage::DoUnDo()
{
    if (isWriting()) return;
    const TiledPicture before = history_.current();
    const TiledPicture shown = history_.undoPicture();
    ChunkFailure failure;
    if (!shown.isNull() && !showHistoryPicture(shown, before, failure)) {
        applyButtonRule();
        sayStepUnreadable(failure, caption());
        return;
    }
    if (!shown.isNull()) history_.undo();
    applyButtonRule();
    if (!shown.isNull()) FitToImage();
}

void frmImage::DoReDo()
{
    if (isWriting()) return;
    const TiledPicture before = history_.current();
    const TiledPicture shown = history_.redoPicture();
    ChunkFailure failure;
    if (!shown.isNull() && !showHistoryPicture(shown, before, failure)) {
        applyButtonRule();
        sayStepUnreadable(failure, caption());
        return;
    }
    if (!shown.isNull()) history_.redo();
    applyButtonRule();
    // With nothing to redo the canvas already shows the last step; its size is reapplied.
    if (!shown.isNull() || !before.isNull()) FitToImage();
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
