// The selection and the clipboard while other things happen: a release that arrives while the
// press is still at work, windows closed under a floating paste, an active selection or the
// selection's pop-up menu, the blink timer of a window that has gone, commands pressed again
// while a paste floats or a selection is dragged, a paste given while the picture is written as
// GIF, a paste, Cut or Copy given while a selection is dragged out, and the program closed while
// a selection is moved.

#include "app/ColorPanel.h"
#include "support/AppFixture.h"
#include "support/HookedPrompts.h"
#include "support/PictureWindows.h"
#include "support/WhileWriting.h"
#include "tools/Overlays.h"

#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QTimer>
#include <functional>

using namespace morvane;
using morvane::test::AppFixture;
using morvane::test::letClosedWindowsGo;
using morvane::test::pictureWindow;
using morvane::test::randomPicture;
using morvane::test::whenWriting;

namespace
{

QMouseEvent* mouseEvent(QWidget* w, QEvent::Type type, Qt::MouseButton button,
                        Qt::MouseButtons held, QPoint at)
{
    return new QMouseEvent(type, QPointF(at), QPointF(w->mapToGlobal(at)), button, held,
                           Qt::NoModifier);
}

void send(QWidget* w, QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons held, QPoint at)
{
    std::unique_ptr<QMouseEvent> e(mouseEvent(w, type, button, held, at));
    QApplication::sendEvent(w, e.get());
}

void press(frmImage* w, QPoint at, Qt::MouseButton b = Qt::LeftButton)
{
    send(w->picImage, QEvent::MouseButtonPress, b, b, at);
}

void moveTo(frmImage* w, QPoint at)
{
    send(w->picImage, QEvent::MouseMove, Qt::NoButton, Qt::LeftButton, at);
}

void release(frmImage* w, QPoint at, Qt::MouseButton b = Qt::LeftButton)
{
    send(w->picImage, QEvent::MouseButtonRelease, b, Qt::NoButton, at);
}

void drag(frmImage* w, QPoint from, const QList<QPoint>& moves)
{
    press(w, from);
    for (QPoint p : moves)
        moveTo(w, p);
    release(w, moves.isEmpty() ? from : moves.back());
}

// A quick click: the release is already waiting in the queue when the press is handled.
void quickClick(frmImage* w, QPoint at)
{
    QCoreApplication::postEvent(w->picImage, mouseEvent(w->picImage, QEvent::MouseButtonRelease,
                                                        Qt::LeftButton, Qt::NoButton, at));
    press(w, at);
    QCoreApplication::processEvents();
}

void choose(AppFixture& app, const QString& key)
{
    QTest::mouseClick(app.main->tbVert->widgetForAction(app.tool(key)), Qt::LeftButton);
}

QAction* item(frmImage* w, const char* name)
{
    return w->findChild<QAction*>(name);
}

QImage committed(frmImage* w)
{
    return w->picImage->surface().picture();
}

QImage shown(frmImage* w)
{
    return w->picImage->surface().image();
}

void select(AppFixture& app, frmImage* w, QPoint from, QPoint to)
{
    choose(app, "ants");
    drag(w, from, {from + QPoint(1, 1), to});
}

// The picture with `frame` blanked, so that two of them compare only what lies outside it.
QImage outside(const QImage& picture, const QRect& frame)
{
    QImage out = picture.copy();
    const QRect inside = frame & out.rect();
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            out.setPixel(x, y, 0);
    return out;
}

void closeWindow(frmImage* w)
{
    QPointer<frmImage> alive(w);
    w->subWindow()->close();
    letClosedWindowsGo();
    QVERIFY(!alive);
}

} // namespace

class TestSelectionWaits : public QObject
{
    Q_OBJECT
private slots:
    void quickClickInsideFrame_data();
    void quickClickInsideFrame();
    void windowClosedUnderSelection_data();
    void windowClosedUnderSelection();
    void pasteFloatingInAnotherWindow();
    void windowClosedUnderPopup();
    void blinkAfterWindowClosed();
    void pasteAgainWhileFloating();
    void commandsWhileSelectionDragged_data();
    void commandsWhileSelectionDragged();
    void pasteDuringGifWrite_data();
    void pasteDuringGifWrite();
    void pasteWhileDraggingOut();
    void historyWhileFloating_data();
    void historyWhileFloating();
    void commandsWhileDraggingOut_data();
    void commandsWhileDraggingOut();
    void quitDuringMove_data();
    void quitDuringMove();
};

