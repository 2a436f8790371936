#include "browser/frmBrowse.h"

#include "browser/BrowseLists.h"
#include "browser/ThumbLoader.h"
#include "common/Globals.h"
#include "common/MainModule.h"
#include "common/PromptService.h"
#include "common/Variables.h"
#include "common/WaitUntilDone.h"
#include "formats/FileError.h"
#include "image/MainWindowLink.h"
#include "image/frmImage.h"

#include <QFileInfo>
#include <QMenu>
#include <QMouseEvent>
#include <QProgressBar>
#include <QScrollBar>
#include <QWheelEvent>

namespace morvane
{

namespace
{
constexpr int kSplitterWidth = 3;
constexpr int kFolderListHeight = 180;
} // namespace

frmBrowse::frmBrowse(QWidget* parent) : QWidget(parent)
{
    setObjectName("frmBrowse");
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle("Browse");
    SetFormColors(this);
    buildControls();
    buildMenus();
    loader_ = new ThumbLoader(this);
    connect(loader_, &ThumbLoader::ready, this, &frmBrowse::thumbnailReady);
    connect(loader_, &ThumbLoader::handedOver, this, &frmBrowse::showLoadProgress);
    resize(760, 520);
}

frmBrowse::~frmBrowse()
{
    // Pending thumbnails are dropped; running decodes finish before the slots go.
    delete loader_;
    loader_ = nullptr;
    unloadControlArray();
}

void frmBrowse::buildControls()
{
    Drive1 = new DriveList(this);
    Dir1 = new FolderList(this);
    File1 = new FileList(this);
    picOuter = new QWidget(this);
    picOuter->setObjectName("picOuter");
    picOuter->setAutoFillBackground(true);
    QPalette white = picOuter->palette();
    white.setColor(QPalette::Window, Qt::white);
    picOuter->setPalette(white);
    picOuter->setStyleSheet("#picOuter { border: 1px solid gray; background: white; }");
    picHolder = new QWidget(picOuter);
    picHolder->setObjectName("picHolder");
    picHolder->setAutoFillBackground(true);
    picHolder->setMouseTracking(true);
    picHolder->installEventFilter(this);
    picOuter->installEventFilter(this);
    VScroll1 = new QScrollBar(Qt::Vertical, this);
    VScroll1->setObjectName("VScroll1");
    VScroll1->installEventFilter(this);
    pBar = new QProgressBar(this);
    pBar->setObjectName("pBar");
    pBar->setRange(0, 100);
    pBar->hide();
    // The window surface between the lists and the grid is the splitter.
    setMouseTracking(true);
    showBusy(false);

    // Slot 0 exists from the start.
    loadControlArray(1);

    connect(Drive1, &DriveList::changed, this, &frmBrowse::driveChange);
    connect(Dir1, &FolderList::changed, this, &frmBrowse::dirChange);
    connect(File1, &QListWidget::itemClicked, this, &frmBrowse::fileClicked);
    connect(File1, &FileList::selectionMoved, this, &frmBrowse::fileClicked);
    connect(File1, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) {
        if (item) openFile(joinFolder(File1->path(), item->text()), false);
    });
    connect(File1, &FileList::rightPressed, this, &frmBrowse::popUp);
    auto scrolled = [this](int value) { picHolder->move(0, holderTopFor(value, scroll_)); };
    connect(VScroll1, &QScrollBar::valueChanged, this, scrolled);
}

void frmBrowse::buildMenus()
{
    mnuWindows = new QMenu("&Windows", this);
    mnuWindows->setObjectName("mnuWindows");
    const char* captions[] = {
        "Cascade", "Tile Vertically",       "Tile Horizonally", "Arrange Icons",
        "-",       "Close All Open Windows"};
    for (int i = 0; i < 6; ++i) {
        QAction* a = QString(captions[i]) == "-" ? mnuWindows->addSeparator()
                                                 : mnuWindows->addAction(captions[i]);
        a->setObjectName(QString("mnuWindowsOpt%1").arg(i));
        const QString how = captions[i];
        if (how != "-")
            connect(a, &QAction::triggered, this, [how] { frmImage::arrangeFrameWindows(how); });
    }
    // The main window's menu bar shows these while the browser is active.
    addAction(mnuWindows->menuAction());

    mnuPop = new QMenu(this);
    mnuPop->setObjectName("mnuPop");
    mnuDeleteAction_ = mnuPop->addAction("Delete Selected File");
    mnuDeleteAction_->setObjectName("mnuDelete");
    connect(mnuDeleteAction_, &QAction::triggered, this, &frmBrowse::mnuDelete);
}

