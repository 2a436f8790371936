// The thumbnail browser through its real window: the "browse" button, thumbnails counted in as
// the workers finish, selection, opening, the pop-up Delete, and the grid following saves and
// deletions made in image windows.

#include "browser/BrowseLists.h"
#include "browser/ThumbGrid.h"
#include "browser/frmBrowse.h"
#include "image/BrowserLink.h"
#include "support/BrowserHelpers.h"

#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QProgressBar>
#include <QScrollBar>
#include <QStyleOptionViewItem>
#include <QTimer>
#include <unistd.h>
#include <utility>

using namespace morvane;
using namespace morvane::test;

namespace
{

// Four files of one colour, named so that a typed letter picks one out.
QString fruitFolder(AppFixture& app, const QString& name)
{
    QMap<QString, QImage> pics;
    for (const char* file : {"apple.bmp", "berry.bmp", "cherry.bmp", "date.bmp"})
        pics[file] = solid(10, 10, qRgb(0, 0, 200));
    return pictureFolder(app, name, pics);
}

// The question Delete in the pop-up menu asks, answered No.
QString askedToDelete(AppFixture& app, frmBrowse* b)
{
    app.prompts.answers.enqueue(MsgAnswer::No);
    b->mnuPop->findChild<QAction*>("mnuDelete")->trigger();
    return app.prompts.texts().last();
}

} // namespace

class TestBrowser : public QObject
{
    Q_OBJECT
private slots:
    void opensOnFolderAndCounts();
    void emptyFolder();
    void captionCountsTheNewFolder_data();
    void captionCountsTheNewFolder();
    void selectionFrames();
    void keyboardSelectionMovesTheFrame();
    void dragInTheListMovesTheFrame();
    void newFolderOpensWithNothingSelected();
    void openingFromListAndThumbnail_data();
    void openingFromListAndThumbnail();
    void alreadyOpen_data();
    void alreadyOpen();
    void popUpDelete();
    void deleteFailureKeepsGrid();
    void followsSavesAndDeletes();
    void unreadableFolderKeepsLastOne();
    void unreadableVolumeKeepsLastOne();
    void reopenShowsLastFolder();
    void folderListShowsThePath();
};

void TestBrowser::opensOnFolderAndCounts()
{
    AppFixture app;
    const QString folder = pictureFolder(app, "pics",
                                         {{"b.bmp", solid(64, 64, qRgb(0, 0, 255))},
                                          {"a.jpg", cubePicture(400, 300)},
                                          {"C.GIF", solid(30, 40, qRgb(255, 0, 0))},
                                          {"d.png", solid(8, 8, qRgb(0, 0, 0))}});
    // Starts like a JPEG but cannot be decoded. It still has to count as loaded, otherwise the
    // caption would stop at 3 of 4 and the progress bar would stay up.
    writeFile(folder + "/broken.jpg", "\xFF\xD8 not really");
    frmBrowse* b = openBrowser(app);
    QVERIFY(b);
    QCOMPARE(b->windowTitle(), QString("Browse: 4 Of 4 Thumbnails Loaded"));
    // The order ignores letter case: plain byte order would put "C.GIF" first. "d.png" is left out
    // by its suffix, which is why four files are counted although five were written.
    QCOMPARE(names(b->thumbPaths()), QStringList({"a.jpg", "b.bmp", "broken.jpg", "C.GIF"}));
    QCOMPARE(b->thumbPaths().first(), folder + "/a.jpg");
    QVERIFY(!b->pBar->isVisible());
    // The shorter side is not the plain ratio, which would give 75 for 400x300. The expected
    // values fit a 108 pixel frame less 8 pixels of border: 108 * 3 / 4 - 8 = 73. The 60x30
    // picture in followsSavesAndDeletes follows the same sum: 108 / 2 - 8 = 46.
    QCOMPARE(b->tImage(0)->size(), QSize(100, 73));
    QCOMPARE(b->tImage(1)->size(), QSize(100, 100));
    QVERIFY(b->tImage(2)->picture().isNull()); // damaged: an empty thumbnail, no message
    QCOMPARE(b->tImage(3)->size(), QSize(73, 100));
    QVERIFY(app.prompts.messages.isEmpty());
    // The middle of the 73x100 thumbnail. Column 36 does not exist in the 30x40 source, so
    // picture() must hold the enlarged image and not the original.
    QCOMPARE(b->tImage(3)->picture().pixel(36, 50), qRgb(255, 0, 0));
    // Only the "all" buttons while the browser is active; no picture on the clipboard.
    for (QAction* a : app.main->tbHorz->actions())
        QCOMPARE(a->isVisible(), buttonTag(a) == "all" && buttonKey(a) != "pastenew");
    // The main window shows the browser's Windows menu.
    QStringList menus;
    for (QAction* a : app.main->menuBar()->actions())
        menus << a->text();
    QCOMPARE(menus, QStringList{"&Windows"});
    // A second press brings the same browser forward.
    app.command("browse")->trigger();
    QCOMPARE(frmBrowse::instance(), b);
    int browsers = 0;
    // Comparing the instance pointer would not reveal a second window left in the MDI area, so the
    // windows are counted by object name as well.
    for (QMdiSubWindow* sw : app.main->mdiArea()->subWindowList())
        browsers += sw->widget()->objectName() == "frmBrowse";
    QCOMPARE(browsers, 1);
}

