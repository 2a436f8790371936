#include "app/Form1.h"

#include "app/ColorPanel.h"
#include "app/ColorPanelHandlers.h"
#include "app/HintTexts.h"
#include "app/RecentFiles.h"
#include "app/RecoveryKeeper.h"
#include "app/Shortcuts.h"
#include "app/ToolState.h"
#include "app/Toolbars.h"
#include "base/Rounding.h"
#include "base/Twips.h"
#include "common/ClipboardQuery.h"
#include "common/MainModule.h"
#include "common/Variables.h"
#include "common/WaitUntilDone.h"
#include "image/frmImage.h"
#include "image/frmNewOptions.h"
#include "tools/CanvasEngine.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPointer>
#include <QProgressBar>
#include <QScopeGuard>
#include <QScreen>
#include <QStatusBar>
#include <QToolBar>
#include <utility>

namespace morvane
{

namespace
{
// Set by the constructor and cleared by the destructor; null outside that span, so users of
// instance() must allow for null.
Form1* mainWindow = nullptr;
}

Form1* Form1::instance()
{
    return mainWindow;
}

Form1::Form1(QWidget* parent) : QMainWindow(parent)
{
    mainWindow = this;
    MainWindowLink::install(this);
    setObjectName("Form1");
    // Files dragged from the file manager open as if chosen in the Open dialog.
    setAcceptDrops(true);
    vars().OptionsDone = true;
    keepSettingsInBaseFolder();
    ensurePicturesFolder();

    PB = new QProgressBar(this);
    PB->setObjectName("PB");
    PB->setRange(0, 100);
    pbHolder_ = new QToolBar(this);
    pbHolder_->setObjectName("PBHolder");
    pbHolder_->setMovable(false);
    pbHolder_->addWidget(PB);
    addToolBar(Qt::TopToolBarArea, pbHolder_);
    addToolBarBreak(Qt::TopToolBarArea);
    setProgressVisible(false);

    tbHorz = createCommandToolbar(this);
    addCommandShortcuts(tbHorz);
    addToolBar(Qt::TopToolBarArea, tbHorz);
    connect(tbHorz, &QToolBar::actionTriggered, this, &Form1::tbHorzButtonClick);
    tbVert = createToolPalette(this);
    addToolBar(Qt::LeftToolBarArea, tbVert);
    connect(tbVert, &QToolBar::actionTriggered, this, &Form1::tbVertButtonClick);

    mdi_ = new QMdiArea(this);
    mdi_->setObjectName("mdiArea");
    mdi_->setBackground(palette().brush(QPalette::Dark)); // the application-workspace colour
    setCentralWidget(mdi_);

    // The colour panel runs under the palette too, as a bottom band above the status bar:
    // bottom toolbar areas span the whole width.
    auto* band = new QToolBar(this);
    band->setObjectName("Picture1Band");
    band->setMovable(false);
    band->setFloatable(false);
    band->setContextMenuPolicy(Qt::PreventContextMenu);
    Picture1 = new ColorPanel(band);
    band->addWidget(Picture1);
    addToolBar(Qt::BottomToolBarArea, band);

    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName("StatusBar1");
    const char* initial[3] = {"Shows X,Y coordinates", "", "Size WxH"};
    for (int i = 0; i < 3; ++i) {
        panels_[i] = new QLabel(initial[i], StatusBar1);
        panels_[i]->setObjectName(QString("Panel%1").arg(i + 1));
        panels_[i]->setMinimumWidth(i == 0 ? 200 : 140);
        StatusBar1->addWidget(panels_[i], i == 0 ? 1 : 0);
    }
    // The view scale keeps to the right, apart from the panels the tools write to.
    scalePanel_ = new QLabel(StatusBar1);
    scalePanel_->setObjectName("PanelScale");
    scalePanel_->setMinimumWidth(70);
    scalePanel_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    StatusBar1->addPermanentWidget(scalePanel_);
    setStatusBar(StatusBar1);

    buildMenus();
    connect(mdi_, &QMdiArea::subWindowActivated, this, &Form1::onSubWindowActivated);

    ApplySkin(this);
    load();
    new ColorPanelHandlers(this);
    new HintTexts(this);
    recovery_ = new RecoveryKeeper(this);
    // Whether another program's clipboard holds a picture is known a moment after it changed.
    connect(&ClipboardWatch::instance(), &ClipboardWatch::bitmapChanged, this,
            &Form1::updateCommandButtons);
}

Form1::~Form1()
{
    // The document area reports activations while it is torn down.
    disconnect(mdi_, nullptr, this, nullptr);
    // Cleared before Qt deletes the child widgets, so the colour panel's event filter, which
    // compares instance() with its window, ignores events sent during that deletion.
    if (mainWindow == this) mainWindow = nullptr;
    if (MainWindowLink::current() == this) MainWindowLink::install(nullptr);
}

void Form1::start(const QString& commandLine)
{
    // Without a window manager a maximize request is ignored; the window still fills the screen.
    if (const QScreen* s = screen()) setGeometry(s->availableGeometry());
    showMaximized();
    // Pictures a run that did not end cleanly left behind come back before anything opens.
    recovery_->offerRestore();
    // Closed while the copies were read: no event loop ran yet to end the program on its own.
    if (!isVisible()) {
        QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit,
                                  Qt::QueuedConnection);
        return;
    }
    if (commandLine.isEmpty()) return;
    // The command line, verbatim, is the path of one picture.
    vars().OpenFromCommandLine = true;
    frmImage::shared()->comDiaFileName = commandLine;
    frmImage::shared()->FileOpen();
    // A path that did not open must not stand in for the Open dialog later.
    vars().OpenFromCommandLine = false;
    if (frmImage* image = activeImage()) {
        image->FitToImage();
        image->setHorzButtons();
    }
}

