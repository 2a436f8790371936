#pragma once
// The image window: one picture's canvas in a scrolled viewport, its hidden work buffers and
// overlay shapes, its menus, and the public operations the main window's commands call.

#include "base/Color.h"
#include "base/PixelMemory.h"
#include "document/PictureDocument.h"
#include "document/ViewScale.h"
#include "formats/ImageReading.h"
#include "image/OffsetScrollBar.h"

#include <QCursor>
#include <QHash>
#include <QPointer>
#include <QVariant>
#include <QWidget>
#include <memory>
#include <optional>

class QAction;
class QMdiSubWindow;
class QMenu;
class QTimer;

namespace morvane
{

class CanvasEngine;
class ImageToolEnvironment;
class OverlayShape;
class OverlayLine;
class PictureBox;

class frmImage : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(bool Dirty READ isDirty WRITE setDirtyFlag)
    Q_PROPERTY(int UniqueNum READ uniqueNum)
    Q_PROPERTY(bool Magnified READ isMagnified)
    Q_PROPERTY(QString caption READ caption)

    // First, so that the named parts below can stand for its state.
    std::unique_ptr<PictureDocument> document_;

public:
    // The window's outer size when it is made.
    static constexpr double kOuterWidthTwips = 5310;
    static constexpr double kOuterHeightTwips = 4695;

    explicit frmImage(QWidget* parent = nullptr);
    ~frmImage() override;

    // The hidden instance on which new pictures are made. Created on first use.
    static frmImage* shared();
    static bool sharedExists();
    static void closeShared();

    // Controls, by their names.
    QWidget* picHolder = nullptr;
    PictureBox* picImage = nullptr;
    PictureBox* picOrig = nullptr;
    PictureBox* picTemp = nullptr;
    PictureBox* picDelete = nullptr;
    OffsetScrollBar* vbarScroller = nullptr;
    OffsetScrollBar* hbarScroller = nullptr;
    QTimer* Timer1 = nullptr;
    OverlayShape* shRect = nullptr;
    OverlayShape* shCircle = nullptr;
    OverlayShape* shSquare = nullptr;
    OverlayShape* shFr = nullptr;
    OverlayShape* shRed = nullptr;
    OverlayShape* Shape1 = nullptr;
    OverlayLine* Line1 = nullptr;
    // The selection's clip area: the picture the selected pixels are taken from, and the frame.
    ClipArea& picClip;
    QMenu* mnuPopup = nullptr;
    QAction* mnuFloat = nullptr;

    // The picture this window shows, with its history and state.
    PictureDocument& document() { return *document_; }
    const PictureDocument& document() const { return *document_; }
    bool isDirty() const { return document_->isDirty(); }
    void setDirtyFlag(bool dirty) { document_->setDirty(dirty); }
    int uniqueNum() const { return history().uniqueNum(); }
    const UndoHistory& history() const { return document_->history(); }
    Q_INVOKABLE int undoCount() const { return document_->undoCount(); }
    Q_INVOKABLE int redoCount() const { return document_->redoCount(); }
    bool isMagnified() const { return document_->isMagnified(); }
    QString caption() const { return windowTitle(); }
    void setCaption(const QString& caption) { setWindowTitle(caption); }

    QMdiSubWindow* subWindow() const;
    // The frame never gets narrower than its title bar's buttons need, nor lower than a few
    // canvas pixels with the scroll bars.
    void keepSmallestFrame(QMdiSubWindow* frame);
    // The pointer picture of a key of the cursor list ("pencil", "hand", ...).
    QCursor pointerPicture(const QString& key) const { return cursors_.value(key); }
    bool selectionVisible() const;
    // The menu-bar entries the main window shows while this window is active.
    QList<QAction*> menuBarActions() const { return menuBarActions_; }

    // A decoded picture the canvas cannot hold becomes error 7, like any picture too large.
    static ReadResult fitForCanvas(ReadResult read);
    // Reads the picture at path into a new, shown image window captioned with the path; a
    // failure is reported as Open reports it. askFrames offers an animated GIF's frames first.
    // ahead is the picture already decoded in the background, if any.
    static frmImage* openPicture(const QString& path, bool askFrames,
                                 std::optional<ReadResult> ahead = {});
    // The Windows menu's arrangements ("Cascade", "Tile Vertically", ...) of the frame.
    static void arrangeFrameWindows(const QString& how) { arrangeWindows(how); }
    // Refuses, with a message, a size whose picture cannot be held.
    static bool canHoldPicture(long long width, long long height);
    // The message for a picture too large to hold.
    static void sayTooLarge(long long width, long long height);
    // The canvas size that fills the document area of a maximized window.
    QSize fillSize() const;

    QString windowFileSize() const { return document_->fileSize(); }
    QString windowFileSizeUnit() const { return document_->fileSizeUnit(); }