void TestSelectionWaits::quickClickInsideFrame_data()
{
    QTest::addColumn<QString>("tool");
    QTest::addColumn<QPoint>("at");
    QTest::newRow("brush inside") << "brush" << QPoint(40, 35);
    QTest::newRow("brush outside") << "brush" << QPoint(90, 80);
    QTest::newRow("eraser outside") << "erase" << QPoint(90, 80);
    QTest::newRow("spray inside") << "spray" << QPoint(40, 35);
    QTest::newRow("spray outside") << "spray" << QPoint(21, 80);
}

// A release handled while the press still sets up the selection buffer: nothing is painted
// outside the frame, and nothing is left on the canvas that the click's one step misses.
void TestSelectionWaits::quickClickInsideFrame()
{
    QFETCH(QString, tool);
    QFETCH(QPoint, at);
    AppFixture app;
    frmImage* w = pictureWindow(app);
    const QImage before = committed(w).copy();
    app.main->Picture1->mseFore->setBackColor(rgb24(255, 0, 0));
    app.main->Picture1->mseBack->setBackColor(rgb24(0, 0, 255));
    app.main->Picture1->txtDrawWidth->setText("15");
    select(app, w, QPoint(20, 20), QPoint(60, 50));
    const QRect frame(20, 20, 40, 30);
    choose(app, tool);
    quickClick(w, at);
    const ToolStateRecord& ts = vars().ToolState;
    QVERIFY(!ts.BrushDown && !ts.EraseDown && !ts.SprayDown);
    QVERIFY(!w->picTemp->isVisible());
    MORVANE_COMPARE_PICTURES(outside(shown(w), frame), outside(before, frame), Pixels);
    MORVANE_COMPARE_PICTURES(shown(w), committed(w), Words);
    QCOMPARE(w->undoCount(), 2);
}

void TestSelectionWaits::windowClosedUnderSelection_data()
{
    QTest::addColumn<QString>("state");
    QTest::newRow("floating paste") << "paste";
    QTest::newRow("active selection") << "selection";
}

// The selection or paste of a window that has gone does not take the next press of another.
void TestSelectionWaits::windowClosedUnderSelection()
{
    QFETCH(QString, state);
    AppFixture app;
    frmImage* other = pictureWindow(app, "Image 1", 1);
    frmImage* w = pictureWindow(app, "Image 2", 2);
    choose(app, "brush");
    app.main->Picture1->mseFore->setBackColor(rgb24(255, 0, 0));
    if (state == "paste") {
        QGuiApplication::clipboard()->setImage(randomPicture(30, 20, 3));
        item(w, "mnuPasteNewSelection")->trigger();
        QVERIFY(vars().ToolState.PasteFloating);
    } else {
        item(w, "mnuAll")->trigger();
        QVERIFY(vars().ToolState.SelectionActive);
    }
    closeWindow(w);
    app.main->mdiArea()->setActiveSubWindow(other->subWindow());
    const QImage before = committed(other).copy();
    drag(other, QPoint(5, 50), {QPoint(100, 50)});
    QCOMPARE(other->picImage->surface().Point(50, 50), rgb24(255, 0, 0));
    MORVANE_PICTURES_DIFFER(committed(other), before, Words);
    QCOMPARE(other->undoCount(), 2);
}

// A press in another window while a paste floats places nothing there and marks nothing changed.
void TestSelectionWaits::pasteFloatingInAnotherWindow()
{
    AppFixture app;
    frmImage* other = pictureWindow(app, "Image 1", 1);
    frmImage* w = pictureWindow(app, "Image 2", 2);
    QGuiApplication::clipboard()->setImage(randomPicture(30, 20, 3));
    item(w, "mnuPasteNewSelection")->trigger();
    app.main->mdiArea()->setActiveSubWindow(other->subWindow());
    const QImage before = committed(other).copy();
    drag(other, QPoint(5, 50), {QPoint(100, 50)});
    MORVANE_COMPARE_PICTURES(committed(other), before, Words);
    QVERIFY(!other->isDirty());
    QCOMPARE(other->undoCount(), 1);
}

// The window may go while its pop-up menu is open; the press that opened the menu ends quietly.
void TestSelectionWaits::windowClosedUnderPopup()
{
    AppFixture app;
    frmImage* w = pictureWindow(app);
    select(app, w, QPoint(10, 10), QPoint(40, 30));
    QPointer<frmImage> alive(w);
    QTimer::singleShot(0, w, [w] {
        w->subWindow()->close();
        letClosedWindowsGo();
        // The menu of a window that has gone closes with it; close it in case it did not.
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* menu = qobject_cast<QMenu*>(top)) menu->close();
    });
    QTimer::singleShot(50, [] {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* menu = qobject_cast<QMenu*>(top)) menu->close();
    });
    QPointer<PictureBox> canvas(w->picImage);
    send(canvas, QEvent::MouseButtonPress, Qt::RightButton, Qt::RightButton, QPoint(20, 20));
    letClosedWindowsGo();
    QVERIFY(!alive);
    QVERIFY(!vars().ToolState.SelectionActive);
}