void Form1::load()
{
    resize(1024, 700);
    CenterForm(this);
    OpenHomePage();
    setWindowTitle("Morvane");

    // No image window exists yet: the shared one puts the toolbar into its no-image state.
    frmImage::shared()->setHorzButtons();
    // The shared window was needed only for the toolbar state.
    frmImage::closeShared();

    // Drawn directly, because the handler that redraws the preview on a text change is not
    // connected yet.
    Picture1->drawWidthPreview(int(roundHalfEven(leadingNumber(Picture1->txtDrawWidth->text()))));
    Variables& v = vars();
    v.OptionsDone = true;
    // Starting values that make "Go to" work before anything is painted: the first press sets
    // width 1, the next one 4.
    v.JumpOlder = "1";
    v.JumpNewer = "4";
    Picture1->cboRetouch->addItems({"Soften", "Clone", "Glitter", "Brightness", "Contrast"});
    Picture1->cboRetouch->setCurrentIndex(0);
}

void Form1::buildMenus()
{
    // Owned by the window rather than the menu bar, so onSubWindowActivated can clear the bar and
    // add this menu again later.
    mnuFile_ = new QMenu("&File", this);
    mnuFile_->setObjectName("mnuFile");
    mnuFile_->addAction("&New", this, &Form1::mnuFileNew)->setObjectName("mnuNew");
    mnuFile_->addAction("&Open", this, &Form1::mnuFileOpen)->setObjectName("mnuOpen");
    mnuFile_->addSeparator();
    QAction* exit = mnuFile_->addAction("E&xit", this, &Form1::mnuExit);
    exit->setObjectName("mnuExit");
    menuBar()->addMenu(mnuFile_);
    addRecentFilesMenu(mnuFile_);
    showMenuShortcuts({mnuFile_->menuAction()});
}

// Gives null when no window is current and also when the current one holds something else, such as
// the browser, so callers must check the result.
frmImage* Form1::activeImage() const
{
    QMdiSubWindow* sw = mdi_->currentSubWindow();
    return sw ? qobject_cast<frmImage*>(sw->widget()) : nullptr;
}

QList<frmImage*> Form1::imageWindows() const
{
    QList<frmImage*> out;
    for (QMdiSubWindow* sw : mdi_->subWindowList())
        if (auto* img = qobject_cast<frmImage*>(sw->widget())) out << img;
    return out;
}

