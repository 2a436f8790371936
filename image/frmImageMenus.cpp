// The image window's menus: building them, enabling items as they drop down, and arranging the
// frame's windows.

#include "common/ClipboardQuery.h"
#include "common/Variables.h"
#include "image/MainWindowLink.h"
#include "image/PictureBox.h"
#include "image/frmImage.h"

#include <QAction>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPointer>

namespace morvane
{

namespace
{

// The menu owns the new action, so no caller deletes it. The object name is more than a label:
// fileMenuShowing and editMenuShowing find their items by it, and a name changed here but not
// there leaves the item's enabled state untouched, with no error.
QAction* addItem(QMenu* menu, const QString& text, const QString& name)
{
    QAction* a = menu->addAction(text);
    a->setObjectName(name);
    return a;
}

// Side by side (columns) or one above the other (rows), filling the document area.
void tile(QMdiArea* area, bool sideBySide)
{
    QList<QMdiSubWindow*> windows;
    // The list comes in creation order, so the oldest window gets the leftmost or topmost place.
    // Minimized and hidden windows take no share of the area.
    for (QMdiSubWindow* sw : area->subWindowList())
        if (!sw->isMinimized() && sw->isVisible()) windows << sw;
    if (windows.isEmpty()) return;
    const QRect r = area->viewport()->rect();
    const int n = int(windows.size());
    for (int i = 0; i < n; ++i) {
        QMdiSubWindow* sw = windows.at(i);
        if (sw->isMaximized()) sw->showNormal();
        if (sideBySide) {
            // Both edges are computed from the full width, multiplying before dividing, so
            // neighbours share an edge and the rounding remainder leaves no gap. A width of 100
            // with three windows gives edges 0, 33, 66 and 100, hence widths of 33, 33 and 34.
            const int x0 = r.width() * i / n, x1 = r.width() * (i + 1) / n;
            sw->setGeometry(x0, 0, x1 - x0, r.height());
        } else {
            const int y0 = r.height() * i / n, y1 = r.height() * (i + 1) / n;
            sw->setGeometry(0, y0, r.width(), y1 - y0);
        }
    }
}

// Each window keeps its size; the next one starts one title bar lower and further right, and
// the stack starts again at the top-left where a title bar would leave the area.
void cascade(QMdiArea* area)
{
    const QRect r = area->viewport()->rect();
    QPoint at(0, 0);
    for (QMdiSubWindow* sw : area->subWindowList()) {
        if (sw->isMinimized() || !sw->isVisible()) continue;
        // Restoring comes before the step is measured, because the step is read from the window's
        // layout and a maximized window is laid out differently.
        if (sw->isMaximized()) sw->showNormal();
        // The title bar and the frame above the window's own widget.
        const int step = qMax(1, sw->widget() ? sw->widget()->y() : 0);
        // In an area 400 wide and 300 high with a step of 30, the tenth window lands at (270,
        // 270), which still fits. The next would start at (300, 300), past the limit of 270 for y,
        // so it goes back to (0, 0).
        if (at.x() > r.width() - step || at.y() > r.height() - step) at = QPoint(0, 0);
        sw->move(at);
        at += QPoint(step, step);
    }
}

// Minimized windows in a row along the bottom of the document area.
void arrangeIcons(QMdiArea* area)
{
    const QRect r = area->viewport()->rect();
    int x = 0;
    for (QMdiSubWindow* sw : area->subWindowList()) {
        if (!sw->isMinimized()) continue;
        // Subtracting each window's own height puts its bottom edge on the bottom of the area,
        // even if heights differ.
        sw->move(x, r.height() - sw->height());
        x += sw->width();
    }
}

} // namespace

void frmImage::buildMenus()
{
    mnuFile_ = new QMenu("&File", this);
    mnuFile_->setObjectName("mnuFile");
    connect(addItem(mnuFile_, "&New", "mnuNew"), &QAction::triggered, this, [] {
        if (!vars().OptionsDone) return;
        frmImage::shared()->FileNew();
        if (MainWindowLink* main = MainWindowLink::current())
            if (frmImage* image = main->activeImage()) {
                image->FitToImage();
                image->setHorzButtons();
            }
    });
    connect(addItem(mnuFile_, "&Open", "mnuOpen"), &QAction::triggered, this, [] {
        if (MainWindowLink* main = MainWindowLink::current()) main->mnuFileOpen();
    });
    connect(addItem(mnuFile_, "&Save", "mnuSave"), &QAction::triggered, this, &frmImage::FileSave);
    connect(addItem(mnuFile_, "Save &As", "mnuSaveAs"), &QAction::triggered, this,
            &frmImage::FileSaveAs);
    connect(addItem(mnuFile_, "&Delete File", "mnuDeleteFile"), &QAction::triggered, this,
            &frmImage::mnuDeleteFile);
    connect(addItem(mnuFile_, "File &Info", "mnuSize"), &QAction::triggered, this,
            &frmImage::mnuSize);
    mnuFile_->addSeparator();
    connect(addItem(mnuFile_, "E&xit", "mnuExit"), &QAction::triggered, this, &frmImage::mnuExit);
    connect(mnuFile_, &QMenu::aboutToShow, this, &frmImage::fileMenuShowing);

    mnuEdit_ = new QMenu("&Edit", this);
    mnuEdit_->setObjectName("mnuEdit");
    connect(mnuEdit_, &QMenu::aboutToShow, this, &frmImage::editMenuShowing);
    // Another program's picture may be known only a moment after the menu opened.
    connect(&ClipboardWatch::instance(), &ClipboardWatch::bitmapChanged, mnuEdit_, [this] {
        if (mnuEdit_->isVisible()) editMenuShowing();
    });
    // Closed, the items take every key again: their commands check the rules as they run.
    connect(mnuEdit_, &QMenu::aboutToHide, this, [this] {
        for (const char* name : {"mnuCut", "mnuCopy", "mnuDelete", "mnuPaste"})
            if (QAction* a = mnuEdit_->findChild<QAction*>(name)) a->setEnabled(true);
    });
    // The shortcuts act on the state of the moment they are pressed, by the menu's own rules.
    const auto onSelection = [this](void (frmImage::*command)()) {
        return [this, command] {
            if (selectionVisible()) (this->*command)();
        };
    };
    // A picture another program has just put there may still be on its way: wait for it.
    const auto onPicture = [this](void (frmImage::*command)()) {
        return [this, command] {
            const QPointer<frmImage> alive(this);
            if (ClipboardWatch::instance().awaitBitmap() && alive) (this->*command)();
        };
    };
    QAction* cut = addItem(mnuEdit_, "Cu&t", "mnuCut");
    cut->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_X));
    connect(cut, &QAction::triggered, this, onSelection(&frmImage::FileCut));
    QAction* copy = addItem(mnuEdit_, "&Copy", "mnuCopy");
    copy->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_C));
    connect(copy, &QAction::triggered, this, onSelection(&frmImage::FileCopy));
    QMenu* paste = mnuEdit_->addMenu("&Paste");
    paste->setObjectName("mnuPasteMenu");
    paste->menuAction()->setObjectName("mnuPaste");
    connect(addItem(paste, "As &New Image", "mnuPasteNewImage"), &QAction::triggered, this,
            onPicture(&frmImage::FilePasteNewImage));
    QAction* asSelection = addItem(paste, "As New &Selection", "mnuPasteNewSelection");
    asSelection->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_V));
    connect(asSelection, &QAction::triggered, this, onPicture(&frmImage::FilePasteNewSelection));
    connect(addItem(mnuEdit_, "&Resize Image", "mnuResizeImage"), &QAction::triggered, this,
            &frmImage::mnuResizeImage);
    QAction* del = addItem(mnuEdit_, "&Delete", "mnuDelete");
    del->setShortcut(QKeySequence(Qt::Key_Delete));
    connect(del, &QAction::triggered, this, onSelection(&frmImage::mnuDelete));
    connect(addItem(mnuEdit_, "C&lear Clipboard", "mnuClear"), &QAction::triggered, this,
            &frmImage::mnuClear);

    auto* fit = new QAction("Fit to Im&age", this);
    fit->setObjectName("mnuFit");
    connect(fit, &QAction::triggered, this, &frmImage::FitToImage);

    mnuWindows_ = new QMenu("&Windows", this);
    mnuWindows_->setObjectName("mnuWindows");
    const QStringList arrangements = {"Cascade", "Tile Vertically", "Tile Horizonally",
                                      "Arrange Icons", "Close All Open Windows"};
    for (const QString& item : arrangements) {
        QAction* a = addItem(mnuWindows_, item, "mnu" + QString(item).remove(' '));
        connect(a, &QAction::triggered, this, [this, item] { arrangeWindows(item); });
    }

    buildSelectionMenus();
    menuBarActions_ = {mnuFile_->menuAction(), fit, buildEffectsMenu()->menuAction(),
                       mnuSelection_->menuAction(), mnuWindows_->menuAction()};
    if (!mnuEdit_->isEmpty()) menuBarActions_.insert(1, mnuEdit_->menuAction());
}

