/*
 * Provides the lists of a picture browser, for drives, folders and picture files, and the widgets
 * that draw a thumbnail and the frame around one. The widgets don't call one another: a choice
 * leaves as a signal carrying a path, a screen position or a thumbnail index. Setting a drive or
 * folder path updates the list first and then emits changed(), while showDrive() and the refresh()
 * methods update without emitting it. Folder rows carry their path and depth as item data, whereas
 * file rows are matched by position with the stored names, so the two must stay in the same order.
 */
#include "browser/BrowseLists.h"

#include "browser/ThumbGrid.h"

#include <QDir>
#include <QFileInfo>
#include <QMouseEvent>
#include <QPainter>
#include <QStorageInfo>
#include <QStyle>
#include <QStyledItemDelegate>

namespace morvane
{

DriveList::DriveList(QWidget* parent) : QComboBox(parent)
{
    setObjectName("Drive1");
    QStringList roots{"/"};
    // The root folder is already in the list, so the check for duplicates keeps it from appearing
    // again as a mounted volume.
    for (const QStorageInfo& volume : QStorageInfo::mountedVolumes())
        if (volume.isValid() && !roots.contains(volume.rootPath())) roots << volume.rootPath();
    addItems(roots);
    // Qt sends activated when the user picks an entry, not when code sets the index, so
    // showDrive() can move the selection without causing changed().
    connect(this, &QComboBox::activated, this, [this] { emit changed(drive()); });
}

void DriveList::setDrive(const QString& path)
{
    emit changed(showDrive(path));
}

// Selects the volume that holds the path and returns its root, without emitting changed(). When no
// volume is found the path itself serves as the entry, or "/" if it is empty. A root not yet
// listed, such as a volume mounted after the list was built, is appended.
QString DriveList::showDrive(const QString& path)
{
    QString root = QStorageInfo(path).rootPath();
    if (root.isEmpty()) root = path.isEmpty() ? QStringLiteral("/") : path;
    int i = findText(root);
    if (i < 0) {
        addItem(root);
        i = count() - 1;
    }
    setCurrentIndex(i);
    return root;
}

namespace
{

constexpr int kFolderPathRole = Qt::UserRole;
constexpr int kFolderDepthRole = Qt::UserRole + 1;
constexpr int kIndentPerLevel = 12;

// Each folder stands in from the one holding it, as a tree of the path does.
class FolderIndent : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override
    {
        // The option is const, so a copy is shifted. Moving the left edge alone keeps the right
        // edge in place and narrows the row.
        QStyleOptionViewItem indented = option;
        indented.rect.setLeft(option.rect.left() + indent(index));
        QStyledItemDelegate::paint(painter, indented, index);
    }
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // Adds the same indent that paint() takes away, so a deep folder's name still has its full
        // width.
        return QStyledItemDelegate::sizeHint(option, index) + QSize(indent(index), 0);
    }

private:
    static int indent(const QModelIndex& index)
    {
        // A folder three levels below the root gets 3 * 12 = 36 pixels.
        return index.data(kFolderDepthRole).toInt() * kIndentPerLevel;
    }
};

} // namespace

FolderList::FolderList(QWidget* parent) : QListWidget(parent)
{
    setObjectName("Dir1");
    // The view does not take ownership of a delegate; passing the list as parent is what frees it.
    setItemDelegate(new FolderIndent(this));
    connect(this, &QListWidget::itemActivated, this, &FolderList::enter);
}

// The path is made absolute and clean because refresh() climbs it folder by folder. The rows are
// rebuilt before changed() goes out, and it goes out even when the folder can't be read.
void FolderList::setPath(const QString& path)
{
    path_ = QDir::cleanPath(QDir(path).absolutePath());
    refresh();
    emit changed(path_);
}

QString FolderList::itemPath(const QListWidgetItem* item)
{
    return item ? item->data(kFolderPathRole).toString() : QString();
}

// Returns false if the folder is missing or unreadable; the chain of folders above it is listed
// all the same, so the user can still climb out.
bool FolderList::refresh()
{
    clear();
    // The folder shown with the folders that hold it, from the root down, then its subfolders.
    QStringList chain;
    // Climbs until a folder is its own parent, which is the root. "/home/pics" gives "/", "/home",
    // "/home/pics", at depths 0, 1 and 2.
    for (QString folder = path_;;) {
        chain.prepend(folder);
        const QString parent = QFileInfo(folder).absolutePath();
        if (parent == folder) break;
        folder = parent;
    }
    const QIcon open = style()->standardIcon(QStyle::SP_DirOpenIcon);
    const QIcon closed = style()->standardIcon(QStyle::SP_DirIcon);
    auto add = [this](const QString& text, const QString& path, int depth, const QIcon& icon) {
        // Passing the list as parent also appends the item, so the order of the add() calls is the
        // order of the rows.
        auto* item = new QListWidgetItem(icon, text, this);
        item->setData(kFolderPathRole, path);
        item->setData(kFolderDepthRole, depth);
        return item;
    };
    for (int depth = 0; depth < chain.size(); ++depth) {
        // The root has no file name, so its path is shown instead.
        const QString name = QFileInfo(chain[depth]).fileName();
        add(name.isEmpty() ? chain[depth] : name, chain[depth], depth, open);
    }
    setCurrentRow(int(chain.size()) - 1);
    const QFileInfo info(path_);
    if (!info.isDir() || !info.isReadable()) return false;
    const QDir dir(path_);
    for (const QString& sub :
         dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase))
        add(sub, dir.filePath(sub), int(chain.size()), closed);
    return true;
}

