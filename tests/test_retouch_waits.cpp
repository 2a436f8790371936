// The retouch brushes while other things happen: the window or the program closed while a
// soften dab lets events run, the other button pressed during a stroke, another tool, an Effects
// command, an undo or a zoom given mid-stroke, and clone strokes beside a selection frame or a
// floating paste. Afterwards the canvas shows what is committed and the history leads back.

#include "app/ColorPanel.h"
#include "image/frmBrightContrast.h"
#include "support/AppFixture.h"
#include "support/HookedPrompts.h"
#include "support/PictureWindows.h"
#include "tools/ClipboardPicture.h"
#include "tools/Overlays.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>
#include <QWheelEvent>

using namespace morvane;
using morvane::test::AppFixture;
using morvane::test::letClosedWindowsGo;
using morvane::test::pictureWindow;
using morvane::test::randomPicture;

namespace
{

void send(QWidget* w, QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons held, QPoint at)
{
    if (!w) return;
    QMouseEvent e(type, QPointF(at), QPointF(w->mapToGlobal(at)), button, held, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

void chooseRetouch(AppFixture& app, const QString& kind, const QString& width = "12")
{
    QTest::mouseClick(app.main->tbVert->widgetForAction(app.tool("retouch")), Qt::LeftButton);
    QComboBox* list = app.main->Picture1->cboRetouch;
    list->setCurrentIndex(list->findText(kind));
    app.main->Picture1->txtDrawWidth->setText(width);
    app.main->Picture1->mseFore->setBackColor(rgb24(255, 0, 0));
    app.main->Picture1->mseBack->setBackColor(rgb24(0, 0, 255));
}

void pickCloneSource(frmImage* w, QPoint at)
{
    send(w->picImage, QEvent::MouseButtonPress, Qt::RightButton, Qt::RightButton, at);
    send(w->picImage, QEvent::MouseButtonRelease, Qt::RightButton, Qt::NoButton, at);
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

// Undoes every step but the first: the canvas must then show the picture the window began with.
void undoAll(AppFixture& app, frmImage* w)
{
    QWidget* undo = app.main->tbHorz->widgetForAction(app.command("undo"));
    for (int i = 0; i < 20 && w->undoCount() > 1; ++i)
        QTest::mouseClick(undo, Qt::LeftButton);
}

// Nothing of a stroke is left half done: no flag up, the canvas shows what is committed.
void checkSettled(frmImage* w)
{
    QVERIFY(!vars().ToolState.RetouchDown);
    MORVANE_COMPARE_PICTURES(shown(w), committed(w), Words);
}

} // namespace

class TestRetouchWaits : public QObject
{
    Q_OBJECT
private slots:
    void closedDuringSoftenDab_data();
    void closedDuringSoftenDab();
    void otherButtonDuringStroke_data();
    void otherButtonDuringStroke();
    void commandDuringStroke_data();
    void commandDuringStroke();
    void cloneBesideSelection_data();
    void cloneBesideSelection();
    void sourceOfAnotherWindow_data();
    void sourceOfAnotherWindow();
    void copyDuringCloneStroke_data();
    void copyDuringCloneStroke();
};

void TestRetouchWaits::closedDuringSoftenDab_data()
{
    QTest::addColumn<bool>("onMove");
    QTest::addColumn<bool>("program");
    QTest::newRow("window, press dab") << false << false;
    QTest::newRow("window, move dab") << true << false;
    QTest::newRow("program, press dab") << false << true;
    QTest::newRow("program, move dab") << true << true;
}

// The soften dab lets events run; the window it paints on may close meanwhile. The press or
// move ends quietly, and the brush still works in the window left.
void TestRetouchWaits::closedDuringSoftenDab()
{
    QFETCH(bool, onMove);
    QFETCH(bool, program);
    AppFixture app;
    frmImage* other = pictureWindow(app, "Image 1", 1);
    frmImage* w = pictureWindow(app, "Image 2", 2);
    chooseRetouch(app, "Soften");
    if (program) {
        // An earlier change: quitting asks whether to save it, while the dab waits.
        w->setDirty();
        app.prompts.answers.enqueue(MsgAnswer::No);
        other->setDirtyFlag(false);
    }
    QPointer<frmImage> alive(w);
    QPointer<QWidget> canvas(w->picImage);
    bool closed = false;
    auto closeSoon = [&] {
        QTimer::singleShot(0, app.main.get(), [&] {
            closed = true;
            if (program)
                app.main->close();
            else
                w->subWindow()->close();
            letClosedWindowsGo();
        });
    };
    if (!onMove) closeSoon();
    send(canvas, QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, QPoint(40, 40));
    if (onMove) {
        closeSoon();
        send(canvas, QEvent::MouseMove, Qt::NoButton, Qt::LeftButton, QPoint(50, 42));
    }
    QVERIFY(closed); // under the dab, which let the timer run
    send(canvas, QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, QPoint(50, 42));
    letClosedWindowsGo();
    QVERIFY(closed);
    QVERIFY(!alive);
    if (program) {
        QVERIFY(app.prompts.answers.isEmpty()); // the save question was asked
        QVERIFY(app.main->imageWindows().isEmpty());
        return;
    }
    QVERIFY(!vars().ToolState.RetouchDown);
    app.main->mdiArea()->setActiveSubWindow(other->subWindow());
    const QImage before = committed(other).copy();
    send(other->picImage, QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, QPoint(30, 30));
    send(other->picImage, QEvent::MouseMove, Qt::NoButton, Qt::LeftButton, QPoint(60, 40));
    send(other->picImage, QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, QPoint(60, 40));
    checkSettled(other);
    MORVANE_PICTURES_DIFFER(committed(other), before, Words);
    QCOMPARE(other->undoCount(), 2);
}

void TestRetouchWaits::otherButtonDuringStroke_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("Soften") << "Soften";
    QTest::newRow("Clone") << "Clone";
    QTest::newRow("Glitter") << "Glitter";
}

// The right button pressed and released while the left one strokes, then the left released.
void TestRetouchWaits::otherButtonDuringStroke()
{
    QFETCH(QString, kind);
    AppFixture app;
    frmImage* w = pictureWindow(app);
    chooseRetouch(app, kind);
    const QImage before = committed(w).copy();
    if (kind == "Clone") pickCloneSource(w, QPoint(20, 20));
    PictureBox* c = w->picImage;
    const Qt::MouseButtons both = Qt::LeftButton | Qt::RightButton;
    send(c, QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, QPoint(60, 50));
    send(c, QEvent::MouseMove, Qt::NoButton, Qt::LeftButton, QPoint(70, 50));
    send(c, QEvent::MouseButtonPress, Qt::RightButton, both, QPoint(75, 52));
    send(c, QEvent::MouseMove, Qt::NoButton, both, QPoint(80, 55));
    send(c, QEvent::MouseButtonRelease, Qt::RightButton, Qt::LeftButton, QPoint(80, 55));
    send(c, QEvent::MouseMove, Qt::NoButton, Qt::LeftButton, QPoint(90, 60));
    send(c, QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, QPoint(90, 60));
    QCoreApplication::processEvents();
    checkSettled(w);
    MORVANE_PICTURES_DIFFER(committed(w), before, Words);
    undoAll(app, w);
    MORVANE_COMPARE_PICTURES(shown(w), before, Words);
}

void TestRetouchWaits::commandDuringStroke_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("command");
    for (const char* kind : {"Soften", "Clone", "Glitter"}) {
        for (const char* command :
             {"brush tool", "Effects Glitter", "Effects Soften", "Effects Clone", "turn",
              "turn a quarter", "flip", "undo", "zoom in", "zoom out", "zoom in keys",
              "zoom out keys", "Brightness from the list", "Contrast from the list",
              "brightness dialog", "right button"})
            QTest::newRow(qPrintable(QString("%1, %2").arg(kind, command))) << kind << command;
    }
}

// A command given while the button is held (for Soften, while the dab lets events run): the
// stroke ends cleanly and every step it left undoes back to the first picture.
void TestRetouchWaits::commandDuringStroke()
{
    QFETCH(QString, kind);
    QFETCH(QString, command);
    AppFixture app;
    frmImage* w = pictureWindow(app);
    chooseRetouch(app, kind);
    const QImage before = committed(w).copy();
    if (kind == "Clone") pickCloneSource(w, QPoint(20, 20));
    PictureBox* c = w->picImage;
    bool ran = false;
    const QString scaleBefore = w->viewScale().percentText();
    QTimer::singleShot(0, w, [&] {
        ran = true;
        if (command == "brush tool")
            QTest::mouseClick(app.main->tbVert->widgetForAction(app.tool("brush")), Qt::LeftButton);
        else if (command == "Effects Glitter")
            item(w, "mnuGlitter")->trigger();
        else if (command == "Effects Soften")
            item(w, "mnuSoften")->trigger();
        else if (command == "Effects Clone")
            item(w, "mnuClone")->trigger();
        else if (command == "turn a quarter")
            item(w, "mnu90")->trigger();
        else if (command.endsWith("keys"))
            QTest::keyClick(c, command.startsWith("zoom in") ? Qt::Key_Equal : Qt::Key_Minus,
                            Qt::ControlModifier);
        else if (command.endsWith("from the list")) {
            // Chosen with the keyboard, as a user does: the list opens the dialog.
            QComboBox* list = app.main->Picture1->cboRetouch;
            list->setCurrentIndex(list->findText(command.section(' ', 0, 0)) - 1);
            QTest::keyClick(list, Qt::Key_Down);
        } else if (command == "brightness dialog")
            item(w, "mnuBright")->trigger();
        else if (command == "right button") {
            const Qt::MouseButtons both = Qt::LeftButton | Qt::RightButton;
            send(c, QEvent::MouseButtonPress, Qt::RightButton, both, QPoint(64, 52));
            send(c, QEvent::MouseButtonRelease, Qt::RightButton, Qt::LeftButton, QPoint(64, 52));
        } else if (command == "turn")
            item(w, "mnu180")->trigger();
        else if (command == "flip")
            item(w, "mnuHorz")->trigger();
        else if (command == "undo")
            QTest::mouseClick(app.main->tbHorz->widgetForAction(app.command("undo")),
                              Qt::LeftButton);
        else {
            const int delta = command == "zoom in" ? 120 : -120;
            const QPointF at(w->width() / 2.0, w->height() / 2.0);
            QWheelEvent wheel(at, w->mapToGlobal(at), {}, {0, delta}, Qt::LeftButton,
                              Qt::ControlModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(w, &wheel);
        }
    });
    send(c, QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, QPoint(60, 50));
    send(c, QEvent::MouseMove, Qt::NoButton, Qt::LeftButton, QPoint(66, 50));
    QCoreApplication::processEvents();
    QVERIFY(ran);
    if (command.startsWith("zoom")) QVERIFY(w->viewScale().percentText() != scaleBefore);
    if (command.contains("list") || command.contains("dialog"))
        QVERIFY(frmBrightContrast::isLoaded());
    send(c, QEvent::MouseMove, Qt::NoButton, Qt::LeftButton, QPoint(72, 53));
    send(c, QEvent::MouseMove, Qt::NoButton, Qt::LeftButton, QPoint(80, 56));
    send(c, QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, QPoint(80, 56));
    QCoreApplication::processEvents();
    checkSettled(w);
    if (kind == "Clone" && !w->picClip.picture().isNull())
        MORVANE_COMPARE_PICTURES(w->picClip.picture(), committed(w), Words);
    undoAll(app, w);
    // Undo brings the first picture back whole, with its size, a quarter turn included.
    MORVANE_COMPARE_PICTURES(shown(w), before, Words);
}

void TestRetouchWaits::cloneBesideSelection_data()
{
    QTest::addColumn<QString>("state");
    QTest::newRow("frame shown") << "frame";
    QTest::newRow("paste floating") << "paste";
}

// A clone stroke while a selection frame shows or after a floating paste was placed: the stamp
// lands on the canvas itself, unconfined, and is committed as shown.
void TestRetouchWaits::cloneBesideSelection()
{
    QFETCH(QString, state);
    AppFixture app;
    frmImage* w = pictureWindow(app);
    const QImage before = committed(w).copy();
    chooseRetouch(app, "Clone", "10");
    // The selection and the paste take the clip area too: the source is picked after them.
    if (state == "frame") {
        item(w, "mnuAll")->trigger();
        QVERIFY(w->shRect->isVisible());
        vars().ToolState.SelectionActive = false; // a frame left showing after a command
    } else {
        QGuiApplication::clipboard()->setImage(randomPicture(30, 20, 3));
        item(w, "mnuPasteNewSelection")->trigger();
        QVERIFY(vars().ToolState.PasteFloating);
        // The first click places the paste.
        send(w->picImage, QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, QPoint(5, 5));
        send(w->picImage, QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, QPoint(5, 5));
        QVERIFY(!vars().ToolState.PasteFloating);
    }
    pickCloneSource(w, QPoint(20, 20));
    QVERIFY(vars().ToolState.CloneSourceSet);
    const QImage start = shown(w).copy();
    PictureBox* c = w->picImage;
    send(c, QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, QPoint(80, 60));
    send(c, QEvent::MouseMove, Qt::NoButton, Qt::LeftButton, QPoint(90, 62));
    send(c, QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, QPoint(90, 62));
    checkSettled(w);
    // The first stamp took the picked source whole.
    MORVANE_COMPARE_PICTURES(shown(w).copy(75, 55, 10, 10), start.copy(15, 15, 10, 10), Equal);
    undoAll(app, w);
    MORVANE_COMPARE_PICTURES(shown(w), before, Words);
}

void TestRetouchWaits::sourceOfAnotherWindow_data()
{
    QTest::addColumn<bool>("closeSourceWindow");
    QTest::addColumn<bool>("released");
    QTest::newRow("source window closed before the release") << true << false;
    QTest::newRow("source window closed after the release") << true << true;
    QTest::newRow("source window still open") << false << true;
}

// A clone source belongs to the window it was picked in. A left stroke in another window, whose
// clip area still holds an old selection, stamps nothing there; a source picked there works.
void TestRetouchWaits::sourceOfAnotherWindow()
{
    QFETCH(bool, closeSourceWindow);
    QFETCH(bool, released);
    AppFixture app;
    frmImage* other = pictureWindow(app, "Image 1", 1);
    // An earlier selection left the whole picture of then in the clip area.
    item(other, "mnuAll")->trigger();
    item(other, "mnuNone")->trigger();
    QVERIFY(!other->picClip.picture().isNull());
    other->picImage->surface().setPicture(randomPicture(120, 100, 5));
    other->UpdateUndo();
    frmImage* w = pictureWindow(app, "Image 2", 2);
    chooseRetouch(app, "Clone", "10");
    QPointer<frmImage> alive(w);
    send(w->picImage, QEvent::MouseButtonPress, Qt::RightButton, Qt::RightButton, QPoint(30, 30));
    if (released)
        send(w->picImage, QEvent::MouseButtonRelease, Qt::RightButton, Qt::NoButton,
             QPoint(30, 30));
    if (closeSourceWindow) {
        w->subWindow()->close();
        letClosedWindowsGo();
        QVERIFY(!alive);
    }
    app.main->mdiArea()->setActiveSubWindow(other->subWindow());
    const QImage before = committed(other).copy();
    PictureBox* c = other->picImage;
    send(c, QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, QPoint(60, 50));
    send(c, QEvent::MouseMove, Qt::NoButton, Qt::LeftButton, QPoint(70, 50));
    send(c, QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, QPoint(70, 50));
    checkSettled(other);
    MORVANE_COMPARE_PICTURES(committed(other), before, Words);
    // A source picked here works as ever.
    pickCloneSource(other, QPoint(20, 20));
    send(c, QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, QPoint(60, 50));
    send(c, QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, QPoint(60, 50));
    checkSettled(other);
    MORVANE_COMPARE_PICTURES(shown(other).copy(55, 45, 10, 10), before.copy(15, 15, 10, 10), Equal);
}

void TestRetouchWaits::copyDuringCloneStroke_data()
{
    QTest::addColumn<int>("moves");
    QTest::newRow("after the press") << 0;
    QTest::newRow("after the first move") << 1;
    QTest::newRow("after the source moved on") << 2;
}

// The clip area holds the clone source throughout the stroke: a Copy run while the button is
// held puts the source square as it now is on the clipboard. (The Edit menu and Ctrl+C offer
// Copy only while a selection frame is shown, so the command is called directly.)
void TestRetouchWaits::copyDuringCloneStroke()
{
    QFETCH(int, moves);
    AppFixture app;
    frmImage* w = pictureWindow(app);
    chooseRetouch(app, "Clone", "10");
    pickCloneSource(w, QPoint(20, 20));
    PictureBox* c = w->picImage;
    send(c, QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, QPoint(60, 50));
    const QPoint path[] = {{70, 50}, {80, 52}};
    for (int i = 0; i < moves; ++i)
        send(c, QEvent::MouseMove, Qt::NoButton, Qt::LeftButton, path[i]);
    clearClipboard();
    w->FileCopy();
    const QImage copied = readClipboardPicture().read.image;
    const QImage expected = committed(w).copy(w->picClip.clip());
    QCOMPARE(w->picClip.clip().size(), QSize(10, 10));
    QVERIFY(!copied.isNull());
    MORVANE_COMPARE_PICTURES(copied, expected, Words);
    send(c, QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, path[1]);
    checkSettled(w);
}

QTEST_MAIN(TestRetouchWaits)
#include "test_retouch_waits.moc"
