// The thumbnail browser's layout: the grid's slots and the file list following the folder as files
// come and go, resizing and the splitter, the wheel, and windows kept inside the area.

#include "browser/BrowseLists.h"
#include "browser/ThumbGrid.h"
#include "browser/frmBrowse.h"
#include "image/BrowserLink.h"
#include "support/BrowserHelpers.h"

#include <QMouseEvent>
#include <QScrollBar>
#include <QWheelEvent>
#include <utility>

using namespace morvane;
using namespace morvane::test;

namespace
{

// The names the file list shows, top to bottom.
QStringList shownNames(const FileList* list)
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->text();
    return out;
}

// A window's place, for a message saying it left the area `room`.
QString placed(const QString& what, const QRect& g, const QSize& room)
{
    return QString("%1 at %2,%3 %4x%5 in %6x%7")
        .arg(what)
        .arg(g.x())
        .arg(g.y())
        .arg(g.width())
        .arg(g.height())
        .arg(room.width())
        .arg(room.height());
}

} // namespace

class TestBrowserLayout : public QObject
{
    Q_OBJECT
private slots:
    void fileListFollowsTheFolder();
    void slotsAfterAddAndDelete_data();
    void slotsAfterAddAndDelete();
    void slotsFollowFilesWhileTooNarrow();
    void resizeAndSplitter();
    void wheelScrollsAndFoldersOpenAtTop();
    void openedWindowsInsideTheArea();
    void browserOpensInsideTheArea();
};

// Every listed file's slot in its cell, its thumbnail centred there and showing that file, and a
// click on it selecting that file.
void checkSlots(frmBrowse* b, const QMap<QString, QRgb>& colours)
{
    const QStringList paths = b->thumbPaths();
    QCOMPARE(names(paths), b->File1->names());
    QCOMPARE(shownNames(b->File1), names(paths));
    QCOMPARE(b->windowTitle(), QString("Browse: %1 Of %1 Thumbnails Loaded").arg(paths.size()));
    const GridShape g = b->grid();
    QCOMPARE(b->picHolder->height(), g.cellSize * (int(paths.size()) / g.cols + 1));
    for (int k = 0; k < paths.size(); ++k) {
        const QString at = QString("slot %1, %2").arg(k).arg(paths[k]);
        QVERIFY2(b->tShape(k)->pos() == cellPosition(k, g), qPrintable(at));
        QVERIFY2(b->tImage(k)->geometry() ==
                     QRect(centredIn(b->tShape(k)->geometry(), QSize(100, 100)), QSize(100, 100)),
                 qPrintable(at));
        QVERIFY2(b->tImage(k)->isVisible(), qPrintable(at));
        QVERIFY2(b->tImage(k)->picture().pixel(50, 50) ==
                     colours.value(QFileInfo(paths[k]).fileName()),
                 qPrintable(at));
        QTest::mouseClick(b->tImage(k), Qt::LeftButton);
        QVERIFY2(b->File1->currentRow() == k && b->selectedSlot() == k, qPrintable(at));
    }
    for (int k = int(paths.size()); k < b->slotCount(); ++k)
        QVERIFY(!b->tImage(k)->isVisible() && !b->tShape(k)->isVisible());
}

