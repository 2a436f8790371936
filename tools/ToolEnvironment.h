#pragma once
// What a canvas tool may ask of the window it works in, and nothing more: the picture it paints
// on and that picture's history, the work buffers of a selection and of the magnifier, the
// overlay outlines, the pointer picture, the selection's pop-up menu, scrolling at the view's
// edge, letting events run, reporting an error and asking for the text tool's text. The image
// window implements it; a test can give the tools a small one of its own.

#include "base/Color.h"

#include <QFont>
#include <QPoint>
#include <QRect>
#include <QString>

namespace morvane
{

class ClipArea;
class DrawingSurface;
class FloatingPicture;
class OverlayLine;
class OverlayShape;
struct ToolStateRecord;

// The text tool's question, as it ended.
struct TextAnswer {
    enum class End {
        Given,      // Ok: draw text in font
        Cancelled,  // Cancel, or the dialog went unanswered
        WindowGone, // the window went during the wait: touch nothing
    };
    End end = End::Cancelled;
    QString text;
    QFont font;
};

class ToolEnvironment
{
public:
    ToolEnvironment();
    virtual ~ToolEnvironment() = default;
    ToolEnvironment(const ToolEnvironment&) = delete;
    ToolEnvironment& operator=(const ToolEnvironment&) = delete;

    // Never reused while the program runs, unlike an address: a window made where a closed one
    // was is not taken for it.
    quint64 serial() const { return serial_; }

    // The shared record of the active tool and the stroke flags. Shared by every window, it
    // outlives this environment: a reference taken before events ran stays good after.
    virtual ToolStateRecord& toolState() = 0;

    // ---- the picture (picImage) and its history
    virtual DrawingSurface& canvas() = 0;
    virtual void setDirty() = 0;
    // Records the picture as one history step.
    virtual void UpdateUndo() = 0;
    // Says that the canvas must be painted again.
    virtual void repaintCanvas() = 0;
    // The file's size for the status bar, with its unit.
    virtual QString fileSizeText() const = 0;

    // ---- the magnifier: picOrig keeps the picture at its true size while the canvas is magnified
    virtual DrawingSurface& trueSizePicture() = 0;
    virtual bool isMagnified() const = 0;
    virtual double magnifyFactor() const = 0;
    virtual void setMagnifiedState(bool magnified, double factor) = 0;
    // The window takes the canvas's new size.
    virtual void FitToImage() = 0;
    // False for a size whose picture cannot be held; the message is the caller's.
    virtual bool canHoldPicture(long long width, long long height) = 0;
    virtual void sayTooLarge(long long width, long long height) = 0;

    // ---- the selection
    virtual bool selectionVisible() const = 0;
    virtual QRect selectionFrame() const = 0;
    virtual void showSelectionFrame(const QRect& frame) = 0;
    virtual void hideSelectionFrame() = 0;
    // The clip area (picClip): the picture the selected pixels are taken from, and the frame.
    virtual ClipArea& picClip() = 0;
    virtual void takeClipFromCanvas() = 0;
    // "&Float Selection" is checked: a moved selection leaves its pixels in place.
    virtual bool floatSelection() const = 0;
    virtual FloatingPicture& floating() = 0;
    // Delete on the selection: the frame's pixels become blank and the selection ends.
    virtual void mnuDelete() = 0;
    // The command buttons follow the selection.
    virtual void setHorzButtons() = 0;
    // The selection's pop-up menu at the press that asked for it; returns when it has closed.
    virtual void showSelectionMenu() = 0;
    // Painting inside a shown frame goes into the selection buffer (picTemp) at the pointer less
    // bufferOrigin(); finishSelect copies it back. False when the window went while setupSelect
    // let events run.
    virtual bool setupSelect() = 0;
    virtual void finishSelect() = 0;
    virtual DrawingSurface& selectionBuffer() = 0;
    virtual QPoint bufferOrigin() const = 0;

    // ---- the overlays over the canvas
    virtual OverlayShape& shRect() = 0;   // the selection frame
    virtual OverlayShape& shCircle() = 0; // the round brush marker
    virtual OverlayShape& shSquare() = 0; // the square brush marker
    virtual OverlayShape& shRed() = 0;    // the clone source
    virtual OverlayShape& Shape1() = 0;   // the figures' rubber band
    virtual OverlayLine& Line1() = 0;     // the line's rubber band

    // ---- the pointer and the view
    // The canvas pointer picture, by its key in the cursor list.
    virtual void setCanvasPointer(const QString& key) = 0;
    // Scrolls the view a step when the pointer, at a picture point, nears one of its edges;
    // rightEdge false keeps the view still for the whole move when it is the right edge.
    virtual void scrollAtEdges(QPoint at, bool rightEdge) = 0;
    // The hourglass on or off.
    virtual void showBusy(bool busy) = 0;

    // ---- events and the user
    // Lets pending events run once; false when the window went meanwhile, and then nothing of
    // it, this environment included, may be touched.
    enum class Events { All, NoUserInput };
    virtual bool letEventsRun(Events which = Events::All) = 0;
    virtual void reportError(const QString& message) = 0;
    // Asks for the text tool's text, previewed in color, waiting while events run.
    virtual TextAnswer askForText(Rgb24 color) = 0;

private:
    quint64 serial_;
};

// The hourglass for the life of a tool's handler, whichever way it ends.
class BusyWhile
{
public:
    explicit BusyWhile(ToolEnvironment& env) : env_(env) { env_.showBusy(true); }
    ~BusyWhile() { env_.showBusy(false); }
    BusyWhile(const BusyWhile&) = delete;
    BusyWhile& operator=(const BusyWhile&) = delete;

private:
    ToolEnvironment& env_;
};

} // namespace morvane