// With no pictures the grid still keeps one row of 118 pixels, and slot 0 still exists but is
// hidden. The checks call tImage(0) without a null test, so they rely on that slot.
void TestBrowser::emptyFolder()
{
    AppFixture app;
    pictureFolder(app, "none", {});
    frmBrowse* b = openBrowser(app);
    QCOMPARE(b->windowTitle(), QString("Browse: 0 Of 0 Thumbnails Loaded"));
    QCOMPARE(b->grid().rows, 1);
    QCOMPARE(b->picHolder->height(), 118);
    QVERIFY(!b->tImage(0)->isVisible());
}

void TestBrowser::captionCountsTheNewFolder_data()
{
    QTest::addColumn<int>("files"); // in the folder moved to, from one of six
    QTest::newRow("to an empty folder") << 0;
    QTest::newRow("to a folder of three") << 3;
}

// From the first caption on, a folder's load counts its own files, not the last folder's.
void TestBrowser::captionCountsTheNewFolder()
{
    QFETCH(int, files);
    AppFixture app;
    QMap<QString, QImage> six, next;
    for (int i = 0; i < 6; ++i)
        six[QString("s%1.bmp").arg(i)] = solid(10, 10, qRgb(0, 0, 40 * i));
    for (int i = 0; i < files; ++i)
        next[QString("n%1.bmp").arg(i)] = solid(10, 10, qRgb(40 * i, 0, 0));
    const QString target = pictureFolder(app, "next", next);
    pictureFolder(app, "six", six);
    frmBrowse* b = openBrowser(app);
    QCOMPARE(b->windowTitle(), QString("Browse: 6 Of 6 Thumbnails Loaded"));
    QStringList captions;
    connect(b, &QWidget::windowTitleChanged, b, [&](const QString& t) { captions << t; });
    b->Dir1->setPath(target);
    QVERIFY(b->waitForThumbnails());
    QTest::qWait(20);
    const QString total = QString(" Of %1 Thumbnails Loaded").arg(files);
    QVERIFY(!captions.isEmpty());
    for (const QString& c : captions)
        QVERIFY2(c.startsWith("Browse: ") && c.endsWith(total), qPrintable(c));
    QCOMPARE(b->windowTitle(), QString("Browse: %1 Of %1 Thumbnails Loaded").arg(files));
}