// Refreshed after files came and went, the list shows the folder as it is now, and the selected
// file stays selected while it is there.
void TestBrowserLayout::fileListFollowsTheFolder()
{
    AppFixture app;
    QMap<QString, QImage> pics;
    for (const char* name : {"b.bmp", "c.bmp", "d.bmp", "e.bmp"})
        pics[name] = solid(8, 8, qRgb(0, 0, 0));
    const QString folder = pictureFolder(app, "changing", pics);
    frmBrowse* b = openBrowser(app);
    FileList* list = b->File1;
    list->setCurrentRow(2); // d.bmp
    const QList<std::pair<QStringList, QStringList>> steps = {
        {{"a.bmp", "c2.bmp"}, {"c.bmp"}},            // before the selection, around a gone one
        {{"f.bmp", "g.bmp"}, {"e.bmp"}},             // at the end
        {{}, {"a.bmp", "b.bmp", "c2.bmp", "f.bmp"}}, // several apart
        {{"d0.bmp"}, {"d.bmp"}},                     // the selected one goes
    };
    for (const auto& [add, remove] : steps) {
        for (const QString& n : add)
            QVERIFY(solid(8, 8, qRgb(0, 0, 0)).save(folder + "/" + n));
        for (const QString& n : remove)
            QVERIFY(QFile::remove(folder + "/" + n));
        list->refresh();
        QCOMPARE(shownNames(list), listPictureFiles(folder));
        QCOMPARE(list->names(), listPictureFiles(folder));
        if (list->names().contains("d.bmp")) {
            QCOMPARE(list->currentItem()->text(), QString("d.bmp"));
            QVERIFY(list->currentItem()->isSelected());
        }
    }
    QVERIFY(!list->currentItem() || !list->currentItem()->isSelected());
}

void TestBrowserLayout::slotsAfterAddAndDelete_data()
{
    QTest::addColumn<QString>("added");
    QTest::addColumn<QString>("deleted");
    QTest::newRow("first") << "a0.bmp"
                           << "p0.bmp";
    QTest::newRow("within a row") << "p1a.bmp"
                                  << "p2.bmp";
    QTest::newRow("last, into a new row") << "z.bmp"
                                          << "p6.bmp";
}

// A file saved into the folder takes its own cell and moves the ones after it on; a deleted one
// gives its cell to the ones after it; the selection frame stays with its file.
void TestBrowserLayout::slotsAfterAddAndDelete()
{
    QFETCH(QString, added);
    QFETCH(QString, deleted);
    AppFixture app;
    QMap<QString, QImage> pics;
    QMap<QString, QRgb> colours;
    for (int i = 0; i < 7; ++i) {
        const QString name = QString("p%1.bmp").arg(i);
        colours[name] = qRgb(30 * i, 0, 255 - 30 * i);
        pics[name] = solid(20, 20, colours[name]);
    }
    const QString folder = pictureFolder(app, "slots", pics);
    frmBrowse* b = openBrowser(app);
    QMdiSubWindow* frame = frameOf(b);
    frame->showNormal();
    // Room for four cells: seven files fill one row and part of the next; eight fill both.
    frame->resize(200 + 3 + 2 + 4 * 118 + b->VScroll1->width() + frame->width() - b->width(),
                  frame->height());
    QTRY_COMPARE(b->grid().cols, 4);
    QTest::mouseClick(b->tImage(5), Qt::LeftButton);

    colours[added] = qRgb(0, 200, 0);
    QVERIFY(solid(20, 20, colours[added]).save(folder + "/" + added));
    browserAddOne();
    QVERIFY(b->waitForThumbnails());
    const int selected = int(b->File1->names().indexOf("p5.bmp"));
    QCOMPARE(b->selectedSlot(), selected);
    QCOMPARE(b->File1->currentRow(), selected);
    checkSlots(b, colours);
    if (QTest::currentTestFailed()) return;

    QVERIFY(QFile::remove(folder + "/" + deleted));
    vars().DeletedFilePath = folder + "/" + deleted;
    browserDeleteOne();
    checkSlots(b, colours);
    if (QTest::currentTestFailed()) return;
    // And back to the folder as it was, the new file gone too.
    QVERIFY(QFile::remove(folder + "/" + added));
    vars().DeletedFilePath = folder + "/" + added;
    browserDeleteOne();
    checkSlots(b, colours);
}

