#pragma once
// The undo and redo history of one image window: whole-picture snapshots, pixels and size, not
// commands. ColUndo holds the base picture first and the committed canvas picture last; ColRedo
// holds the undone snapshots, the most recently undone last. Neither list has a depth limit;
// snapshots share unchanged 64 x 64 tiles with the one before, so a step costs what it changed.
// Only when memory and the spill file together cannot keep every step do the oldest go (see
// record), and the window tells the user once.
//
// The class knows nothing of the window. What the image window does around each call:
//
// Recording a step (UpdateUndo), after every completed change to the picture:
//   1. commit the canvas: its persistent picture becomes its current working image;
//   2. history.record(committedImage, changedArea), where changedArea covers every pixel that
//      differs from history.current() (the union of what was painted since the last record,
//      undo or redo), or is empty when unknown (effects, resizes: every tile is compared);
//   3. apply the button rule: toolbar "undo" enabled = canUndo(), "redo" enabled = canRedo().
//   The operation that changed the picture sets Dirty itself; recording never touches Dirty,
//   and it keeps ColRedo (a later Redo stacks the undone snapshot on top of the new change).
//   Every new window records its first picture right after it is shown, as the base step.
//   Before its first record the window sets setStepsGivenUpHandler, so that it can tell the user
//   once, when the command has finished, that its oldest steps went for want of room.
//
// Undo (DoUnDo) and Redo (DoReDo):
//   1. TiledPicture before = history.current();      (only needed for the cheap patch below)
//   2. shown = history.undoPicture();  or  history.redoPicture();  when it cannot be read back
//      (see TiledPicture::toImage), say why and stop: the canvas, the lists and Dirty stay;
//      otherwise history.undo();  or  history.redo();
//   3. when `shown` holds a picture, make it the canvas's persistent picture and refresh; the
//      canvas takes shown->size() whether its automatic sizing is on or off (keeping the size
//      would cut off or pad the step, and the next step would keep that). shown->toImage(
//      canvasImage, &before) writes only the tiles that differ, valid when canvasImage holds
//      exactly the pixels of `before` (true after a record, undo or redo); otherwise use
//      shown->toImage(canvasImage);
//   4. apply the button rule, also when nothing moved (it mends buttons left showing the state
//      of another window);
//   5. when `shown` holds a picture, fit the window to the picture (FitToImage).
//   Undo and redo never touch Dirty or UniqueNum: undoing back to the base leaves Dirty set.
//
// Emptying (DeleteCollections): the close check calls deleteCollections() when ColUndo is not
// empty. Save As, and Save of a magnified picture, call deleteCollections(), apply the button
// rule (both disabled), reload the saved file into the canvas, FitToImage, and record() the
// re-read picture as the new base step. A plain Save of an unmagnified picture keeps the history.
//
// The toolbar buttons are shared by all windows; apply this window's button rule when it is
// activated too, so they never show another window's history.

#include "base/ClassicError.h"
#include "effects/TiledPicture.h"

#include <QImage>
#include <QList>
#include <QRect>
#include <QString>
#include <functional>
#include <optional>
#include <utility>

namespace morvane
{

class UndoHistory
{
public:
    struct Entry {
        TiledPicture picture;
        // Decimal UniqueNum of the recorded step ("1", "2", ...); empty for an entry that Undo or
        // Redo moved. Nothing looks entries up by key; access is by position.
        QString key;
        // When the step was recorded, among the steps of every history.
        quint64 order = 0;
    };

    UndoHistory();
    ~UndoHistory();
    UndoHistory(const UndoHistory&) = delete;
    UndoHistory& operator=(const UndoHistory&) = delete;

    // Raises UniqueNum and appends a snapshot of `committed` to ColUndo, keyed by UniqueNum.
    // Tiles unchanged since current() are shared with it (see TiledPicture::fromImage for
    // `changedArea`). Returns false, changing nothing, when memory for the snapshot runs out.
    // When the history memory is past its budgets and the spill file cannot take the rest (see
    // TileVault::unkeptBytes), the oldest steps of all histories are given up first: entries
    // after the base of ColUndo, the oldest recorded first, then the far end of ColRedo. The
    // base and the picture shown always stay.
    bool record(const QImage& committed, QRect changedArea = QRect());

    // Steps given up so far to keep memory within the budgets, and how many of them were steps
    // to redo.
    int givenUpSteps() const { return m_givenUp; }
    int givenUpRedoSteps() const { return m_givenUpRedo; }
    // Called once, the first time this history gives up steps (from whatever history's record
    // made it so).
    void setStepsGivenUpHandler(std::function<void()> handler) { m_onGivenUp = std::move(handler); }
    bool hasStepsGivenUpHandler() const { return bool(m_onGivenUp); }

    // Moves the last entry of ColUndo to the end of ColRedo and returns the picture to show, the
    // new last entry of ColUndo. With fewer than two entries nothing moves and nothing is
    // returned: the base picture cannot be undone.
    std::optional<TiledPicture> undo();

    // Moves the last entry of ColRedo to the end of ColUndo and returns it, the picture to show.
    // With ColRedo empty nothing moves and nothing is returned: the canvas already shows the
    // last entry of ColUndo.
    std::optional<TiledPicture> redo();

    // The picture undo() or redo() would show, without moving anything; null when there is none.
    // A window reads it back first, so that a step that cannot be read changes nothing.
    TiledPicture undoPicture() const;
    TiledPicture redoPicture() const;

    // Empties ColRedo only; UniqueNum stays.
    void clearRedo();
    // Empties ColUndo, then ColRedo, and sets UniqueNum to 0.
    void deleteCollections();

    // The button rule: "undo" while ColUndo holds more than the base picture, "redo" while
    // ColRedo holds anything.
    bool canUndo() const { return m_undo.size() > 1; }
    bool canRedo() const { return !m_redo.isEmpty(); }

    // The last entry of ColUndo, the picture the canvas shows as committed; null when empty.
    TiledPicture current() const;

    const QList<Entry>& colUndo() const { return m_undo; }
    const QList<Entry>& colRedo() const { return m_redo; }
    // Steps recorded since the window was created or the history last emptied; not the length
    // of ColUndo (undo does not lower it).
    qint32 uniqueNum() const { return m_uniqueNum; }

    // Memory held by both lists, each shared tile counted once.
    qint64 heldBytes() const;

    // Changes whenever current() may have changed (record, undo, redo, emptying), so a watcher
    // can tell a new picture from the one it saw without keeping that picture alive.
    quint64 revision() const { return m_revision; }

private:
    static void giveUpOldSteps();
    // Takes the oldest step that may go out of its list; the bytes of memory and of the spill
    // file that only it held.
    std::pair<qint64, qint64> dropOldest(bool fromRedo);

    QList<Entry> m_undo;
    QList<Entry> m_redo;
    int m_givenUp = 0;
    int m_givenUpRedo = 0;
    bool m_told = false;
    std::function<void()> m_onGivenUp;
    qint32 m_uniqueNum = 0;
    quint64 m_revision = 0;
};

// Why a step could not be read back (see TiledPicture::toImage), as the error the window
// reports: 7 when memory ran out, otherwise 75 with what happened to the history file.
ClassicError stepReadBackError(const ChunkFailure& failure);

} // namespace morvane