// Thumbnail, file list and frame show one shared selection: a click on either side must move the
// other. Before the first click the selected slot is -1.
void TestBrowser::selectionFrames()
{
    AppFixture app;
    QMap<QString, QImage> pics;
    for (int i = 0; i < 4; ++i)
        pics[QString("p%1.bmp").arg(i)] = solid(20, 20, qRgb(0, 60 * i, 0));
    pictureFolder(app, "sel", pics);
    frmBrowse* b = openBrowser(app);
    QCOMPARE(b->selectedSlot(), -1);
    QTest::mouseClick(b->tImage(2), Qt::LeftButton);
    QCOMPARE(b->selectedSlot(), 2);
    QCOMPARE(b->File1->currentRow(), 2);
    QVERIFY(b->tShape(2)->isVisible());
    // Cells are 118 pixels apart and the frame takes 108 of them, so slot 2 starts at x = 236.
    // This holds while the window is wide enough for at least three columns.
    QCOMPARE(b->tShape(2)->geometry(), QRect(2 * 118, 0, 108, 108));
    const QImage frame = b->tShape(2)->grab().toImage();
    // Columns 1 and 106 lie one pixel inside the left and right edges of the 108 pixel frame, so
    // both upright sides must be drawn in dark red.
    QCOMPARE(frame.pixelColor(1, 50), QColor(128, 0, 0));
    QCOMPARE(frame.pixelColor(106, 50), QColor(128, 0, 0));
    // A click on a name moves the frame.
    QListWidget* list = b->File1;
    const QRect row = list->visualItemRect(list->item(0));
    // A Qt item view receives its mouse events through the viewport, and visualItemRect gives
    // viewport coordinates, so the click must be sent there and not to the list itself.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, row.center());
    QCOMPARE(b->selectedSlot(), 0);
    QVERIFY(!b->tShape(2)->isVisible());
}

// Keys that move the current file in the list move the frame with it, so Delete names the file
// framed.
void TestBrowser::keyboardSelectionMovesTheFrame()
{
    AppFixture app;
    const QString folder = fruitFolder(app, "keys");
    frmBrowse* b = openBrowser(app);
    QTest::mouseClick(b->tImage(0), Qt::LeftButton);
    b->File1->setFocus();
    const QList<std::pair<int, int>> steps = {
        {Qt::Key_Down, 1}, {Qt::Key_End, 3}, {Qt::Key_Up, 2}, {Qt::Key_Home, 0}, {Qt::Key_C, 2}};
    for (const auto& [key, slot] : steps) {
        QTest::keyClick(b->File1, Qt::Key(key));
        QCOMPARE(b->File1->currentRow(), slot);
        QCOMPARE(b->selectedSlot(), slot);
    }
    QCOMPARE(askedToDelete(app, b),
             "Okay to delete from hard drive, the file: " + folder + "/cherry.bmp");
}

// A press on one name dragged down to another selects that one in the list: the frame goes with
// it, and Delete names it.
void TestBrowser::dragInTheListMovesTheFrame()
{
    AppFixture app;
    const QString folder = fruitFolder(app, "drag");
    frmBrowse* b = openBrowser(app);
    QWidget* rows = b->File1->viewport();
    const QPoint from = b->File1->visualItemRect(b->File1->item(0)).center();
    const QPoint to = b->File1->visualItemRect(b->File1->item(2)).center();
    QTest::mousePress(rows, Qt::LeftButton, {}, from);
    QCOMPARE(b->File1->currentRow(), 0);
    QMouseEvent move(QEvent::MouseMove, to, rows->mapToGlobal(to), Qt::NoButton, Qt::LeftButton,
                     {});
    QApplication::sendEvent(rows, &move);
    QTest::mouseRelease(rows, Qt::LeftButton, {}, to);
    QCOMPARE(b->File1->currentRow(), 2);
    QCOMPARE(b->selectedSlot(), 2);
    QCOMPARE(askedToDelete(app, b),
             "Okay to delete from hard drive, the file: " + folder + "/cherry.bmp");
}

// A file selected in one folder, then another folder holding a file of the same name: that file
// is not selected there, and Delete asks for a selection rather than naming it.
void TestBrowser::newFolderOpensWithNothingSelected()
{
    AppFixture app;
    const QString second = pictureFolder(app, "second", {{"same.bmp", solid(8, 8, qRgb(0, 0, 9))}});
    pictureFolder(
        app, "first",
        {{"other.bmp", solid(8, 8, qRgb(9, 0, 0))}, {"same.bmp", solid(8, 8, qRgb(0, 9, 0))}});
    frmBrowse* b = openBrowser(app);
    QTest::mouseClick(b->tImage(1), Qt::LeftButton);
    QCOMPARE(b->File1->currentItem()->text(), QString("same.bmp"));
    b->Dir1->setPath(second);
    QVERIFY(b->waitForThumbnails());
    QCOMPARE(b->selectedSlot(), -1);
    QVERIFY(b->File1->selectedItems().isEmpty());
    b->mnuPop->findChild<QAction*>("mnuDelete")->trigger();
    QCOMPARE(app.prompts.texts().last(), QString("Select a File first"));
    QVERIFY(QFile::exists(second + "/same.bmp"));
}