// The frame's blink timer goes with its window.
void TestSelectionWaits::blinkAfterWindowClosed()
{
    AppFixture app;
    frmImage* w = pictureWindow(app);
    select(app, w, QPoint(10, 10), QPoint(40, 30));
    QVERIFY(w->Timer1->isActive());
    closeWindow(w);
    QTest::qWait(1200);
    QVERIFY(app.main->imageWindows().isEmpty());
}

// Ctrl+V again while the pointer holds a floating paste: the first paste leaves the canvas, and
// the release places the second where it floats, in one step.
void TestSelectionWaits::pasteAgainWhileFloating()
{
    AppFixture app;
    frmImage* w = pictureWindow(app);
    const QImage before = committed(w).copy();
    const QImage first = randomPicture(50, 40, 7), second = randomPicture(20, 10, 8);
    QGuiApplication::clipboard()->setImage(first);
    item(w, "mnuPasteNewSelection")->trigger();
    press(w, QPoint(5, 5));
    moveTo(w, QPoint(35, 35));
    QGuiApplication::clipboard()->setImage(second);
    item(w, "mnuPasteNewSelection")->trigger();
    release(w, QPoint(35, 35));
    QVERIFY(!vars().ToolState.PasteFloating && !vars().ToolState.PasteMoving);
    QImage expected = before.copy();
    for (int y = 0; y < second.height(); ++y)
        for (int x = 0; x < second.width(); ++x)
            expected.setPixel(x, y, second.pixel(x, y));
    MORVANE_COMPARE_PICTURES(committed(w), expected, Words);
    MORVANE_COMPARE_PICTURES(shown(w), expected, Words);
    QCOMPARE(w->undoCount(), 2);
}

void TestSelectionWaits::commandsWhileSelectionDragged_data()
{
    QTest::addColumn<QString>("command");
    QTest::newRow("cut") << "mnuCut";
    QTest::newRow("copy") << "mnuCopy";
    QTest::newRow("delete") << "mnuDelete";
    QTest::newRow("paste") << "mnuPasteNewSelection";
    QTest::newRow("select none") << "mnuNone";
    QTest::newRow("select all") << "mnuAll";
}

// A command given by key while the pointer still holds a moved selection: afterwards the
// canvas shows what is committed, no flag stays up, and the next stroke paints.
void TestSelectionWaits::commandsWhileSelectionDragged()
{
    QFETCH(QString, command);
    AppFixture app;
    frmImage* w = pictureWindow(app);
    QGuiApplication::clipboard()->setImage(randomPicture(30, 20, 3));
    select(app, w, QPoint(10, 10), QPoint(40, 30));
    press(w, QPoint(20, 20));
    moveTo(w, QPoint(40, 40));
    item(w, qPrintable(command))->trigger();
    moveTo(w, QPoint(60, 60));
    release(w, QPoint(60, 60));
    // A paste still floating is placed by the next click.
    if (vars().ToolState.PasteFloating) drag(w, QPoint(1, 1), {});
    const ToolStateRecord& ts = vars().ToolState;
    QVERIFY(!ts.SelectionDragging && !ts.PasteMoving && !ts.PasteFloating);
    MORVANE_COMPARE_PICTURES(shown(w), committed(w), Words);
    const int steps = w->undoCount();
    if (w->shRect->isVisible()) item(w, "mnuNone")->trigger();
    choose(app, "brush");
    app.main->Picture1->mseFore->setBackColor(rgb24(255, 0, 0));
    drag(w, QPoint(0, 95), {QPoint(119, 95)});
    QCOMPARE(w->picImage->surface().Point(60, 95), rgb24(255, 0, 0));
    QCOMPARE(w->undoCount(), steps + 1);
}

void TestSelectionWaits::pasteDuringGifWrite_data()
{
    QTest::addColumn<QPoint>("moved");
    QTest::newRow("placed where it was put") << QPoint(0, 0);
    QTest::newRow("moved before it is placed") << QPoint(30, 40);
}