void frmBrowse::load()
{
    // The drive's change handler shows the drive's root and overwrites the folder remembered.
    const QString drive = vars().BrowseDrive, folder = vars().BrowseFolder;
    Drive1->setDrive(drive.isEmpty() ? baseFolder() : drive);
    Dir1->setPath(folder.isEmpty() ? picturesFolder() : folder);
}

void frmBrowse::driveChange(const QString& drive)
{
    {
        const QSignalBlocker block(Dir1);
        Dir1->setPath(drive);
    }
    if (!showFolder(Dir1->path())) {
        // The volume cannot be read: the list and the volume remembered stay on the last one
        // that could, with its folder.
        if (!shownDrive_.isEmpty()) Drive1->showDrive(shownDrive_);
        return;
    }
    shownDrive_ = drive;
    vars().BrowseDrive = drive;
}

void frmBrowse::dirChange(const QString& folder)
{
    showFolder(folder);
}

bool frmBrowse::showFolder(const QString& folder)
{
    const QFileInfo info(folder);
    // The folder list has just been read for this folder: it is not read again.
    if (!info.isDir() || !info.isReadable()) {
        // The folder cannot be read: say why and keep the one shown.
        const int number = !info.exists() ? ErrorNumber::PathFileAccess
                           : info.isDir() ? ErrorNumber::PermissionDenied
                                          : ErrorNumber::PathFileAccess;
        MsgBox("In Dir1_Change: " + makeError(number).text());
        if (!shownFolder_.isEmpty() && shownFolder_ != folder) {
            const QSignalBlocker block(Dir1);
            Dir1->setPath(shownFolder_);
        }
        return false;
    }
    File1->setPath(folder);
    shownFolder_ = folder;
    vars().BrowseFolder = folder;
    for (int i = 0; i < images_.size(); ++i) {
        images_[i]->setPicture(QImage());
        images_[i]->hide();
        shapes_[i]->hide();
    }
    ThumbCount = File1->listCount();
    loadThumbnails();
    vars().BrowseDrive = Drive1->drive();
    return true;
}

void frmBrowse::loadThumbnails()
{
    show();
    const int count = File1->listCount();
    ThumbPaths.clear();
    for (const QString& name : File1->names())
        ThumbPaths << joinFolder(File1->path(), name);
    setCountCaption(0); // counts the new list, never the last folder's
    // Slots past those already made come with their thumbnails: making two thousand widgets at
    // once would hold the window still.
    shownSizes_.fill(
        QSize(kThumbFrameSide - 2 * kThumbFrameBorder, kThumbFrameSide - 2 * kThumbFrameBorder));
    {
        // Each folder opens at its top.
        const QSignalBlocker block(VScroll1);
        VScroll1->setValue(0);
    }
    positionThumbShapes();
    loaded_ = 0;
    pBar->setValue(0);
    loading_ = count > 0;
    pBar->setVisible(loading_);
    pBar->raise();
    showBusy(loading_);
    loader_->start(ThumbPaths);
}

void frmBrowse::thumbnailReady(int index, const QString& path, const Thumbnail& t)
{
    // Slots may have moved since the request (a file added or deleted): follow the path.
    QList<int> targets;
    if (index >= 0 && index < ThumbPaths.size() && ThumbPaths[index] == path)
        targets << index;
    else
        for (int i = 0; i < ThumbPaths.size(); ++i)
            if (ThumbPaths[i] == path) targets << i;
    for (int slot : targets)
        placeThumbnail(slot, t);
    if (index >= 0) ++loaded_; // a single reload or a file added counts nothing of its own
}

// The caption and the bar follow each batch of thumbnails placed, not each one.
void frmBrowse::showLoadProgress()
{
    if (!loading_) return;
    const int count = int(ThumbPaths.size());
    // Files added or deleted while the folder loads change the count: the load is over when
    // nothing is pending, not when the first count is reached.
    if (loader_->pending() > 0) {
        setCountCaption(qMin(loaded_, count));
        // QProgressBar repaints at once on a visible step; the window's next paint is soon enough.
        pBar->setUpdatesEnabled(false);
        pBar->setValue(count ? qMin(100, loaded_ * 100 / count) : 0);
        pBar->setUpdatesEnabled(true);
        return;
    }
    loading_ = false;
    setCountCaption(count);
    pBar->setValue(0);
    pBar->hide();
    showBusy(false);
}

// The busy pointer over the whole browser while thumbnails are pending; the window takes input
// all the same.
void frmBrowse::showBusy(bool busy)
{
    setCursor(busy ? Qt::BusyCursor : Qt::SplitHCursor);
    for (QWidget* w :
         {static_cast<QWidget*>(Drive1), static_cast<QWidget*>(Dir1), static_cast<QWidget*>(File1),
          picOuter, picHolder, static_cast<QWidget*>(VScroll1), static_cast<QWidget*>(pBar)})
        w->setCursor(busy ? Qt::BusyCursor : Qt::ArrowCursor);
}