// Creates the Selection menu and the pop-up menu. The pop-up stays out of menuBarActions_ and is
// opened by showSelectionMenu at a given screen position; its Cut, Copy and Delete run the same
// slots as the Edit menu's.
void frmImage::buildSelectionMenus()
{
    mnuSelection_ = new QMenu("&Selection", this);
    mnuSelection_->setObjectName("mnuSelection");
    mnuFloat = addItem(mnuSelection_, "&Float Selection", "mnuFloat");
    // Each click toggles the check mark; the next selection move reads it.
    mnuFloat->setCheckable(true);
    // Starting checked makes floatSelection() return true until the user clears the mark.
    mnuFloat->setChecked(true);
    connect(addItem(mnuSelection_, "&Select All", "mnuAll"), &QAction::triggered, this,
            &frmImage::FileSelectAll);
    connect(addItem(mnuSelection_, "Select &None", "mnuNone"), &QAction::triggered, this,
            &frmImage::FileSelectNone);

    mnuPopup = new QMenu("PopupMenu", this);
    mnuPopup->setObjectName("mnuPopup");
    connect(addItem(mnuPopup, "Cu&t", "mnuPopCut"), &QAction::triggered, this, &frmImage::FileCut);
    connect(addItem(mnuPopup, "&Copy", "mnuPopCopy"), &QAction::triggered, this,
            &frmImage::FileCopy);
    connect(addItem(mnuPopup, "&Delete", "mnuPopDelete"), &QAction::triggered, this,
            &frmImage::mnuDelete);
    connect(addItem(mnuPopup, "Cancel &Select", "mnuPopCancelSelect"), &QAction::triggered, this,
            &frmImage::mnuPopCancelSelect);
}