    // The file dialog's file name: start-up and the browser hand FileOpen and setGifOptions the
    // path to open through it.
    QString comDiaFileName;

    double magnifyFactor() const { return document_->magnifyFactor(); }
    // The magnified view: the canvas shows the picture scaled while picOrig keeps its true size.
    void setMagnifiedState(bool magnified, double factor);
    // The pointer engine of the canvas, with this window's pointer state.
    CanvasEngine* engine() const { return engine_; }
    // The view scale of the canvas: a view only, the picture stays in its own pixels. The picture
    // point under anchor (a point of picHolder, the pointer) stays where it is, as far as the
    // canvas can go; without one, the point in the middle of the view does, and a side the
    // canvas does not fill has it in the middle.
    ViewScale viewScale() const;
    void setViewScale(const ViewScale& scale, QPoint anchor);
    void setViewScale(const ViewScale& scale);
    // The canvas pointer picture, by its key in the cursor list.
    QString canvasPointer() const { return canvasPointer_; }
    void setCanvasPointer(const QString& key);

public slots:
    void setDirty() { document_->setDirty(); }
    void FitToImage();
    void setHorzButtons();
    void setScrollBars();
    // The canvas pointer picture of the active tool.
    void setPointer();
    // Called by the main window when this window becomes the active one.
    void activated();
    // "E&xit" of this window's menu: its close check, then the program ends past every other
    // changed window's question.
    void mnuExit();

    // Ctrl+= and Ctrl+- step through the view scales, Ctrl+0 fits the picture in the window,
    // Ctrl+1 shows it at 100 %, Ctrl+G switches the pixel grid of views above 400 %.
    void zoomIn();
    void zoomOut();
    void zoomFit();
    void zoomActual();
    void toggleGrid();

    // New picture, canvas size and picture resize through the options dialog.
    void FileNew();
    void changeImageSize();
    void mnuResizeImage();

    // The history of whole-picture steps.
    void UpdateUndo();
    void DoUnDo();
    void DoReDo();
    void DeleteCollections();
    void ClearRedo();

    // The rectangle selection. Select None also drops the active tool; Cancel Select only ends
    // the selection.
    void FileSelectAll();
    void FileSelectNone();
    void mnuPopCancelSelect();
    // The clipboard and the edit commands on the selection. Copy keeps the selection; Cut,
    // Delete and Crop end it. Crop is false when the selection held no pixels to crop to.
    void FileCopy();
    void FileCut();
    void mnuDelete();
    bool FileCrop();
    void FilePasteNewImage();
    void FilePasteNewSelection();
    void mnuClear();

    // Opening and saving files, File Info and Delete File.
    void FileOpen();
    // Open's steps once a file is chosen (the dialog, a drop, the recent files): the file must
    // exist, a window already showing it is brought forward, otherwise it opens.
    void OpenChosenFile(const QString& path);
    void setGifOptions();
    void FileSave();
    void FileSaveAs();
    void mnuSize();
    void mnuDeleteFile();

    // The Effects menu: flips, turns, grayscale, and the brightness and contrast dialog. Each
    // picture change is one history step and marks the window changed.
    void mnuHorz();
    void mnuVert();
    void mnu90();
    void mnu180();
    void mnu270();
    void mnuGray();
    void mnuBright();
    void mnuConstrast();
    // The retouch tool with the kind of the item.
    void mnuSoften();
    void mnuClone();
    void mnuGlitter();

public:
    // The selection frame (shRect) shown and marching, or hidden and still.
    void showSelectionFrame(const QRect& frame);
    void hideSelectionFrame();
    QRect selectionFrame() const;
    // The clip area := the canvas's committed picture and the frame's rectangle.
    void takeClipFromCanvas();
    // "&Float Selection" carries its check mark: a moved selection leaves its pixels in place.
    bool floatSelection() const;
    // The picture that follows the pointer while a selection or a paste is moved.
    FloatingPicture& floating() { return document_->floating(); }
    // The selection's pop-up menu at a screen point; returns when it has closed.
    void showSelectionMenu(const QPoint& globalPos);
    // Painting inside a shown frame: the tools draw into picTemp at the pointer less
    // bufferOrigin(), and finishSelect copies the result back onto the canvas.
    // False when the window went while setupSelect let events run.
    bool setupSelect();
    void finishSelect();
    QPoint bufferOrigin() const { return bufferOrigin_; }
    // Draws a floating paste or moved selection again over a picture that was just replaced (an
    // undo, a redo, a saved file read back), where it floated.
    void redrawFloating();
    // A new, shown and active image window holding the picture, captioned "Image " and the next
    // number, marked changed, with its first history step. False after the message when the
    // picture cannot be held.
    static bool pasteIntoNewWindow(const QImage& picture);
    // The one way a picture gets a window of its own: a new image window holding the picture
    // with its size, captioned, shown and active in the document area (shown alone without
    // one), with its first history step. changed marks it Dirty; fit fits the window to it.
    struct NewWindow {
        bool changed = false;
        bool fit = false;
    };
    static frmImage* showInNewWindow(const QImage& picture, const QString& caption, NewWindow how);
    // The clipboard's picture, or a null one. A picture that cannot be taken (too large,
    // damaged) is reported as opening a file reports it.
    static QImage takeClipboardPicture(bool* present = nullptr);

