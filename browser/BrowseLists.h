#pragma once
// The browser's controls: the volume list, the folder list, the file list, and the frame and
// thumbnail of one grid slot.

#include <QComboBox>
#include <QImage>
#include <QListWidget>
#include <QWidget>

namespace morvane
{

// The mounted volumes, "/" first.
class DriveList : public QComboBox
{
    Q_OBJECT
public:
    explicit DriveList(QWidget* parent = nullptr);
    QString drive() const { return currentText(); }
    // Chooses the volume holding path (added when it is not listed); emits changed.
    void setDrive(const QString& path);
    // Shows the volume holding path without emitting changed; returns its root.
    QString showDrive(const QString& path);
signals:
    void changed(const QString& drive);
};

// The folder shown, the folders that hold it from the root down, and its subfolders, each
// standing in from the one holding it; a double click or Enter on any of them goes there.
class FolderList : public QListWidget
{
    Q_OBJECT
public:
    explicit FolderList(QWidget* parent = nullptr);
    QString path() const { return path_; }
    // Shows the folder and emits changed, as a user's choice does.
    void setPath(const QString& path);
    // Reads the subfolders again; false when the folder cannot be read.
    bool refresh();
    // The folder an entry stands for.
    static QString itemPath(const QListWidgetItem* item);
signals:
    void changed(const QString& path);

private:
    void enter(QListWidgetItem* item);
    QString path_;
};

// The picture files of one folder, by the browser's pattern.
class FileList : public QListWidget
{
    Q_OBJECT
public:
    explicit FileList(QWidget* parent = nullptr);
    QString path() const { return path_; }
    void setPath(const QString& path);
    // Reads the folder again, keeping the selected name when it is still there.
    void refresh();
    QStringList names() const { return names_; }
    int listCount() const { return int(names_.size()); }
    bool readable() const { return readable_; }
signals:
    void rightPressed(const QPoint& globalPos);
    // A key (arrows, pages, Home, End, typing a name) or a drag with the button held moved the
    // current file: a click on it.
    void selectionMoved();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    QString path_;
    QString listedPath_; // the folder the items were listed from
    QStringList names_;
    bool readable_ = true;
};

// A slot's selection frame: a square with a 4-pixel dark red border.
class ThumbFrame : public QWidget
{
    Q_OBJECT
public:
    explicit ThumbFrame(QWidget* parent);

protected:
    void paintEvent(QPaintEvent*) override;
};

// A slot's thumbnail, stretched to its size.
class ThumbImage : public QWidget
{
    Q_OBJECT
public:
    ThumbImage(int index, QWidget* parent);
    int index() const { return index_; }
    // The slot moves on when a file is added or deleted before it.
    void setIndex(int index) { index_ = index; }
    QImage picture() const { return picture_; }
    void setPicture(const QImage& picture);
signals:
    void clicked(int index);
    void doubleClicked(int index);

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    int index_;
    QImage picture_;
};

} // namespace morvane