// A paste given while the window's picture is written as GIF still floats where it was put
// once the file has been read back, and the click that places it stamps it. It floats over the
// file's picture, not in it: moved away it leaves the file's pixels behind, and Undo after
// placing it shows the file as written.
void TestSelectionWaits::pasteDuringGifWrite()
{
    QFETCH(QPoint, moved);
    AppFixture app;
    QPointer<frmImage> w = app.newImage(64, 400);
    w->UpdateUndo();
    const QImage picture = randomPicture(20, 10, 4);
    QGuiApplication::clipboard()->setImage(picture);
    QObject scope;
    bool pasted = false;
    whenWriting(&scope, w, [&] {
        if (!w) return;
        pasted = true;
        item(w, "mnuPasteNewSelection")->trigger();
    });
    const QString path = app.home.filePath("busy.gif");
    app.prompts.fileAnswers.enqueue({true, path, 3});
    w->FileSaveAs();
    QVERIFY(pasted);
    QVERIFY(vars().ToolState.PasteFloating);
    QCOMPARE(w->picImage->surface().Point(5, 5), fromQRgb(picture.pixel(5, 5)));
    const QImage file = QImage(path).convertToFormat(QImage::Format_RGB32);
    QCOMPARE(w->undoCount(), 1);
    MORVANE_COMPARE_PICTURES(w->history().current().toImage(), file, Words);
    MORVANE_COMPARE_PICTURES(committed(w), file, Words);
    QVERIFY(!w->isDirty());
    const QPoint from(3, 3);
    drag(w, from, {from + moved / 2, from + moved});
    QVERIFY(!vars().ToolState.PasteFloating);
    const QPoint at = QPoint(5, 5) + moved;
    QCOMPARE(committed(w).pixel(at), picture.pixel(5, 5) | 0xff000000);
    if (!moved.isNull()) QCOMPARE(committed(w).pixel(5, 5), file.pixel(5, 5));
    QVERIFY(w->isDirty());
    QCOMPARE(w->undoCount(), 2);
    w->DoUnDo();
    MORVANE_COMPARE_PICTURES(shown(w), file, Words);
}

// Ctrl+V while a selection is still being dragged out: the paste floats, the release leaves it
// floating, a click places it, and the next stroke paints.
void TestSelectionWaits::pasteWhileDraggingOut()
{
    AppFixture app;
    frmImage* w = pictureWindow(app);
    const QImage picture = randomPicture(30, 20, 5);
    QGuiApplication::clipboard()->setImage(picture);
    choose(app, "ants");
    press(w, QPoint(40, 40));
    moveTo(w, QPoint(60, 60));
    item(w, "mnuPasteNewSelection")->trigger();
    moveTo(w, QPoint(70, 70));
    release(w, QPoint(70, 70));
    QVERIFY(vars().ToolState.PasteFloating);
    QCOMPARE(w->shRect->rect(), QRect(0, 0, 32, 22));
    drag(w, QPoint(5, 5), {});
    const ToolStateRecord& ts = vars().ToolState;
    QVERIFY(!ts.PasteFloating && !ts.SelectionActive && !ts.AntsDown);
    QVERIFY(!w->shRect->isVisible());
    QCOMPARE(committed(w).pixel(10, 10), picture.pixel(10, 10) | 0xff000000);
    const int steps = w->undoCount();
    choose(app, "brush");
    app.main->Picture1->mseFore->setBackColor(rgb24(255, 0, 0));
    drag(w, QPoint(0, 95), {QPoint(119, 95)});
    QCOMPARE(w->picImage->surface().Point(60, 95), rgb24(255, 0, 0));
    QCOMPARE(w->undoCount(), steps + 1);
}

void TestSelectionWaits::commandsWhileDraggingOut_data()
{
    QTest::addColumn<QString>("command");
    QTest::newRow("cut") << "mnuCut";
    QTest::newRow("copy") << "mnuCopy";
}

// Cut or Copy by key while a new frame is still dragged out takes the pixels the frame shows,
// not those of the selection before it.
void TestSelectionWaits::commandsWhileDraggingOut()
{
    QFETCH(QString, command);
    AppFixture app;
    frmImage* w = pictureWindow(app);
    const QImage before = committed(w).copy();
    select(app, w, QPoint(10, 10), QPoint(40, 30));
    item(w, "mnuNone")->trigger();
    choose(app, "ants");
    press(w, QPoint(60, 50));
    moveTo(w, QPoint(75, 65));
    moveTo(w, QPoint(90, 80));
    item(w, qPrintable(command))->trigger();
    const QRect frame(60, 50, 30, 30);
    const QImage taken =
        QGuiApplication::clipboard()->image().convertToFormat(QImage::Format_RGB32);
    MORVANE_COMPARE_PICTURES(taken, before.copy(frame), Words);
    if (command == "mnuCut") {
        QCOMPARE(committed(w).pixel(70, 60), qRgb(255, 255, 255));
        QCOMPARE(committed(w).pixel(20, 20), before.pixel(20, 20));
    }
    release(w, QPoint(90, 80));
    QVERIFY(!vars().ToolState.AntsDown);
    MORVANE_COMPARE_PICTURES(shown(w), committed(w), Words);
}