// A caption beginning with "Image" marks a picture without a file, the same test saveToFile uses
// to ask for a name. After Save As the caption is the full path, so deleting becomes available.
void frmImage::fileMenuShowing()
{
    if (QAction* del = mnuFile_->findChild<QAction*>("mnuDeleteFile"))
        del->setEnabled(!caption().startsWith("Image"));
}

// Cut, Copy and Delete need a visible selection, while Paste depends only on the clipboard holding
// a bitmap, so the two are decided separately.
void frmImage::editMenuShowing()
{
    const bool selection = selectionVisible();
    for (const char* name : {"mnuCut", "mnuCopy", "mnuDelete"})
        if (QAction* a = mnuEdit_->findChild<QAction*>(name)) a->setEnabled(selection);
    if (QAction* paste = mnuEdit_->findChild<QAction*>("mnuPaste"))
        paste->setEnabled(clipboardHasBitmap());
}

void frmImage::arrangeWindows(const QString& how)
{
    MainWindowLink* main = MainWindowLink::current();
    if (!main) return;
    QMdiArea* area = main->mdiArea();
    if (how == "Close All Open Windows") {
        // Every window is asked; a Cancel keeps only the window it was given for.
        QList<QPointer<QMdiSubWindow>> windows;
        for (QMdiSubWindow* sw : area->subWindowList())
            windows << sw;
        for (const QPointer<QMdiSubWindow>& sw : windows)
            if (sw) sw->close();
        return;
    }
    if (how == "Arrange Icons") {
        arrangeIcons(area);
        return;
    }
    if (how == "Cascade")
        cascade(area);
    else
        tile(area, how == "Tile Vertically");
    for (frmImage* image : main->imageWindows()) {
        image->picImage->move(0, 0);
        image->barsFollowCanvas();
    }
}

} // namespace morvane
