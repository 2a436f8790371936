#pragma once
// What the image windows, the browser and the print preview need of the main window, and nothing
// more: the window itself, the document area and its windows, the sizes of the frame's parts, the
// command toolbar's state, the status bar and the progress bar, and the two File commands the
// image windows share with it. The main window installs itself; no window below it names the
// main window's class, so each builds and runs without one (the tests of lone windows do).

#include <QList>
#include <QSize>
#include <QString>

class QMdiArea;
class QMdiSubWindow;
class QWidget;

namespace morvane
{

class frmImage;

// The sizes of the frame's parts, in pixels, that an image window fits itself into.
struct FrameParts {
    QSize documentArea;
    QSize commandToolbar;
    QSize toolPalette;
    int statusBarHeight = 0;
    int colorPanelHeight = 0; // the bottom band that holds the colour panel
};

class MainWindowLink
{
public:
    virtual ~MainWindowLink() = default;

    // The main window in use; nullptr when there is none.
    static MainWindowLink* current();
    // Installs the main window (not owned); nullptr when it goes.
    static void install(MainWindowLink* link);
    // The main window in use as a widget, or nullptr: a dialog parented to it stays above it.
    static QWidget* currentWidget();

    // The main window itself: a window that belongs to its session parents to it, or goes when
    // it goes.
    virtual QWidget* mainWidget() = 0;
    // The area that holds the image windows and the browser.
    virtual QMdiArea* mdiArea() const = 0;
    // Puts an image window into the document area and returns its frame.
    virtual QMdiSubWindow* addImageWindow(frmImage* image) = 0;
    // The image window that has the focus inside the frame; nullptr when none.
    virtual frmImage* activeImage() const = 0;
    virtual QList<frmImage*> imageWindows() const = 0;
    virtual FrameParts frameParts() const = 0;

    // Command toolbar visibility for the current state of the frame.
    virtual void updateCommandButtons() = 0;
    // The toolbar's "undo" and "redo" buttons follow the active window's history.
    virtual void enableHistoryButtons(bool canUndo, bool canRedo) = 0;
    // The command toolbar while the browser is active: the buttons every state shows, and
    // "pastenew" only while the clipboard holds a picture.
    virtual void showBrowseButtons() = 0;

    // Select None: the tool state is reset and no tool stays chosen on the palette.
    virtual void dropActiveTool() = 0;
    // The Effects menu's "&Soften", "&Clone" and "G&litter": the tool state is reset, the retouch
    // tool chosen with that kind on the palette and in the retouch list, and its controls shown.
    virtual void chooseRetouch(const QString& kind) = 0;

    // The progress bar above the command toolbar, and its value in percent.
    virtual void setProgressVisible(bool visible) = 0;
    virtual void setProgressValue(int percent) = 0;

    // A status bar panel's text; panels 1 to 3.
    virtual void setPanelText(int panel, const QString& text) = 0;
    // The view scale of the active image window ("25 %"), in a status bar panel of its own;
    // empty with no image window.
    virtual void showViewScale(const QString&) {}

    // "&Open" and "E&xit", as the main window's own menu runs them.
    virtual void mnuFileOpen() = 0;
    virtual void mnuExit() = 0;
    // A picture was opened from, or saved to, this file: it heads the recent files.
    virtual void noteRecentFile(const QString& path) = 0;
};

} // namespace morvane