// itemPath() returns its own string before setPath() runs. That matters because refresh() clears
// the list and deletes this item.
void FolderList::enter(QListWidgetItem* item)
{
    if (item) setPath(itemPath(item));
}

FileList::FileList(QWidget* parent) : QListWidget(parent)
{
    setObjectName("File1");
    setSelectionMode(QAbstractItemView::SingleSelection);
    // Every row is one line of the same font: a folder of thousands is laid out without
    // measuring each name.
    setUniformItemSizes(true);
}

// The path is kept as given, and refresh() compares it as text: another spelling of the same
// folder counts as a new folder and loses the selection.
void FileList::setPath(const QString& path)
{
    path_ = path;
    refresh();
}

void FileList::refresh()
{
    // The selection stays with its file when the same folder is read again; a folder newly
    // shown starts with none, as its grid does.
    const bool again = listedPath_ == path_;
    const QString selected = again && currentItem() ? currentItem()->text() : QString();
    // The old names are used only if they still match the rows in number, since the update below
    // works by row index. Otherwise the list is filled from scratch.
    const QStringList old = again && count() == names_.size() ? names_ : QStringList();
    names_ = listPictureFiles(path_, &readable_);
    listedPath_ = path_;
    if (old.isEmpty()) {
        clear();
        addItems(names_);
    } else {
        // Only the run that changed is replaced: a file saved into or deleted from a folder of
        // thousands leaves the rest of the list as it is.
        const qsizetype shorter = qMin(old.size(), names_.size());
        // Counts the equal names at both ends. From a, b, c, d to a, c, d the head is 1 and the
        // tail 2, so row 1 is removed and nothing is inserted.
        qsizetype head = 0, tail = 0;
        while (head < shorter && old[head] == names_[head])
            ++head;
        // The limit keeps the tail from counting names the head already has; an overlap would
        // leave too few rows inserted.
        while (tail < shorter - head &&
               old[old.size() - 1 - tail] == names_[names_.size() - 1 - tail])
            ++tail;
        // Goes backwards so that the indexes still to be removed stay valid. takeItem() hands the
        // item over, so it must be deleted here.
        for (qsizetype i = old.size() - tail - 1; i >= head; --i)
            delete takeItem(int(i));
        for (qsizetype i = head; i < names_.size() - tail; ++i)
            insertItem(int(i), names_[i]);
    }
    // If the selected file is gone the index is -1, which leaves no current row.
    const qsizetype i = selected.isEmpty() ? -1 : names_.indexOf(selected);
    setCurrentRow(int(i));
}

// A right press skips the base handler, so it reports its screen position without moving the
// selection.
void FileList::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::RightButton) {
        emit rightPressed(event->globalPosition().toPoint());
        return;
    }
    QListWidget::mousePressEvent(event);
}

// Compares the current item before and after the base handler, so selectionMoved() reports a move
// made by the keys and not one made by refresh().
void FileList::keyPressEvent(QKeyEvent* event)
{
    const QListWidgetItem* before = currentItem();
    QListWidget::keyPressEvent(event);
    if (currentItem() && currentItem() != before) emit selectionMoved();
}

void FileList::mouseMoveEvent(QMouseEvent* event)
{
    const QListWidgetItem* before = currentItem();
    QListWidget::mouseMoveEvent(event);
    if (currentItem() && currentItem() != before) emit selectionMoved();
}

ThumbFrame::ThumbFrame(QWidget* parent) : QWidget(parent)
{
    setObjectName("tShape");
    // Lets clicks through to the widget beneath the frame.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    resize(kThumbFrameSide, kThumbFrameSide);
}

void ThumbFrame::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const int b = kThumbFrameBorder;
    const QColor darkRed(128, 0, 0);
    // Four strips along the edges leave the middle unpainted, so what lies beneath shows through.
    p.fillRect(0, 0, width(), b, darkRed);
    p.fillRect(0, height() - b, width(), b, darkRed);
    p.fillRect(0, 0, b, height(), darkRed);
    p.fillRect(width() - b, 0, b, height(), darkRed);
}

ThumbImage::ThumbImage(int index, QWidget* parent) : QWidget(parent), index_(index)
{
    setObjectName("tImage");
}

void ThumbImage::setPicture(const QImage& picture)
{
    picture_ = picture;
    update();
}

void ThumbImage::paintEvent(QPaintEvent*)
{
    if (picture_.isNull()) return;
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // Stretches the picture over the whole widget, so its proportions depend on the size the
    // widget was given.
    p.drawImage(rect(), picture_);
}

void ThumbImage::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) emit clicked(index_);
}

// Qt delivers a press before the double click, so clicked() has already gone out for the same
// thumbnail.
void ThumbImage::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) emit doubleClicked(index_);
}

} // namespace morvane