// The two routes treat the suffix differently: from the file list the question about frames comes
// up for "anim.gif" but not for "ANIM.GIF", while from a thumbnail it comes up for both.
void TestBrowser::openingFromListAndThumbnail_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("fromThumbnail");
    QTest::addColumn<bool>("asked");
    QTest::newRow("list, lower case") << "anim.gif" << false << true;
    QTest::newRow("list, upper case") << "ANIM.GIF" << false << false;
    QTest::newRow("thumbnail, upper case") << "ANIM.GIF" << true << true;
    QTest::newRow("thumbnail, lower case") << "anim.gif" << true << true;
}

void TestBrowser::openingFromListAndThumbnail()
{
    QFETCH(QString, name);
    QFETCH(bool, fromThumbnail);
    QFETCH(bool, asked);
    AppFixture app;
    const QString folder = pictureFolder(app, "open", {});
    // Written separately because pictureFolder encodes a single image, and this test needs two
    // frames: red first, then blue.
    writeFile(folder + "/" + name,
              animation({solid(16, 16, qRgb(255, 0, 0)), solid(16, 16, qRgb(0, 0, 255))}, true));
    frmBrowse* b = openBrowser(app);
    // Queued for all rows, but used just where the question is asked. In the "list, upper case"
    // row it stays in the queue, and the outcome must still be one window with the first frame.
    app.prompts.answers.enqueue(MsgAnswer::No);
    if (fromThumbnail) {
        // Slot 0 is double-clicked with nothing selected beforehand, so opening from a thumbnail
        // must not depend on an earlier click.
        QTest::mouseDClick(b->tImage(0), Qt::LeftButton);
    } else {
        QListWidget* list = b->File1;
        const QPoint at = list->visualItemRect(list->item(0)).center();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
    }
    const QString path = folder + "/" + name;
    QCOMPARE(app.prompts.texts().contains(
                 "This is an anmimated gif file. Do you wish to open all frames?"),
             asked);
    frmImage* w = app.main->activeImage();
    QVERIFY(w);
    QCOMPARE(w->caption(), path);
    // Red is the first frame and blue the second, so this pixel tells which frame was opened. The
    // window count at the end shows that the second did not get a window of its own.
    QCOMPARE(canvas(w).pixel(8, 8), qRgb(255, 0, 0));
    QCOMPARE(w->undoCount(), 1);
    QCOMPARE(w->windowFileSize(), QString::number(SizeText(QFileInfo(path).size()).value));
    QCOMPARE(app.main->imageWindows().size(), 1);
}

void TestBrowser::alreadyOpen_data()
{
    // The file double-clicked is x.bmp; the window already open shows `open`.
    QTest::addColumn<QString>("open");
    QTest::addColumn<bool>("focused"); // else a second window opens
    QTest::newRow("the same path") << "x.bmp" << true;
    QTest::newRow("another file differing in case") << "X.bmp" << false;
    QTest::newRow("the same file by another spelling") << "X.BMP" << true;
}

// A file whose window is open is focused, not opened twice; on a file system that keeps letter
// case a name differing only in case is another file, which opens. The same file reached by
// another spelling (here a link, as a file system that ignores case answers) is focused.
void TestBrowser::alreadyOpen()
{
    QFETCH(QString, open);
    QFETCH(bool, focused);
    AppFixture app;
    const QString folder = pictureFolder(
        app, "again",
        {{"x.bmp", solid(10, 10, qRgb(1, 2, 3))}, {"X.bmp", solid(10, 10, qRgb(200, 0, 0))}});
    QVERIFY(::link(QFile::encodeName(folder + "/x.bmp").constData(),
                   QFile::encodeName(folder + "/X.BMP").constData()) == 0);
    frmImage* shown = windowWithPicture(app, solid(10, 10, qRgb(9, 9, 9)), folder + "/" + open);
    frmBrowse* b = openBrowser(app);
    QVERIFY(app.main->activeImage() == nullptr);
    const int slot = int(b->thumbPaths().indexOf(folder + "/x.bmp"));
    QVERIFY(slot >= 0);
    QTest::mouseDClick(b->tImage(slot), Qt::LeftButton);
    QCOMPARE(app.main->imageWindows().size(), focused ? 1 : 2);
    frmImage* active = app.main->activeImage();
    QVERIFY(active);
    QCOMPARE(active == shown, focused);
    if (!focused) {
        QCOMPARE(active->caption(), folder + "/x.bmp");
        QCOMPARE(canvas(active).pixel(5, 5), qRgb(1, 2, 3));
    }
}

