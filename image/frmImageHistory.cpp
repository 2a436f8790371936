// The image window's history glue: committing the canvas, recording, undoing and redoing, and
// the toolbar's "undo" and "redo" buttons.

#include "common/PromptService.h"
#include "effects/TileVault.h"
#include "image/MainWindowLink.h"
#include "image/PictureBox.h"
#include "image/frmImage.h"

namespace morvane
{

void frmImage::applyButtonRule()
{
    if (MainWindowLink* main = MainWindowLink::current())
        main->enableHistoryButtons(history().canUndo(), history().canRedo());
}

void frmImage::UpdateUndo()
{
    if (document_->record()) {
        picImage->update();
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
    const QString which = history().givenUpRedoSteps() > 0
                              ? QStringLiteral("the steps it could redo were given up")
                              : QStringLiteral("its oldest steps were given up");
    QString left = steps(qMax(0, undoCount() - 1)) + " can still be undone";
    if (redoCount() > 0) left += " and " + steps(redoCount()) + " redone";
    MsgBox(QStringLiteral("There is not enough room in memory or on disk to keep the whole "
                          "history of %1, so %2. %3.")
               .arg(caption(), which, left),
           MsgButtons::Ok, MsgIcon::Warning);
}

// After the document moved (or tried to move) a step: a paste still floating is drawn again over
// whatever the canvas now holds, the buttons follow the history (also when nothing moved, which
// mends buttons left showing another window's), and a step that could not be read back is told.
void frmImage::showStep(const PictureDocument::StepOutcome& step, bool fit)
{
    if (step.canvasSet) redrawFloating(); // a paste still floating stays in view
    if (step.hadStep) picImage->update();
    applyButtonRule();
    if (step.hadStep && !step.shown) {
        sayStepUnreadable(step.failure, caption());
        return;
    }
    if (fit) FitToImage();
}

void frmImage::DoUnDo()
{
    if (isWriting()) return;
    const PictureDocument::StepOutcome step = document_->undo();
    showStep(step, step.hadStep);
}

void frmImage::DoReDo()
{
    if (isWriting()) return;
    const PictureDocument::StepOutcome step = document_->redo();
    // With nothing to redo the canvas already shows the last step; its size is reapplied.
    showStep(step, step.hadStep || step.hadCurrent);
}

void frmImage::DeleteCollections()
{
    document_->history().deleteCollections();
}

void frmImage::ClearRedo()
{
    document_->history().clearRedo();
}

} // namespace morvane