void frmBrowse::placeThumbnail(int slot, const Thumbnail& t)
{
    if (slot < 0 || slot >= ThumbPaths.size()) return;
    loadControlArray(slot + 1);
    ThumbImage* image = images_[slot];
    if (!t.image.isNull()) shownSizes_[slot] = t.shown;
    image->setPicture(t.image);
    image->resize(shownSizes_[slot]);
    centreThumbnail(slot);
    image->show();
}

void frmBrowse::setCountCaption(int loaded)
{
    setWindowTitle(
        QString("Browse: %1 Of %2 Thumbnails Loaded").arg(loaded).arg(ThumbPaths.size()));
}

void frmBrowse::loadControlArray(int count)
{
    while (images_.size() < count)
        insertSlot(int(images_.size()));
}

void frmBrowse::insertSlot(int at)
{
    auto* frame = new ThumbFrame(picHolder);
    frame->hide();
    if (grid_.cols > 0) frame->move(cellPosition(at, grid_));
    auto* image = new ThumbImage(at, picHolder);
    image->hide();
    image->installEventFilter(this);
    connect(image, &ThumbImage::clicked, this, &frmBrowse::thumbClicked);
    connect(image, &ThumbImage::doubleClicked, this, [this](int slot) {
        if (slot < ThumbPaths.size()) openFile(ThumbPaths[slot], true);
    });
    shapes_.insert(at, frame);
    images_.insert(at, image);
    shownSizes_.insert(at, QSize(kThumbFrameSide - 2 * kThumbFrameBorder,
                                 kThumbFrameSide - 2 * kThumbFrameBorder));
}

void frmBrowse::removeSlot(int at)
{
    delete images_.takeAt(at);
    delete shapes_.takeAt(at);
    shownSizes_.removeAt(at);
}

void frmBrowse::unloadControlArray()
{
    // Slot 0 stays with the window; the rest go.
    while (images_.size() > 1) {
        delete images_.takeLast();
        delete shapes_.takeLast();
        shownSizes_.removeLast();
    }
}

void frmBrowse::centreThumbnail(int slot)
{
    const QRect frame = shapes_[slot]->geometry();
    images_[slot]->move(centredIn(frame, images_[slot]->size()));
}

void frmBrowse::positionThumbShapes()
{
    const int count = int(ThumbPaths.size());
    const std::optional<GridShape> g = thumbRowsRequired(count, picHolder->width());
    if (!g) return; // narrower than one cell: the grid stays as it was
    grid_ = *g;
    PrevThumbRows = grid_.rows;
    PrevThumbCols = grid_.cols;
    for (int k = 0; k < count && k < shapes_.size(); ++k) {
        shapes_[k]->move(cellPosition(k, grid_));
        centreThumbnail(k);
    }
    picHolder->setGeometry(0, 0, picOuter->width() - 2, grid_.cellSize * grid_.rows);
    setScrollRange();
}

void frmBrowse::setScrollRange()
{
    scroll_ = scrollRangeFor(picOuter->height() - 2, picHolder->height());
    const QSignalBlocker block(VScroll1);
    VScroll1->setRange(0, scroll_.maximum);
    VScroll1->setPageStep(scroll_.pageStep);
    VScroll1->setSingleStep(scroll_.singleStep);
    picHolder->move(0, holderTopFor(VScroll1->value(), scroll_));
}

void frmBrowse::placeSlotsFrom(int first)
{
    const int count = int(ThumbPaths.size());
    const std::optional<GridShape> g = thumbRowsRequired(count, picHolder->width());
    if (g && (g->cols != grid_.cols || g->cellSize != grid_.cellSize)) {
        relayoutThumbs();
        return;
    }
    // Too narrow for a single column, the slots keep to the columns they were last laid out in:
    // the grid is right again when the area is as wide as it was.
    if (g)
        grid_ = *g;
    else if (grid_.cols > 0)
        grid_.rows = count / grid_.cols + 1;
    PrevThumbRows = grid_.rows;
    PrevThumbCols = grid_.cols;
    const int made = int(images_.size());
    for (int k = qMax(0, first); k < made; ++k) {
        images_[k]->setIndex(k);
        if (k >= count) continue; // no file: hidden, placed when a folder needs it
        shapes_[k]->move(cellPosition(k, grid_));
        centreThumbnail(k);
    }
    const int height = grid_.cellSize * grid_.rows;
    if (picHolder->height() != height) {
        picHolder->resize(picHolder->width(), height);
        setScrollRange();
    }
}

void frmBrowse::relayoutThumbs()
{
    positionThumbShapes();
    for (int i = 0; i < ThumbPaths.size() && i < images_.size(); ++i) {
        centreThumbnail(i);
        images_[i]->show();
    }
}