    // Fills picDest with picSrc turned clockwise by rotdeg (90, 180 or 270) and sizes it to the
    // result, moving the progress bar as rows are done. False when the memory for the result
    // cannot be had, or for another angle; picDest is then untouched.
    bool rotatePic(PictureBox* picSrc, PictureBox* picDest, qint16 rotdeg);
    // The result of the brightness and contrast dialog becomes the picture, with its size, as
    // one history step, and the window is marked changed.
    void takeEffectResult(const QImage& result);
    // True while an effect works on this window's picture: it then takes no other command.
    bool effectRunning() const { return document_->isBusy(); }
    // True while the picture is written to its file: the file is read back into the canvas
    // afterwards, so a change made meanwhile would be lost.
    bool isWriting() const { return document_->isWriting(); }
    // Says that a change a dialog's Ok asked for waits until the picture has been saved.
    void sayBeingSaved() const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    // The wheel scrolls the picture (with Shift across); Ctrl with the wheel zooms about the
    // pointer.
    void wheelEvent(QWheelEvent* event) override;
    // PgUp and PgDn scroll the picture by a view's height.
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    // The canvas moving or changing size takes the selection buffer shown over it along.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void createCanvas();
    void createOverlays();
    void createScrollBars();
    void createViewActions();
    // A new window's last steps: shown in its frame (alone without one) as the active one of the
    // document area, its first history step recorded, then as `how` asks.
    void present(QMdiSubWindow* frame, NewWindow how);
    // Where the layout puts the canvas: centred when it is smaller than the view both ways.
    QPoint layoutPlace() const;
    void zoomAbout(const ViewScale& scale, QPoint anchor, bool underPointer);
    // Places the canvas's top-left as near offset as each side allows; a side the canvas does not
    // fill has it in the middle unless the point under the pointer is kept.
    void placeCanvas(QPoint offset, bool underPointer);
    void showViewScale();
    void buildMenus();
    void buildSelectionMenus();
    // The shared selection and paste flags of a frame this window takes with it when it closes.
    void giveUpSelectionFlags();
    // The selection buffer over the frame's place on the canvas, at the canvas's view scale.
    void placeSelectionBuffer();
    void endSelectionCommand();
    void load();
    void layoutViewport();
    // The bars take the canvas's place after something other than them moved it.
    void barsFollowCanvas();
    void fileMenuShowing();
    void editMenuShowing();
    static void arrangeWindows(const QString& how);
    void toggleOutline();
    // Saving before a close; true when the picture was written.
    bool saveBeforeClose();
    bool setCanvasSize(long long width, long long height);
    // Save and Save As; true when the picture was written and read back.
    bool saveToFile();
    bool saveAsFile();
    QImage prepareSavePicture();
    bool writePicture(const QImage& source, const QString& path, int format);
    bool reloadSaved(const QString& path, bool restartHistory);
    void loadChosenFile(const QString& path, std::optional<ReadResult> ahead);

    // Freed picture buffers wait in the pool for reuse while any image window is open.
    PixelPool::Keeper poolKeeper_;
    // Undo and redo's window side: the floating paste drawn again, the buttons, the fit.
    void showStep(const PictureDocument::StepOutcome& step, bool fit);
    void applyButtonRule();
    // The message that the oldest steps of this window's history were given up for room.
    void sayStepsGivenUp();

    QHash<QString, QCursor> cursors_;
    QString canvasPointer_;
    // What the canvas tools see of this window; it outlives the engine.
    std::unique_ptr<ImageToolEnvironment> toolEnvironment_;
    CanvasEngine* engine_ = nullptr;
    QList<QAction*> menuBarActions_;
    QMenu* mnuFile_ = nullptr;
    QMenu* mnuEdit_ = nullptr;
    QMenu* mnuWindows_ = nullptr;
    QMenu* mnuSelection_ = nullptr;
    QPoint bufferOrigin_;
    QRect bufferFrame_; // the frame painting inside it started with

    QMenu* buildEffectsMenu();
    void flipCommand(bool leftRight);
    void rotateCommand(int degrees);
    // A whole-picture command through the document's apply. An effect runs with the window
    // taking no input (and, on a large picture, with the wait pointer); a failure is told by
    // sayFailure, or as the effects tell it. fit: the window fits itself to the new picture.
    enum class Run { Effect, Plain };
    bool applyToPicture(const PictureCompute& compute, Run run, bool fit,
                        const std::function<void(const RaisedError&)>& sayFailure = {});
};

} // namespace morvane