// Walks through the answers in turn: no selection, No, Yes, and then deleting until the folder is
// empty. File on disk, thumbnails, list and caption must agree after the deletions.
void TestBrowser::popUpDelete()
{
    AppFixture app;
    const QString folder = pictureFolder(app, "del",
                                         {{"a.bmp", solid(10, 10, qRgb(255, 0, 0))},
                                          {"b.bmp", solid(10, 10, qRgb(0, 255, 0))},
                                          {"c.bmp", solid(10, 10, qRgb(0, 0, 255))}});
    frmBrowse* b = openBrowser(app);
    QAction* del = b->mnuPop->findChild<QAction*>("mnuDelete");
    QCOMPARE(del->text(), QString("Delete Selected File"));

    // A right press on the list offers the menu.
    QListWidget* list = b->File1;
    // Queued before the press, because a menu that runs its own event loop would hold mousePress
    // until something closes it.
    QTimer::singleShot(0, b->mnuPop, [b] { b->mnuPop->close(); });
    QTest::mousePress(list->viewport(), Qt::RightButton, {}, QPoint(5, 5));
    QTRY_VERIFY(!b->mnuPop->isVisible());

    // The message expected here also demands that the right press above left nothing selected.
    del->trigger();
    QCOMPARE(app.prompts.texts().last(), QString("Select a File first"));

    QTest::mouseClick(b->tImage(0), Qt::LeftButton);
    app.prompts.answers.enqueue(MsgAnswer::No);
    del->trigger();
    QCOMPARE(app.prompts.messages.last().text,
             "Okay to delete from hard drive, the file: " + folder + "/a.bmp");
    QCOMPARE(app.prompts.messages.last().buttons, MsgButtons::YesNo);
    QVERIFY(QFile::exists(folder + "/a.bmp"));
    QCOMPARE(b->thumbPaths().size(), 3);

    app.prompts.answers.enqueue(MsgAnswer::Yes);
    del->trigger();
    QVERIFY(!QFile::exists(folder + "/a.bmp"));
    // The path of the deleted file is handed on through this shared variable. Other tests set it
    // by hand before calling deleteOne() or browserDeleteOne().
    QCOMPARE(vars().DeletedFilePath, folder + "/a.bmp");
    QCOMPARE(names(b->thumbPaths()), QStringList({"b.bmp", "c.bmp"}));
    QCOMPARE(b->File1->count(), 2);
    QCOMPARE(b->windowTitle(), QString("Browse: 2 Of 2 Thumbnails Loaded"));
    // The pictures must move up together with their names: green from slot 1 to slot 0, blue from
    // slot 2 to slot 1.
    QCOMPARE(b->tImage(0)->picture().pixel(50, 50), qRgb(0, 255, 0));
    QCOMPARE(b->tImage(1)->picture().pixel(50, 50), qRgb(0, 0, 255));
    // Either outcome is accepted for the spare slot: it may be gone or merely hidden.
    QVERIFY(!b->tImage(2) || !b->tImage(2)->isVisible());

    // The last one, then the only one.
    for (const char* name : {"c.bmp", "b.bmp"}) {
        // Selects through the list alone, without a click. With two files left this is row 1,
        // "c.bmp"; after that it is row 0, "b.bmp", which empties the grid.
        b->File1->setCurrentRow(int(b->File1->count()) - 1);
        app.prompts.answers.enqueue(MsgAnswer::Yes);
        del->trigger();
        QVERIFY2(!QFile::exists(folder + "/" + name), name);
    }
    QVERIFY(b->thumbPaths().isEmpty());
    QCOMPARE(b->windowTitle(), QString("Browse: 0 Of 0 Thumbnails Loaded"));
    QCOMPARE(b->picHolder->height(), 118);
    QVERIFY(!b->tImage(0)->isVisible());
}