void TestSelectionWaits::historyWhileFloating_data()
{
    QTest::addColumn<QString>("button");
    QTest::newRow("undo") << "undo";
    QTest::newRow("redo") << "redo";
}

// Undo or redo while a paste floats: the paste keeps floating over the picture they show, and
// the click that places it stamps it there.
void TestSelectionWaits::historyWhileFloating()
{
    QFETCH(QString, button);
    AppFixture app;
    frmImage* w = pictureWindow(app);
    const QImage first = committed(w).copy();
    choose(app, "brush");
    app.main->Picture1->mseFore->setBackColor(rgb24(255, 0, 0));
    drag(w, QPoint(0, 90), {QPoint(119, 90)});
    if (button == "redo") w->DoUnDo();
    const QImage picture = randomPicture(20, 10, 6);
    QGuiApplication::clipboard()->setImage(picture);
    item(w, "mnuPasteNewSelection")->trigger();
    QTest::mouseClick(app.main->tbHorz->widgetForAction(app.command(button)), Qt::LeftButton);
    QCOMPARE(w->picImage->surface().Point(90, 90) == rgb24(255, 0, 0), button == "redo");
    QVERIFY(vars().ToolState.PasteFloating);
    QCOMPARE(shown(w).pixel(5, 5), picture.pixel(5, 5) | 0xff000000);
    drag(w, QPoint(3, 3), {});
    QVERIFY(!vars().ToolState.PasteFloating);
    QCOMPARE(committed(w).pixel(5, 5), picture.pixel(5, 5) | 0xff000000);
    QCOMPARE(committed(w).pixel(50, 50), first.pixel(50, 50));
}

void TestSelectionWaits::quitDuringMove_data()
{
    QTest::addColumn<bool>("floatOn");
    QTest::addColumn<MsgAnswer>("answer");
    QTest::newRow("Float Selection, Cancel") << true << MsgAnswer::Cancel;
    QTest::newRow("Float Selection, Yes") << true << MsgAnswer::Yes;
    QTest::newRow("no Float Selection, Cancel") << false << MsgAnswer::Cancel;
    QTest::newRow("no Float Selection, No") << false << MsgAnswer::No;
    QTest::newRow("no Float Selection, Yes") << false << MsgAnswer::Yes;
}

// The program is closed while the pointer still holds a moved selection: Yes saves what the
// window shows, Cancel keeps the move going and its release places the pixels.
void TestSelectionWaits::quitDuringMove()
{
    QFETCH(bool, floatOn);
    QFETCH(MsgAnswer, answer);
    AppFixture app;
    QPointer<frmImage> w = pictureWindow(app);
    const QString path = app.home.filePath("moved.bmp");
    w->setCaption(path);
    if (!floatOn) item(w, "mnuFloat")->trigger();
    w->setDirty();
    select(app, w, QPoint(10, 10), QPoint(40, 30));
    press(w, QPoint(15, 15));
    moveTo(w, QPoint(35, 25));
    const QImage atQuestion = shown(w).copy();
    app.prompts.answers.enqueue(answer);
    QCOMPARE(app.main->close(), answer != MsgAnswer::Cancel);
    letClosedWindowsGo();
    if (answer == MsgAnswer::Yes)
        MORVANE_COMPARE_PICTURES(QImage(path).convertToFormat(QImage::Format_RGB32), atQuestion,
                                 Words);
    QCOMPARE(w.isNull(), answer != MsgAnswer::Cancel);
    if (!w) return;
    moveTo(w, QPoint(36, 26));
    release(w, QPoint(36, 26));
    const ToolStateRecord& ts = vars().ToolState;
    QVERIFY(!ts.SelectionDragging && !ts.SelectionActive);
    MORVANE_COMPARE_PICTURES(shown(w), committed(w), Words);
    QCOMPARE(committed(w).pixel(31, 21), atQuestion.pixel(30, 20));
}

QTEST_MAIN(TestSelectionWaits)
#include "test_selection_waits.moc"
