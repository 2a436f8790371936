#pragma once
// The thumbnail browser: a volume, folder and file chooser beside a scrolling grid of thumbnails
// that opens, deletes and follows the saving of pictures. Thumbnails are decoded on worker
// threads; the window only places them.

#include "browser/ThumbGrid.h"

#include <QPointer>
#include <QStringList>
#include <QVector>
#include <QWidget>

class QAction;
class QMenu;
class QMdiArea;
class QMdiSubWindow;
class QProgressBar;
class QScrollBar;
class QWheelEvent;

namespace morvane
{

class DriveList;
class FileList;
class FolderList;
class ThumbFrame;
class ThumbImage;
class ThumbLoader;
struct Thumbnail;

class frmBrowse : public QWidget
{
    Q_OBJECT
public:
    explicit frmBrowse(QWidget* parent = nullptr);
    ~frmBrowse() override;

    // The "browse" button: brings the open browser forward, or opens one on the last folder.
    static frmBrowse* showBrowser();
    // The open browser, if any.
    static frmBrowse* instance();

    DriveList* Drive1 = nullptr;
    FolderList* Dir1 = nullptr;
    FileList* File1 = nullptr;
    QWidget* picOuter = nullptr;
    QWidget* picHolder = nullptr;
    QScrollBar* VScroll1 = nullptr;
    QProgressBar* pBar = nullptr;
    QMenu* mnuWindows = nullptr;
    QMenu* mnuPop = nullptr;

    ThumbFrame* tShape(int i) const { return i >= 0 && i < shapes_.size() ? shapes_[i] : nullptr; }
    ThumbImage* tImage(int i) const { return i >= 0 && i < images_.size() ? images_[i] : nullptr; }
    int slotCount() const { return int(images_.size()); }
    QStringList thumbPaths() const { return ThumbPaths; }
    int thumbCount() const { return ThumbCount; }
    int loadedCount() const { return loaded_; }
    GridShape grid() const { return grid_; }
    ScrollRange scrollRange() const { return scroll_; }
    // The slot whose frame shows; -1 when none.
    int selectedSlot() const;
    // Waits, letting events run, until no thumbnail is pending.
    bool waitForThumbnails(int msecs = 30000);

    // The Load steps: volume and folder restored, which loads the thumbnails.
    void load();

public slots:
    void setBrowseButtons();
    void addOne();
    void saveOne();
    void deleteOne();
    void mnuDelete();
    void relayoutThumbs();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildControls();
    void buildMenus();
    void driveChange(const QString& drive);
    void dirChange(const QString& folder);
    // Shows the folder's files and thumbnails; false when it cannot be read.
    bool showFolder(const QString& folder);
    void loadThumbnails();
    void loadControlArray(int count);
    void insertSlot(int at);
    void removeSlot(int at);
    // Moves the slots from first on to their cells; the ones before stay where they are.
    void placeSlotsFrom(int first);
    void unloadControlArray();
    void positionThumbShapes();
    void setScrollRange();
    void layoutControls();
    void thumbnailReady(int index, const QString& path, const Thumbnail& t);
    void showLoadProgress();
    void showBusy(bool busy);
    void wheelGrid(QWheelEvent* event);
    void placeThumbnail(int slot, const Thumbnail& t);
    void centreThumbnail(int slot);
    void showFrameOnly(int slot);
    void fileClicked();
    void thumbClicked(int slot);
    void openFile(QString path, bool fromThumbnail);
    void popUp(const QPoint& globalPos);
    static void keepInsideArea(QMdiSubWindow* sw, const QMdiArea* area);
    void setCountCaption(int loaded);
    void clearStatusPanel();

    QStringList ThumbPaths;
    int ThumbCount = 0;
    GridShape grid_;
    int PrevThumbRows = -1;
    int PrevThumbCols = -1;
    bool SplitterDragging = false;
    int listWidth_ = 200;
    int loaded_ = 0;
    double wheelRest_ = 0; // scroll values of wheel turns not moved yet
    bool loading_ = false; // a folder's thumbnails are still coming
    ScrollRange scroll_;
    QString shownFolder_;
    QString shownDrive_; // the volume of the last drive change that could be read
    QVector<ThumbFrame*> shapes_;
    QVector<ThumbImage*> images_;
    QVector<QSize> shownSizes_;
    ThumbLoader* loader_ = nullptr;
    QAction* mnuDeleteAction_ = nullptr;
};

} // namespace morvane