void TestBrowser::deleteFailureKeepsGrid()
{
    // The test relies on the system refusing the delete, and permission bits do not stop root.
    if (geteuid() == 0) QSKIP("root may delete from any folder");
    AppFixture app;
    const QString folder = pictureFolder(app, "ro", {{"a.bmp", solid(10, 10, qRgb(255, 0, 0))}});
    frmBrowse* b = openBrowser(app);
    // Removing a file needs write permission on its folder, not on the file. Read and execute stay
    // on, so the folder can still be listed and entered.
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner);
    b->File1->setCurrentRow(0);
    app.prompts.answers.enqueue(MsgAnswer::Yes);
    b->mnuPop->findChild<QAction*>("mnuDelete")->trigger();
    // Restored before the checks, because a failing QCOMPARE returns from the function at once and
    // would leave a folder that cannot be emptied.
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QCOMPARE(app.prompts.texts().last(), QString("Error deleting file: 70 - Permission denied"));
    QCOMPARE(b->thumbPaths().size(), 1);
    QCOMPARE(b->File1->count(), 1);
}

void TestBrowser::followsSavesAndDeletes()
{
    AppFixture app;
    const QString folder = pictureFolder(
        app, "follow",
        {{"m.bmp", solid(40, 40, qRgb(255, 0, 0))}, {"n.bmp", solid(40, 40, qRgb(0, 255, 0))}});
    const QString other = pictureFolder(app, "other", {});
    // Creating "other" pointed BrowseFolder at it, so it is set back before the browser opens.
    vars().BrowseFolder = folder;
    frmBrowse* b = openBrowser(app);

    // Save As under a name that sorts first: every thumbnail moves one cell on.
    frmImage* w = windowWithPicture(app, solid(60, 30, qRgb(0, 0, 255)), "Image 1");
    app.prompts.fileAnswers.enqueue({true, folder + "/a first.bmp", 2});
    w->FileSaveAs();
    // The new thumbnail is decoded by a worker, so the grid may be compared only after waiting,
    // here and after the later saves.
    b->waitForThumbnails();
    QCOMPARE(names(b->thumbPaths()), QStringList({"a first.bmp", "m.bmp", "n.bmp"}));
    QCOMPARE(b->windowTitle(), QString("Browse: 3 Of 3 Thumbnails Loaded"));
    QCOMPARE(b->tImage(0)->size(), QSize(100, 46));
    QCOMPARE(b->tImage(0)->picture().pixel(50, 20), qRgb(0, 0, 255));
    QCOMPARE(b->tImage(1)->picture().pixel(50, 50), qRgb(255, 0, 0));
    // Slot 2 starts at 2 * 118, and a 100 pixel thumbnail is centred in the 108 pixel frame, which
    // leaves 4 pixels on each side.
    QCOMPARE(b->tImage(2)->pos(), QPoint(2 * 118 + 4, 4));

    // Save As into another folder changes nothing.
    app.prompts.fileAnswers.enqueue({true, other + "/elsewhere.bmp", 2});
    w->FileSaveAs();
    b->waitForThumbnails();
    QCOMPARE(b->thumbPaths().size(), 3);

    // Save of a shown file: only its thumbnail changes.
    frmImage* m = windowWithPicture(app, solid(40, 40, qRgb(255, 255, 0)), folder + "/m.bmp");
    m->setDirty();
    m->FileSave();
    b->waitForThumbnails();
    // "a first.bmp" took slot 0, so "m.bmp" is now slot 1. Its file held red until the save, so
    // yellow can come only from reading it again, and the green neighbour must stay as it was.
    QCOMPARE(b->tImage(1)->picture().pixel(50, 50), qRgb(255, 255, 0));
    QCOMPARE(b->tImage(2)->picture().pixel(50, 50), qRgb(0, 255, 0));

    // Save As over a file already shown reloads its thumbnail.
    frmImage* z = windowWithPicture(app, solid(40, 40, qRgb(0, 255, 255)), "Image 2");
    app.prompts.fileAnswers.enqueue({true, folder + "/n.bmp", 2});
    app.prompts.answers.enqueue(MsgAnswer::Yes);
    z->FileSaveAs();
    b->waitForThumbnails();
    QCOMPARE(b->thumbPaths().size(), 3);
    QCOMPARE(b->tImage(2)->picture().pixel(50, 50), qRgb(0, 255, 255));

    // A path differing only in letter case matches nothing.
    vars().DeletedFilePath = folder + "/M.BMP";
    // deleteOne() takes no argument and finds its cell through DeletedFilePath. The comparison is
    // by exact case, so "M.BMP" must not remove the cell of "m.bmp".
    b->deleteOne();
    QCOMPARE(b->thumbPaths().size(), 3);

    // Delete File in an image window takes its cell away.
    app.prompts.answers.enqueue(MsgAnswer::Yes);
    m->mnuDeleteFile();
    QCOMPARE(names(b->thumbPaths()), QStringList({"a first.bmp", "n.bmp"}));
    // "n.bmp" moves from slot 2 to slot 1 and must bring along the cyan picture from its last
    // save, not the green one it started with.
    QCOMPARE(b->tImage(1)->picture().pixel(50, 50), qRgb(0, 255, 255));
    QCOMPARE(b->windowTitle(), QString("Browse: 2 Of 2 Thumbnails Loaded"));
}