// Files saved and deleted while the grid is too narrow for a single column: once it is wide
// again, a click on each thumbnail selects its own file.
void TestBrowserLayout::slotsFollowFilesWhileTooNarrow()
{
    AppFixture app;
    QMap<QString, QImage> pics;
    QMap<QString, QRgb> colours;
    for (int i = 0; i < 4; ++i) {
        const QString name = QString("p%1.bmp").arg(i);
        colours[name] = qRgb(40 * i, 0, 200);
        pics[name] = solid(20, 20, colours[name]);
    }
    const QString folder = pictureFolder(app, "narrow", pics);
    frmBrowse* b = openBrowser(app);
    QMdiSubWindow* frame = frameOf(b);
    frame->showNormal();
    const QSize wide = frame->size();
    frame->resize(frame->width() - b->picOuter->width() + 60, frame->height());
    QTRY_VERIFY(b->picOuter->width() < 118);

    colours["a.bmp"] = qRgb(0, 200, 0);
    QVERIFY(solid(20, 20, colours["a.bmp"]).save(folder + "/a.bmp"));
    browserAddOne();
    QVERIFY(b->waitForThumbnails());
    QVERIFY(QFile::remove(folder + "/p1.bmp"));
    vars().DeletedFilePath = folder + "/p1.bmp";
    browserDeleteOne();

    frame->resize(wide);
    QTRY_VERIFY(b->grid().cols >= 2);
    checkSlots(b, colours);
}

void TestBrowserLayout::resizeAndSplitter()
{
    AppFixture app;
    QMap<QString, QImage> pics;
    for (int i = 0; i < 10; ++i)
        pics[QString("p%1.bmp").arg(i)] = solid(20, 20, qRgb(0, 20 * i, 0));
    pictureFolder(app, "grid", pics);
    frmBrowse* b = openBrowser(app);
    QMdiSubWindow* frame = frameOf(b);
    frame->showNormal();
    const int chrome = frame->width() - b->width();
    // Room for exactly five cells beside 200-pixel lists.
    const int sbw = b->VScroll1->width();
    frame->resize(200 + 3 + 2 + 5 * 118 + sbw + chrome, frame->height());
    QTRY_COMPARE(b->grid().cols, 5);
    QCOMPARE(b->grid().rows, 3);
    QCOMPARE(b->picHolder->height(), 3 * 118);
    const QPoint before = b->tShape(9)->pos();
    QCOMPARE(before, QPoint(4 * 118, 118));

    // Height only: the grid stays.
    frame->resize(frame->width(), frame->height() - 100);
    QTRY_COMPARE(b->height(), frame->height() - (frame->height() + 100 - b->height() - 100));
    QCOMPARE(b->tShape(9)->pos(), before);
    QCOMPARE(b->grid().cols, 5);

    // One column fewer: laid out again.
    frame->resize(frame->width() - 118, frame->height());
    QTRY_COMPARE(b->grid().cols, 4);
    QCOMPARE(b->tShape(9)->pos(), QPoint(118, 2 * 118));

    // The splitter: a drag leaving less than one cell is refused, a small one is taken.
    auto send = [b](QEvent::Type type, int x) {
        QMouseEvent e(type, QPointF(x, 5), b->mapToGlobal(QPointF(x, 5)), Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, {});
        QApplication::sendEvent(b, &e);
    };
    send(QEvent::MouseButtonPress, 201);
    send(QEvent::MouseMove, b->width() - 50);
    QCOMPARE(b->Drive1->width(), 200);
    send(QEvent::MouseMove, 150);
    send(QEvent::MouseButtonRelease, 150);
    QCOMPARE(b->Drive1->width(), 150);
    QCOMPARE(b->File1->width(), 150);
    QCOMPARE(b->picOuter->x(), 153);
    QCOMPARE(b->grid().cols, 4);

    // Narrower than one cell: no column, and the grid is left as it was.
    frame->resize(150 + 3 + 60 + sbw + chrome, frame->height());
    QTRY_VERIFY(b->picOuter->width() < 118);
    QCOMPARE(b->grid().cols, 4);
    QCOMPARE(b->tShape(9)->pos(), QPoint(118, 2 * 118));
}

