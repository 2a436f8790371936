#pragma once
// The main window: a multiple-document frame with the command toolbar, the tool palette, the
// colour panel and the status bar. Commands act on the active image window.

#include "image/MainWindowLink.h"

#include <QMainWindow>
#include <QPointer>
#include <QUrl>

class QLabel;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QProgressBar;
class QStatusBar;
class QToolBar;

namespace morvane
{

class CanvasEngine;
class ColorPanel;
class RecoveryKeeper;
class frmImage;

class Form1 : public QMainWindow, public MainWindowLink
{
    Q_OBJECT
public:
    // Creation: the pictures folder and the skin, then the load steps.
    explicit Form1(QWidget* parent = nullptr);
    ~Form1() override;

    // Shows the window maximized and opens the picture named on the command line, if any.
    void start(const QString& commandLine = QString());

    // The one main window. Image windows and tools reach it only as the MainWindowLink it
    // installs.
    static Form1* instance();

    QWidget* mainWidget() override { return this; }
    QMdiArea* mdiArea() const override { return mdi_; }
    QProgressBar* PB = nullptr;
    QToolBar* tbHorz = nullptr;
    QToolBar* tbVert = nullptr;
    ColorPanel* Picture1 = nullptr;
    QStatusBar* StatusBar1 = nullptr;

    // The image window that has the focus inside the frame; nullptr when none.
    Q_INVOKABLE morvane::frmImage* activeImage() const override;
    QList<frmImage*> imageWindows() const override;
    // Puts an image window into the document area and returns its frame.
    QMdiSubWindow* addImageWindow(frmImage* image) override;
    FrameParts frameParts() const override;

    // Status bar panels, 1-based.
    Q_INVOKABLE QString panelText(int panel) const;
    Q_INVOKABLE void setPanelText(int panel, const QString& text) override;

    // The active image window's view scale, in the panel at the status bar's right.
    void showViewScale(const QString& text) override;
    QString viewScaleText() const;

    // Shows or hides the progress bar above the command toolbar.
    void setProgressVisible(bool visible) override;
    void setProgressValue(int percent) override;
    // The "undo" and "redo" buttons, found by their remembered 1-based positions.
    void enableHistoryButtons(bool canUndo, bool canRedo) override;
    void showBrowseButtons() override;
    void dropActiveTool() override;
    void chooseRetouch(const QString& kind) override;

    // The colour readout: ColorUnderPointer as red, green and blue numbers, or empty.
    void ShowColor();
    void ClearColor();

public slots:
    // Command toolbar visibility for the current state of the frame.
    void updateCommandButtons() override;
    // "E&xit": asks every changed window like closing does; a Cancel keeps the program.
    void mnuExit() override;
    // A command toolbar button was pressed.
    void tbHorzButtonClick(QAction* button);
    // A tool palette button was pressed.
    void tbVertButtonClick(QAction* button);
    // "Paste in New Image": the clipboard's picture in a new window.
    void pasteNewImage();
    void mnuFileNew();
    // "&Open" of the main window and of the image windows.
    void mnuFileOpen() override;
    void noteRecentFile(const QString& path) override;
    // Files dropped on the main window or an image window: each goes through Open's steps in
    // turn. A URL that is not a local file is refused with a message.
    void openDroppedUrls(const QList<QUrl>& urls);

protected:
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void load();
    void buildMenus();
    void onSubWindowActivated();
    void onImageWindowGone();
    void listenTo(CanvasEngine* engine);
    void closeSecondaryWindows();

    QMdiArea* mdi_ = nullptr;
    QToolBar* pbHolder_ = nullptr;
    QMenu* mnuFile_ = nullptr;
    QLabel* panels_[3] = {};
    QLabel* scalePanel_ = nullptr;
    QPointer<QWidget> shownMenusOwner_;
    RecoveryKeeper* recovery_ = nullptr;
    bool closing_ = false; // the image windows are being asked on the way out
};

} // namespace morvane