// Closing the frame deletes it together with the image window inside, so a pointer kept to either
// one goes stale at that moment.
QMdiSubWindow* Form1::addImageWindow(frmImage* image)
{
    QMdiSubWindow* sw = mdi_->addSubWindow(image);
    sw->setAttribute(Qt::WA_DeleteOnClose);
    image->keepSmallestFrame(sw);
    // The recent files list is attached to the image window's own File menu, since that menu
    // replaces the main one while the window is active.
    for (QAction* entry : image->menuBarActions())
        if (entry->menu() && entry->menu()->objectName() == "mnuFile")
            addRecentFilesMenu(entry->menu());
    showMenuShortcuts(image->menuBarActions());
    sw->resize(twipsToPixels(frmImage::kOuterWidthTwips),
               twipsToPixels(frmImage::kOuterHeightTwips));
    // Queued so that onImageWindowGone runs after the frame's destruction has finished and the
    // area's current window can be asked for.
    connect(sw, &QObject::destroyed, this, &Form1::onImageWindowGone, Qt::QueuedConnection);
    listenTo(image->engine());
    return sw;
}

// The canvas reports the pointer and takes the colour panel's settings as they change.
void Form1::listenTo(CanvasEngine* engine)
{
    // settingsChanged reports only later changes, so a new canvas is given the present settings
    // first. Qt drops these connections when the engine or this window is destroyed.
    engine->setPaintSettings(Picture1->settings());
    connect(Picture1, &ColorPanel::settingsChanged, engine, &CanvasEngine::setPaintSettings);
    connect(engine, &CanvasEngine::statusText, this, &Form1::setPanelText);
    connect(engine, &CanvasEngine::pointerColor, this, [this](Rgb24 color) {
        // Stored before the call because ShowColor reads the colour from vars().
        vars().ColorUnderPointer = color;
        ShowColor();
    });
    connect(engine, &CanvasEngine::drawingColorPicked, this, [this](int button, Rgb24 color) {
        (button == 1 ? Picture1->mseFore : Picture1->mseBack)->setBackColor(color);
    });
    connect(engine, &CanvasEngine::drawWidthUsed, this, &rememberDrawWidth);
    connect(engine, &CanvasEngine::toolStateResetNeeded, this, &ResetToolState);
}

QString Form1::panelText(int panel) const
{
    // Panels are numbered 1 to 3; 0 or 4 yields an empty string here and is ignored by
    // setPanelText.
    return panel >= 1 && panel <= 3 ? panels_[panel - 1]->text() : QString();
}

void Form1::setPanelText(int panel, const QString& text)
{
    if (panel >= 1 && panel <= 3) panels_[panel - 1]->setText(text);
}

void Form1::showViewScale(const QString& text)
{
    scalePanel_->setText(text);
}

QString Form1::viewScaleText() const
{
    return scalePanel_->text();
}

void Form1::setProgressVisible(bool visible)
{
    pbHolder_->setVisible(visible);
    PB->setVisible(visible);
}

void Form1::setProgressValue(int percent)
{
    PB->setValue(percent);
}

FrameParts Form1::frameParts() const
{
    // The last value is the height of the toolbar band that holds the colour panel, not of the
    // panel itself.
    return {mdi_->size(), tbHorz->size(), tbVert->size(), StatusBar1->height(),
            Picture1->parentWidget()->height()};
}

// Unchecking a button from code does not trigger its action, so tbVertButtonClick is not run and
// the tool state is reset explicitly.
void Form1::dropActiveTool()
{
    ResetToolState();
    for (QAction* button : tbVert->actions())
        button->setChecked(false);
}

void Form1::enableHistoryButtons(bool canUndo, bool canRedo)
{
    const auto actions = tbHorz->actions();
    const int undoAt = vars().UndoButtonKey.toInt();
    const int redoAt = vars().RedoButtonKey.toInt();
    // The remembered keys are 1-based positions held as text, so "8" means actions.at(7). An empty
    // or non-numeric key converts to 0 and is skipped.
    if (undoAt >= 1 && undoAt <= actions.size()) actions.at(undoAt - 1)->setEnabled(canUndo);
    if (redoAt >= 1 && redoAt <= actions.size()) actions.at(redoAt - 1)->setEnabled(canRedo);
}