void frmBrowse::layoutControls()
{
    const int w = width(), h = height();
    const int sbw = VScroll1->sizeHint().width();
    VScroll1->setGeometry(w - sbw, 0, sbw, h);
    const int driveH = Drive1->sizeHint().height();
    const int dirH = qMin(kFolderListHeight, qMax(0, (h - driveH) / 2));
    Drive1->setGeometry(0, 0, listWidth_, driveH);
    Dir1->setGeometry(0, driveH, listWidth_, dirH);
    File1->setGeometry(0, driveH + dirH, listWidth_, qMax(0, h - dirH - driveH));
    const int outerW = qMax(0, w - listWidth_ - sbw - kSplitterWidth);
    picOuter->setGeometry(listWidth_ + kSplitterWidth, 0, outerW, h);
    const int pbh = pBar->sizeHint().height();
    pBar->setGeometry(listWidth_ + kSplitterWidth, h - pbh, outerW, pbh);
    picHolder->resize(qMax(0, outerW - 2), picHolder->height());
}

void frmBrowse::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutControls();
    setScrollRange();
    const std::optional<GridShape> g =
        thumbRowsRequired(int(ThumbPaths.size()), picHolder->width());
    // Without a whole cell there is no column: the grid waits until the area is wide enough.
    if (!g || (g->rows == PrevThumbRows && g->cols == PrevThumbCols)) return;
    picHolder->hide();
    relayoutThumbs();
    picHolder->show();
}

void frmBrowse::clearStatusPanel()
{
    if (MainWindowLink* main = MainWindowLink::current()) main->setPanelText(3, QString());
}

void frmBrowse::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) SplitterDragging = true;
}

void frmBrowse::mouseMoveEvent(QMouseEvent* event)
{
    clearStatusPanel();
    if (!SplitterDragging) return;
    const int x = int(event->position().x());
    const int sbw = VScroll1->width();
    const int cell = kThumbFrameSide + 10;
    // Refused when less than one cell would be left for the grid.
    if (x <= 0 || x >= width() - cell - sbw - kSplitterWidth) return;
    listWidth_ = x;
    layoutControls();
}

void frmBrowse::mouseReleaseEvent(QMouseEvent*)
{
    if (!SplitterDragging) return;
    SplitterDragging = false;
    resizeEvent(nullptr);
}

bool frmBrowse::eventFilter(QObject* watched, QEvent* event)
{
    // A wheel over the grid, a thumbnail, the space below them or the grid's scroll bar scrolls
    // the grid by cells: the bar's own steps are a fifth of the whole grid.
    if (event->type() == QEvent::Wheel &&
        (watched == picOuter || watched == picHolder || watched == VScroll1 ||
         qobject_cast<ThumbImage*>(watched))) {
        wheelGrid(static_cast<QWheelEvent*>(event));
        return true;
    }
    if (watched == picHolder) {
        if (event->type() == QEvent::MouseMove) clearStatusPanel();
        if (event->type() == QEvent::MouseButtonDblClick) picHolder->update();
    }
    return QWidget::eventFilter(watched, event);
}

// One cell's height for each notch of a wheel, pixel for pixel from a touchpad.
void frmBrowse::wheelGrid(QWheelEvent* event)
{
    const int cell = kThumbFrameSide + 10;
    const double pixels = !event->pixelDelta().isNull() ? event->pixelDelta().y()
                                                        : event->angleDelta().y() * cell / 120.0;
    wheelRest_ += pixels / qMax(1, scroll_.unit);
    const int steps = int(wheelRest_);
    wheelRest_ -= steps;
    VScroll1->setValue(VScroll1->value() - steps);
    event->accept();
}

int frmBrowse::selectedSlot() const
{
    for (int i = 0; i < shapes_.size(); ++i)
        if (shapes_[i]->isVisibleTo(picHolder)) return i;
    return -1;
}

void frmBrowse::showFrameOnly(int slot)
{
    // A file whose thumbnail has not come yet still shows its frame.
    if (slot >= 0 && slot < ThumbPaths.size()) loadControlArray(slot + 1);
    for (int i = 0; i < shapes_.size(); ++i)
        shapes_[i]->setVisible(i == slot);
    if (slot >= 0 && slot < shapes_.size()) shapes_[slot]->lower();
}

void frmBrowse::fileClicked()
{
    showFrameOnly(File1->currentRow());
}

void frmBrowse::thumbClicked(int slot)
{
    showFrameOnly(slot);
    File1->setCurrentRow(slot);
}

bool frmBrowse::waitForThumbnails(int msecs)
{
    return loader_->waitForDone(msecs, [this] { return letEventsRun(this); });
}

} // namespace morvane