void TestBrowser::unreadableFolderKeepsLastOne()
{
    AppFixture app;
    const QString folder = pictureFolder(app, "keep", {{"k.bmp", solid(10, 10, qRgb(5, 5, 5))}});
    frmBrowse* b = openBrowser(app);
    // This folder was never created, so the change must fail, report error 75 and return to the
    // folder shown before, with its thumbnails intact.
    b->Dir1->setPath(folder + "/gone");
    QCOMPARE(app.prompts.texts().last(), QString("In Dir1_Change: 75 - Path/File access error"));
    QCOMPARE(b->Dir1->path(), folder);
    QCOMPARE(vars().BrowseFolder, folder);
    QCOMPARE(b->thumbPaths(), QStringList{folder + "/k.bmp"});
}

// A volume chosen in the list that cannot be read (one removed since the list was made): the
// message, and the list, the folder and the volume remembered all stay on the last one shown.
void TestBrowser::unreadableVolumeKeepsLastOne()
{
    AppFixture app;
    const QString folder = pictureFolder(app, "stay", {{"s.bmp", solid(10, 10, qRgb(5, 5, 5))}});
    frmBrowse* b = openBrowser(app);
    const QString drive = b->Drive1->drive();
    QVERIFY(!drive.isEmpty());
    QCOMPARE(vars().BrowseDrive, drive);
    const QString gone = app.home.filePath("unplugged");
    // Adds an entry for a path that does not exist, at the end of the volume list. The End key
    // then picks it the way a user would, so the normal change handling runs.
    b->Drive1->addItem(gone);
    b->Drive1->setFocus();
    QTest::keyClick(b->Drive1, Qt::Key_End);
    QCOMPARE(app.prompts.texts().last(), QString("In Dir1_Change: 75 - Path/File access error"));
    QCOMPARE(b->Drive1->drive(), drive);
    QCOMPARE(vars().BrowseDrive, drive);
    QCOMPARE(b->Dir1->path(), folder);
    QCOMPARE(vars().BrowseFolder, folder);
    QCOMPARE(b->thumbPaths(), QStringList{folder + "/s.bmp"});
    QCOMPARE(b->windowTitle(), QString("Browse: 1 Of 1 Thumbnails Loaded"));

    // Reopened, the browser comes back on the same volume and folder.
    QPointer<frmBrowse> closing(b);
    frameOf(b)->close();
    // openBrowser takes whatever instance() returns, so the old browser must be gone before a new
    // one is opened.
    QTRY_VERIFY(!closing);
    b = openBrowser(app);
    QCOMPARE(b->Drive1->drive(), drive);
    QCOMPARE(b->Dir1->path(), folder);
    QCOMPARE(b->thumbPaths(), QStringList{folder + "/s.bmp"});
}