void Form1::showBrowseButtons()
{
    showOnlyAllTagged(tbHorz);
    vars().HorzButtonKey = buttonPosition(tbHorz, "pastenew");
    if (QAction* pasteNew = buttonAt(tbHorz, vars().HorzButtonKey.toInt()))
        pasteNew->setVisible(clipboardHasBitmap());
}

void Form1::updateCommandButtons()
{
    frmImage* active = activeImage();
    applyCommandVisibility(tbHorz, active != nullptr, active && active->selectionVisible(),
                           clipboardHasBitmap());
}

void Form1::onSubWindowActivated()
{
    QMdiSubWindow* sw = mdi_->currentSubWindow();
    QWidget* owner = sw ? sw->widget() : nullptr;
    if (owner != shownMenusOwner_ || menuBar()->actions().isEmpty()) {
        menuBar()->clear();
        QList<QAction*> childMenus;
        if (auto* image = qobject_cast<frmImage*>(owner))
            childMenus = image->menuBarActions();
        else if (owner && owner->objectName() == "frmBrowse")
            childMenus = owner->actions();
        if (childMenus.isEmpty())
            menuBar()->addMenu(mnuFile_);
        else
            menuBar()->addActions(childMenus);
        shownMenusOwner_ = owner;
    }
    if (auto* image = qobject_cast<frmImage*>(owner))
        image->activated();
    else if (!activeImage())
        scalePanel_->clear();
}

void Form1::onImageWindowGone()
{
    // While another window is current, its own activation takes care of the toolbar and menus.
    if (mdi_->currentSubWindow() == nullptr) {
        showOnlyAllTagged(tbHorz);
        onSubWindowActivated();
    }
}

// Ends any wait for the options dialog by setting OptionsDone, then closes the helper windows and
// lets events run before the image windows are asked.
void Form1::closeSecondaryWindows()
{
    vars().OptionsDone = true;
    auto closeNamed = [](const char* name) {
        const auto widgets = QApplication::topLevelWidgets();
        for (QWidget* w : widgets)
            if (w->objectName() == name) w->close();
    };
    // The browser sits inside the document area and is not a top-level widget, so closeNamed would
    // not find it.
    for (QMdiSubWindow* sw : mdi_->subWindowList())
        if (sw->widget() && sw->widget()->objectName() == "frmBrowse") sw->close();
    frmImage::closeShared();
    frmNewOptions::destroyInstance();
    closeNamed("frmText");
    closeNamed("frmPrint");
    closeNamed("frmBrightContrast");
    letEventsRun(this);
    letEventsRun(this);
}

void Form1::closeEvent(QCloseEvent* event)
{
    closing_ = true;
    const auto done = qScopeGuard([this] { closing_ = false; });
    closeSecondaryWindows();
    // Closing the active window makes the document area activate another, which closes next:
    // each activation costs a pass over every window and a new menu bar. Nothing is active while
    // they close, and they close from the front: a window closed from under others has the
    // whole stack above it redrawn, minutes with thousands of windows.
    mdi_->setActiveSubWindow(nullptr);
    // A save on the way out lets events run: a window the user closes meanwhile may be gone by
    // the time its turn comes.
    QList<QPointer<QMdiSubWindow>> windows;
    for (QMdiSubWindow* sw : mdi_->subWindowList(QMdiArea::StackingOrder))
        windows.prepend(sw);
    // Each image window asks about its own changes; a Cancel keeps the program running, with the
    // window that stays active.
    for (const QPointer<QMdiSubWindow>& sw : std::as_const(windows)) {
        if (!sw) continue;
        // A window that asks about its changes is shown as the one asked about; once it has
        // closed, the window the area activated in its place is let go again.
        auto* image = qobject_cast<frmImage*>(sw->widget());
        const bool asks = image && image->isDirty();
        if (asks) mdi_->setActiveSubWindow(sw);
        if (!sw->close()) {
            mdi_->setActiveSubWindow(sw);
            event->ignore();
            return;
        }
        if (asks) mdi_->setActiveSubWindow(nullptr);
    }
    event->accept();
}

void Form1::mnuExit()
{
    // Chosen again while a save on the way out lets events run: the Exit under way decides, and
    // its Cancel keeps the program.
    if (closing_) return;
    if (close()) QCoreApplication::quit();
}

} // namespace morvane