void TestBrowserLayout::wheelScrollsAndFoldersOpenAtTop()
{
    AppFixture app;
    QMap<QString, QImage> pics;
    for (int i = 0; i < 60; ++i)
        pics[QString("t%1.bmp").arg(i, 2, 10, QChar('0'))] = solid(10, 10, qRgb(0, 0, i));
    const QString second = pictureFolder(app, "tall2", pics);
    pictureFolder(app, "tall1", pics);
    frmBrowse* b = openBrowser(app);
    QVERIFY(b->picHolder->height() > b->picOuter->height() + 2 * 118);
    const int unit = b->scrollRange().unit;
    auto wheel = [](QWidget* w, int angle) {
        const QPointF at(w->width() / 2.0, w->height() / 2.0);
        QWheelEvent e(at, w->mapToGlobal(at), QPoint(), QPoint(0, angle), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(w, &e);
    };
    // Down by one cell a notch, over a thumbnail or over the holder; up again.
    wheel(b->tImage(3), -120);
    QCOMPARE(b->VScroll1->value(), 118 / unit);
    QCOMPARE(b->picHolder->y(), -118);
    wheel(b->picHolder, -240);
    QCOMPARE(b->picHolder->y(), -3 * 118);
    wheel(b->tImage(20), 120);
    QCOMPARE(b->picHolder->y(), -2 * 118);
    // Over the scroll bar too, a cell a notch.
    wheel(b->VScroll1, -120);
    QCOMPARE(b->picHolder->y(), -3 * 118);
    // Far past the end: the end.
    wheel(b->tImage(20), -120 * 100);
    QCOMPARE(b->VScroll1->value(), b->VScroll1->maximum());
    QCOMPARE(b->picHolder->y(), -b->scrollRange().excess);

    b->Dir1->setPath(second);
    QVERIFY(b->waitForThumbnails());
    QCOMPARE(b->VScroll1->value(), 0);
    QCOMPARE(b->picHolder->y(), 0);
}

// A picture opened from the browser lands in a window inside the area that shows the windows.
void TestBrowserLayout::openedWindowsInsideTheArea()
{
    AppFixture app;
    const QSize room = app.main->mdiArea()->viewport()->size();
    QMap<QString, QImage> pics;
    for (int i = 0; i < 4; ++i)
        pics[QString("w%1.bmp").arg(i)] =
            solid(room.width() / 2, room.height() / 2, qRgb(50 * i, 90, 0));
    pictureFolder(app, "wide", pics);
    frmBrowse* b = openBrowser(app);
    const QRect area(QPoint(0, 0), room);
    for (int i = 0; i < 4; ++i) {
        QTest::mouseDClick(b->tImage(i), Qt::LeftButton);
        frmImage* w = app.main->activeImage();
        QVERIFY(w);
        const QRect g = frameOf(w)->geometry();
        QVERIFY2(area.contains(g), qPrintable(placed(QString("window %1").arg(i), g, room)));
    }
}

// With a picture's window at the top left, the browser opens beside it as far as it fits, never
// past the area's right or bottom edge.
void TestBrowserLayout::browserOpensInsideTheArea()
{
    AppFixture app;
    const QSize room = app.main->mdiArea()->viewport()->size();
    frmImage* w = app.newImage(room.width() / 2, room.height() / 2);
    w->FitToImage();
    frameOf(w)->move(0, 0);
    pictureFolder(app, "beside", {{"a.bmp", solid(10, 10, qRgb(1, 2, 3))}});
    frmBrowse* b = openBrowser(app);
    const QRect g = frameOf(b)->geometry();
    QVERIFY2(QRect(QPoint(0, 0), room).contains(g), qPrintable(placed("browser", g, room)));
}

QTEST_MAIN(TestBrowserLayout)
#include "test_browser_layout.moc"
