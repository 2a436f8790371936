#include "document/PictureDocument.h"

#include "document/Magnify.h"

namespace morvane
{

void takeWithSize(DrawingSurface& surface, const QImage& picture)
{
    const bool autoSize = surface.autoSize();
    surface.setAutoSize(true);
    surface.setPicture(picture);
    surface.setAutoSize(autoSize);
}

PictureDocument::PictureDocument(QObject* parent) : QObject(parent)
{
    canvas_.setBackColor(rgb24(255, 255, 255));
    canvas_.setAutoRedraw(true);
    original_.setAutoRedraw(true);
    work_.setAutoRedraw(true);
    work_.setAutoSize(true);
    connect(&canvas_, &DrawingSurface::changed, this,
            [this](const QRect& area) { changedSinceRecord_ |= area; });
}

PictureDocument::~PictureDocument() = default;

void PictureDocument::setMagnified(bool magnified, double factor)
{
    magnified_ = magnified;
    magnifyFactor_ = magnified ? factor : 0;
    emit magnifiedChanged(magnified);
}

QImage PictureDocument::truePicture()
{
    canvas_.commit();
    if (!magnified_) return canvas_.picture();
    foldBackInto(original_, canvas_.picture(), magnifyFactor_);
    return original_.picture();
}

bool PictureDocument::record()
{
    const bool wasMagnified = magnified_;
    // A step holds the picture at its true size: the view is folded back as saving does, so no
    // later undo, redo or zoom can mistake a view for the picture. A view was drawn in view
    // pixels: every tile of the picture is compared then.
    const QImage step = truePicture();
    const QRect changed = wasMagnified ? QRect() : changedSinceRecord_;
    // Only the tiles drawn since the last step need comparing, when the size stayed.
    const TiledPicture current = history_.current();
    const QRect hint = !current.isNull() && current.size() == step.size() ? changed : QRect();
    history_.record(step, hint);
    changedSinceRecord_ = QRect();
    // A canvas resized while magnified to a size the factor does not divide shows a strip the
    // true picture cannot keep: the view is made again from the step, so nothing drawn there is
    // lost at the next fold-back.
    if (magnified_ && canvas_.size() != magnifiedSize(step.size(), magnifyFactor_)) {
        showMagnifiedStep(history_.current());
        return true;
    }
    return false;
}

bool PictureDocument::showMagnifiedStep(const TiledPicture& shown, ChunkFailure* failure)
{
    QImage picture;
    if (!shown.toImage(picture, nullptr, failure)) return false;
    original_.setBackColor(canvas_.backColor());
    original_.setAutoSize(true);
    original_.setPicture(picture);
    original_.commit();
    // A view too large to hold is shown at the largest factor that fits.
    for (double factor = magnifyFactor_;; factor -= 1) {
        const QSize view = magnifiedSize(original_.size(), factor);
        if (canvas_.tryResize(view.width(), view.height()) || factor <= 1) {
            setMagnified(true, qMax(1.0, factor));
            break;
        }
    }
    showMagnified(canvas_, original_.picture(), magnifyFactor_);
    changedSinceRecord_ = QRect();
    return true;
}

bool PictureDocument::showStep(const TiledPicture& shown, const TiledPicture& before,
                               ChunkFailure& failure)
{
    if (magnified_) return showMagnifiedStep(shown, &failure);
    // Only tiles that differ need writing when the canvas still holds exactly the last step;
    // anything set or drawn since (a reloaded file, say) means a full rewrite.
    const bool canvasIsBefore = changedSinceRecord_.isEmpty() && !before.isNull();
    QImage picture = canvas_.picture();
    const bool patch =
        canvasIsBefore && picture.size() == shown.size() && before.size() == shown.size();
    // A step is the whole picture with its size: keeping the canvas's size, as automatic sizing
    // off would, cuts off or pads the picture, and the next step or save keeps the damage.
    const bool autoSize = canvas_.autoSize();
    canvas_.setAutoSize(true);
    canvas_.setPicture(QImage()); // drop our reference so the rebuild can reuse the buffer
    const bool shownWhole = shown.toImage(picture, patch ? &before : nullptr, &failure);
    // A step that cannot be read back leaves `picture` as it was: the canvas takes it again.
    canvas_.setPicture(picture);
    canvas_.setAutoSize(autoSize);
    if (shownWhole) changedSinceRecord_ = QRect();
    return shownWhole;
}

PictureDocument::StepOutcome PictureDocument::step(bool forward)
{
    StepOutcome out;
    const TiledPicture before = history_.current();
    const TiledPicture shown = forward ? history_.redoPicture() : history_.undoPicture();
    out.hadCurrent = !before.isNull();
    out.hadStep = !shown.isNull();
    if (!out.hadStep) return out;
    out.shown = showStep(shown, before, out.failure);
    // Unmagnified, the canvas was set again either way; a magnified view only when it was made.
    out.canvasSet = out.shown || !magnified_;
    if (!out.shown) return out;
    if (forward)
        history_.redo();
    else
        history_.undo();
    return out;
}

PictureDocument::StepOutcome PictureDocument::undo()
{
    return step(false);
}

PictureDocument::StepOutcome PictureDocument::redo()
{
    return step(true);
}

PictureDocument::ApplyResult PictureDocument::apply(const PictureCompute& compute,
                                                    const std::function<void()>& started)
{
    ApplyResult result;
    if (refusesCommands()) return result;
    // Busy until the step is recorded, even when `started` lets events run.
    struct Busy {
        bool& flag;
        ~Busy() { flag = false; }
    } busy{busy_};
    busy_ = true;
    if (started) started();
    QImage made;
    result.error = compute(canvas_.image(), made);
    if (!result.error.raised() && made.isNull()) result.error = outOfMemory();
    if (result.error.raised()) {
        result.outcome = Outcome::Failed;
        return result;
    }
    takeWithSize(work_, made);
    work_.commit();
    takeWithSize(canvas_, work_.picture());
    canvas_.commit();
    result.viewRemade = record();
    dirty_ = true;
    result.outcome = Outcome::Done;
    return result;
}

} // namespace morvane