void TestBrowser::reopenShowsLastFolder()
{
    AppFixture app;
    const QString first = pictureFolder(app, "first", {});
    const QString second = pictureFolder(app, "second", {{"r.bmp", solid(10, 10, qRgb(1, 1, 1))}});
    // Starts in the empty folder, so finding "second" after reopening proves that the change made
    // inside the browser was remembered.
    vars().BrowseFolder = first;
    frmBrowse* b = openBrowser(app);
    // Into the folder through the folder list, as a user goes.
    QListWidget* dirs = b->Dir1;
    b->Dir1->setPath(app.home.path());
    const auto found = dirs->findItems("second", Qt::MatchExactly);
    // Checked before first() is called, which is not allowed on an empty list.
    QCOMPARE(found.size(), 1);
    const QPoint at = dirs->visualItemRect(found.first()).center();
    QTest::mouseClick(dirs->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(dirs->viewport(), Qt::LeftButton, {}, at);
    b->waitForThumbnails();
    QCOMPARE(b->Dir1->path(), second);
    QPointer<frmBrowse> gone(b);
    frameOf(b)->close();
    QTRY_VERIFY(!gone);
    b = openBrowser(app);
    QCOMPARE(b->Dir1->path(), second);
    QCOMPARE(b->windowTitle(), QString("Browse: 1 Of 1 Thumbnails Loaded"));
}

// The folder list shows the folder shown as current, the folders that hold it above, each standing
// in from its parent, and its subfolders below; any of them can be gone to.
void TestBrowser::folderListShowsThePath()
{
    AppFixture app;
    const QString shown =
        pictureFolder(app, "outer/shown", {{"s.bmp", solid(10, 10, qRgb(0, 0, 1))}});
    pictureFolder(app, "outer", {{"o.bmp", solid(10, 10, qRgb(0, 0, 2))}});
    QDir().mkpath(shown + "/Beta");
    QDir().mkpath(shown + "/alpha");
    vars().BrowseFolder = shown;
    frmBrowse* b = openBrowser(app);
    QListWidget* dirs = b->Dir1;
    QStringList chain{"/"};
    for (const QString& part : shown.split('/', Qt::SkipEmptyParts))
        chain << part;
    QStringList expected = chain;
    expected << "alpha"
             << "Beta";
    QStringList texts, paths;
    for (int i = 0; i < dirs->count(); ++i) {
        texts << dirs->item(i)->text();
        paths << FolderList::itemPath(dirs->item(i));
    }
    QCOMPARE(texts, expected);
    QCOMPARE(dirs->currentItem()->text(), QString("shown"));
    QCOMPARE(FolderList::itemPath(dirs->currentItem()), shown);
    QCOMPARE(paths.first(), QString("/"));
    QCOMPARE(paths.last(), shown + "/Beta");
    // Each level stands further in: the holders, the folder shown, then its subfolders level.
    const int last = int(chain.size()) - 1;
    auto left = [dirs](int row) {
        QStyleOptionViewItem option;
        option.initFrom(dirs);
        option.rect = dirs->visualItemRect(dirs->item(row));
        QImage shot(option.rect.size(), QImage::Format_RGB32);
        shot.fill(Qt::white);
        QPainter p(&shot);
        option.rect.moveTopLeft(QPoint(0, 0));
        dirs->itemDelegate()->paint(&p, option, dirs->model()->index(row, 0));
        p.end();
        for (int x = 0; x < shot.width(); ++x)
            for (int y = 0; y < shot.height(); ++y)
                if (shot.pixel(x, y) != qRgb(255, 255, 255)) return x;
        return -1;
    };
    for (int row = 1; row <= last; ++row)
        QVERIFY2(left(row) > left(row - 1), qPrintable(texts[row]));
    QVERIFY(left(last + 1) > left(last) && left(last + 2) > left(last));

    // A double click on the folder holding it goes up there.
    const QPoint at = dirs->visualItemRect(dirs->item(last - 1)).center();
    QTest::mouseClick(dirs->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(dirs->viewport(), Qt::LeftButton, {}, at);
    b->waitForThumbnails();
    QCOMPARE(b->Dir1->path(), app.home.filePath("outer"));
    QCOMPARE(names(b->thumbPaths()), QStringList{"o.bmp"});
    QCOMPARE(dirs->currentItem()->text(), QString("outer"));
    QCOMPARE(dirs->item(dirs->count() - 1)->text(), QString("shown"));
}

// Supplies main() with a QApplication. The .moc file is included because the Q_OBJECT class is
// declared in this source and not in a header.
QTEST_MAIN(TestBrowser)
#include "test_browser.moc"
