#pragma once
// One picture being edited, without its window: the canvas every tool draws on, the true-size
// picture behind a magnified view, the work buffer, the history of whole-picture steps, whether
// the picture changed since it was saved, the selection's clip area and a floating paste, and
// whether its file is being written. The image window shows a document and forwards its named
// operations to it; everything here works, and is tested, with no window at all.

#include "document/DrawingSurface.h"
#include "document/SelectionPixels.h"
#include "effects/EffectPicture.h"
#include "effects/TileVault.h"
#include "effects/UndoHistory.h"

#include <QObject>
#include <QRect>
#include <QVariant>
#include <functional>

namespace morvane
{

// Makes a whole-picture command's new picture from the canvas's working image. A raised error
// leaves the picture, the history and Dirty as they were.
using PictureCompute = std::function<RaisedError(const QImage& canvas, QImage& result)>;

class PictureDocument : public QObject
{
    Q_OBJECT
public:
    explicit PictureDocument(QObject* parent = nullptr);
    ~PictureDocument() override;

    // What the window shows (picImage), the picture at its true size while magnified (picOrig),
    // and the buffer effects build their result in and painting inside a frame goes through
    // (picTemp).
    DrawingSurface& canvas() { return canvas_; }
    const DrawingSurface& canvas() const { return canvas_; }
    DrawingSurface& original() { return original_; }
    DrawingSurface& work() { return work_; }

    UndoHistory& history() { return history_; }
    const UndoHistory& history() const { return history_; }
    int undoCount() const { return int(history_.colUndo().size()); }
    int redoCount() const { return int(history_.colRedo().size()); }

    // The size of its file as File Info tells it ("Not Saved" for a new picture), and the unit.
    QString fileSize() const { return fileSize_.toString(); }
    QString fileSizeUnit() const { return fileSizeUnit_; }
    void setFileSize(const QVariant& size, const QString& unit)
    {
        fileSize_ = size;
        fileSizeUnit_ = unit;
    }

    // Changed since it was last saved or opened.
    bool isDirty() const { return dirty_; }
    void setDirty(bool dirty = true) { dirty_ = dirty; }

    // Canvas pixels drawn since the last step: the next step compares only those tiles.
    QRect changedSinceRecord() const { return changedSinceRecord_; }
    // The whole canvas counts as changed (a picture read back from a file, say).
    void markCanvasChanged() { changedSinceRecord_ = canvas_.rect(); }

    // The magnified view: the canvas shows the picture scaled while original() keeps it at its
    // true size. The factor is 0 while not magnified.
    bool isMagnified() const { return magnified_; }
    double magnifyFactor() const { return magnifyFactor_; }
    void setMagnified(bool magnified, double factor);
    // The canvas committed, at the picture's true size: a magnified view is folded back into
    // original() first, so everything painted while magnified is kept.
    QImage truePicture();

    // The selection's clip area, and the picture that floats over the canvas while a selection
    // or a paste is moved.
    ClipArea& clip() { return clip_; }
    FloatingPicture& floating() { return floating_; }

    // While the picture is written to its file, and while a command works on it, it takes no
    // other command: a file read back afterwards would lose a change made meanwhile.
    bool isWriting() const { return writing_; }
    void setWriting(bool writing) { writing_ = writing; }
    bool isBusy() const { return busy_; }
    void setBusy(bool busy) { busy_ = busy; }
    bool refusesCommands() const { return busy_ || writing_; }

    // Commits the canvas and records it as the next step, at the picture's true size. True when
    // a magnified view had to be made again from the step (a canvas resized to a size the factor
    // does not divide): its window fits itself to the canvas once more.
    bool record();

    // Undo and redo. A step that cannot be read back changes nothing but the canvas's working
    // image, which gets its committed picture back; `failure` says why.
    struct StepOutcome {
        bool hadStep = false;    // there was a step to show
        bool shown = false;      // ... and it is now the picture
        bool canvasSet = false;  // the canvas's working image was set again (redraw a paste)
        bool hadCurrent = false; // the history held a picture before the move
        ChunkFailure failure;
    };
    StepOutcome undo();
    StepOutcome redo();
    // While magnified, `shown` becomes original()'s picture and the view is made again from it.
    bool showMagnifiedStep(const TiledPicture& shown, ChunkFailure* failure = nullptr);

    // The one way a whole-picture command changes the picture: refused while busy or writing;
    // otherwise busy while `compute` makes the result from the canvas, which the work buffer and
    // then the canvas take with its size, committed; the step is recorded and Dirty set.
    // `started` runs once the command is taken, before the work.
    enum class Outcome { Refused, Failed, Done };
    struct ApplyResult {
        Outcome outcome = Outcome::Refused;
        RaisedError error;       // why it failed
        bool viewRemade = false; // as record() returns
        bool done() const { return outcome == Outcome::Done; }
    };
    ApplyResult apply(const PictureCompute& compute, const std::function<void()>& started = {});

signals:
    void magnifiedChanged(bool magnified);

private:
    StepOutcome step(bool forward);
    bool showStep(const TiledPicture& shown, const TiledPicture& before, ChunkFailure& failure);

    DrawingSurface canvas_;
    DrawingSurface original_;
    DrawingSurface work_;
    UndoHistory history_;
    QRect changedSinceRecord_;
    bool dirty_ = false;
    bool magnified_ = false;
    double magnifyFactor_ = 0;
    ClipArea clip_;
    FloatingPicture floating_;
    QVariant fileSize_;
    QString fileSizeUnit_;
    bool writing_ = false;
    bool busy_ = false;
};

// The surface takes the picture and its size, whatever its own automatic sizing.
void takeWithSize(DrawingSurface& surface, const QImage& picture);

} // namespace morvane
