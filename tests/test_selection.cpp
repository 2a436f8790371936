// The rectangle selection and the clipboard, driven through the canvas, the palette, the command
// toolbar, the image window's menus, its pop-up menu and the shortcuts.

#include "app/ColorPanel.h"
#include "support/AppFixture.h"
#include "support/PictureWords.h"
#include "tools/Overlays.h"

#include <QBuffer>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QTimer>

using namespace morvane;
using morvane::test::AppFixture;
using morvane::test::randomPicture;

namespace
{

constexpr QRgb kBlank = 0xFFFFFFFFu; // the window background of the standard scheme

// Sends a mouse event straight to the widget, and the handler has run by the time this returns, so
// tests can check state on the next line. `at` is in the widget's own coordinates, and the global
// position is derived from it because the event needs both to agree. `held` is the set of buttons
// down once the event has happened.
void send(QWidget* w, QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons held, QPoint at)
{
    QMouseEvent e(type, QPointF(at), QPointF(w->mapToGlobal(at)), button, held, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

// The pressed button is passed twice because Qt counts it among the held buttons in its own press
// event.
void press(frmImage* w, QPoint at, Qt::MouseButton b = Qt::LeftButton)
{
    send(w->picImage, QEvent::MouseButtonPress, b, b, at);
}

// Qt reports no causing button for a move, only the held ones. Passing `Qt::NoButton` as `held`
// turns the drag step into a plain hover, which the pointer tests use.
void moveTo(frmImage* w, QPoint at, Qt::MouseButtons held = Qt::LeftButton)
{
    send(w->picImage, QEvent::MouseMove, Qt::NoButton, held, at);
}

// By the time of a release the button no longer counts as held, hence `Qt::NoButton`.
void release(frmImage* w, QPoint at, Qt::MouseButton b = Qt::LeftButton)
{
    send(w->picImage, QEvent::MouseButtonRelease, b, Qt::NoButton, at);
}

// Presses, walks through the moves and releases at the last of them, so the release adds no jump
// of its own. An empty list gives a press and release at `from` with no move between them, which
// some tests need as a plain click.
void drag(frmImage* w, QPoint from, const QList<QPoint>& moves)
{
    press(w, from);
    for (QPoint p : moves)
        moveTo(w, p);
    release(w, moves.isEmpty() ? from : moves.back());
}

// Clicks the palette's real button instead of triggering the action, so the choice takes the same
// path as a user's.
void choose(AppFixture& app, const QString& key)
{
    QTest::mouseClick(app.main->tbVert->widgetForAction(app.tool(key)), Qt::LeftButton);
}

// The button has to be visible first. A failed `QVERIFY2` returns from this helper alone: the test
// is marked as failed, but the caller carries on with its next line.
void click(AppFixture& app, const QString& key)
{
    QAction* a = app.command(key);
    QVERIFY2(a->isVisible(), qPrintable(key));
    QTest::mouseClick(app.main->tbHorz->widgetForAction(a), Qt::LeftButton);
}

// Looks the action up by object name among the window's descendants. Callers use the result at
// once, so the name has to match an existing action.
QAction* item(frmImage* w, const char* name)
{
    return w->findChild<QAction*>(name);
}

// A window with a picture of random colours, its base step recorded.
frmImage* pictureWindow(AppFixture& app, int width = 120, int height = 100, quint32 seed = 1)
{
    frmImage* w = app.newImage(width, height);
    DrawingSurface& s = w->picImage->surface();
    s.setPicture(randomPicture(width, height, seed));
    s.commit();
    // This base step is why an untouched window has an `undoCount()` of 1 throughout the tests,
    // and why one edit gives 2.
    w->UpdateUndo();
    // Starts the window clean, so that a dirty flag seen later comes from the action under test.
    w->setDirtyFlag(false);
    return w;
}

// What the canvas shows at the moment, a floating paste included. The frame's lines are not part
// of it.
QImage shown(frmImage* w)
{
    return w->picImage->surface().image();
}

// The picture as last placed, without anything that still floats. Comparing it with `shown()`
// tells a paste in flight from one that has been dropped.
QImage committed(frmImage* w)
{
    return w->picImage->surface().picture();
}

// Chooses the tool anew and drags in two moves. The frame spans the difference of the two points,
// so `to` lies just outside it: (10, 10) to (40, 30) gives a 30 x 20 frame covering columns 10 to
// 39 and rows 10 to 29.
void select(AppFixture& app, frmImage* w, QPoint from, QPoint to)
{
    choose(app, "ants");
    drag(w, from, {from + QPoint(1, 1), to});
}

// Builds an expected picture. The image comes by value and detaches on the first `setPixel`, so
// the caller's copy stays as it was. `QRect::right()` is left + width - 1, which makes the
// inclusive loops cover exactly the rectangle: a width of 10 from 10 runs from 10 to 19. The
// rectangle must lie within the image.
QImage withBlock(QImage img, const QRect& r, QRgb c)
{
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            img.setPixel(x, y, c);
    return img;
}

// Builds the picture expected after a paste, working on its own copy of `base`. The intersection
// drops whatever would hang over the edge, and subtracting `at` finds the matching source pixel:
// with `at` = (50, 40), pixel (52, 41) comes from (2, 1) of `top`.
QImage pastedOver(QImage base, const QImage& top, QPoint at)
{
    const QRect r = QRect(at, top.size()).intersected(base.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            base.setPixel(x, y, top.pixel(x - at.x(), y - at.y()));
    return base;
}

// The clipboard may hand the image back in another pixel format, so it is brought to the one the
// tests build their pictures in. Without a picture on the clipboard the result is a null image.
QImage clipboardPicture()
{
    return QGuiApplication::clipboard()->image().convertToFormat(QImage::Format_RGB32);
}

// Setting text replaces the whole content, so a picture that was there before is gone too.
void putText(const QString& text)
{
    QGuiApplication::clipboard()->setText(text);
}

// Chooses an item of the pop-up menu once it shows; an empty name dismisses it.
void answerPopup(frmImage* w, const QString& name)
{
    // Call this before the press. The menu holds the press up until it closes, and the zero timer
    // fires from the event loop that runs meanwhile. With `w` as its context, a shot still pending
    // when the window is destroyed is dropped.
    QTimer::singleShot(0, w, [w, name] {
        QMenu* menu = w->mnuPopup;
        // Triggering an action from code does not close its menu, so the `close()` that follows is
        // needed for the waiting press to return.
        if (!name.isEmpty()) menu->findChild<QAction*>(name)->trigger();
        menu->close();
    });
}

// Gives the bytes of an image file in memory, which is how another program offers a picture: as
// encoded data under a MIME type, not as a `QImage`.
QByteArray encoded(const QImage& img, const char* format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    img.save(&buffer, format);
    return bytes;
}

} // namespace

// Qt Test runs each private slot as a test, and a slot with a `_data` partner once for each of its
// rows. Each test builds its own `AppFixture` and window, acts through mouse, menu, toolbar or
// keys, and then checks some of four things: the pictures, the history count, the dirty flag and
// the shared `vars().ToolState`. The clipboard belongs to the whole application, so tests that
// need particular content put it there themselves.
class TestSelection : public QObject
{
    Q_OBJECT
private slots:
    void antsDrag_data();
    void antsDrag();
    void clickLeavesNoSelection();
    void framesShowOnEveryColour_data();
    void framesShowOnEveryColour();
    void moveSelection_data();
    void moveSelection();
    void handPointer();
    void paintingStaysInside_data();
    void paintingStaysInside();
    void selectAllThenBrush();
    void pasteFloatDrop();
    void pasteKeepsItsPicture_data();
    void pasteKeepsItsPicture();
    void pasteLargerThanCanvas();
    void clipboardWithoutPicture_data();
    void clipboardWithoutPicture();
    void pictureTooLarge_data();
    void pictureTooLarge();
    void otherProgramsPictures_data();
    void otherProgramsPictures();
    void cutTenByTen();
    void deleteWithoutFrame();
    void cropFromToolbar();
    void pasteNewImageCaptions();
    void clearClipboard_data();
    void clearClipboard();
    void editMenuEnabling_data();
    void editMenuEnabling();
    void popupMenu_data();
    void popupMenu();
    void rightPressOnBorder();
    void popupAtPointer_data();
    void popupAtPointer();
    void emptySelection_data();
    void emptySelection();
    void selectAllOnePixel();
    void selectNoneDropsTool();
    void floatCheckToggles();
    void shortcuts();
    void shortcutsFollowState_data();
    void shortcutsFollowState();
};

void TestSelection::antsDrag_data()
{
    QTest::addColumn<QPoint>("from");
    QTest::addColumn<QList<QPoint>>("moves");
    QTest::addColumn<QRect>("frame");
    // The canvas is 100 x 80, so its last pixel is (99, 79). The drag to (150, 130) is held to
    // that point, which leaves a frame of 99 - 5 = 94 by 79 - 5 = 74.
    QTest::newRow("the 100 x 80 clamp")
        << QPoint(5, 5) << QList<QPoint>{{40, 40}, {150, 130}} << QRect(5, 5, 94, 74);
    // Dragging up and left must still give a frame with a positive size: the smaller coordinates
    // become the corner (10, 20), and the size is 60 - 10 by 50 - 20.
    QTest::newRow("bottom-right to top-left")
        << QPoint(60, 50) << QList<QPoint>{{40, 30}, {10, 20}} << QRect(10, 20, 50, 30);
    // Negative points are held to 0, so the frame reaches from (0, 0) to the start point.
    QTest::newRow("past the top-left")
        << QPoint(30, 30) << QList<QPoint>{{-20, -10}} << QRect(0, 0, 30, 30);
    // A drag along a straight line has moved, so it still leaves a shown and active selection
    // although it holds no pixels. `emptySelection` checks what the commands make of such a frame.
    QTest::newRow("width 0") << QPoint(30, 10) << QList<QPoint>{{30, 60}} << QRect(30, 10, 0, 50);
    QTest::newRow("height 0") << QPoint(30, 10) << QList<QPoint>{{70, 10}} << QRect(30, 10, 40, 0);
}

void TestSelection::antsDrag()
{
    QFETCH(QPoint, from);
    QFETCH(QList<QPoint>, moves);
    QFETCH(QRect, frame);
    AppFixture app;
    frmImage* w = pictureWindow(app, 100, 80);
    choose(app, "ants");
    press(w, from);
    for (QPoint p : moves)
        moveTo(w, p);
    // These checks belong before the release: `AntsDown` holds only while the button is down,
    // whereas `SelectionActive` is looked for after it.
    QVERIFY(vars().ToolState.AntsDown);
    QVERIFY(w->shRect->isVisible());
    QVERIFY(w->Timer1->isActive());
    release(w, moves.back());
    const ToolStateRecord& ts = vars().ToolState;
    QVERIFY(!ts.AntsDown);
    QVERIFY(ts.SelectionActive);
    QCOMPARE(w->shRect->rect().topLeft(), frame.topLeft());
    QCOMPARE(w->shRect->rect().size(), frame.size());
    // The clip area has to match the frame exactly, since copy, cut and crop are expected to take
    // just the pixels the frame encloses.
    QCOMPARE(w->picClip.clip().topLeft(), frame.topLeft());
    QCOMPARE(w->picClip.clip().size(), frame.size());
    QVERIFY(app.command("cut")->isVisible() && app.command("crop")->isVisible());
    // Dragging out a selection changes nothing.
    QVERIFY(!w->isDirty());
    QCOMPARE(w->undoCount(), 1);
}

void TestSelection::clickLeavesNoSelection()
{
    AppFixture app;
    frmImage* w = pictureWindow(app);
    const QImage before = committed(w);
    choose(app, "ants");
    // With no moves this is a bare click, so no frame may stay behind, unlike a drag that ends
    // with width 0.
    drag(w, QPoint(20, 20), {});
    QVERIFY(!w->shRect->isVisible());
    QVERIFY(!vars().ToolState.SelectionActive);
    // The next press is the tool's again, not a selection's drop.
    drag(w, QPoint(30, 30), {});
    // Had the first click left a selection active, the second would have dropped it, adding a
    // history step and setting the dirty flag. An unchanged count of 1 shows that did not happen.
    QVERIFY(!w->isDirty());
    QCOMPARE(w->undoCount(), 1);
    MORVANE_COMPARE_PICTURES(committed(w), before, Words);
}

void TestSelection::framesShowOnEveryColour_data()
{
    QTest::addColumn<QColor>("colour");
    QTest::newRow("black") << QColor(0, 0, 0);
    QTest::newRow("white") << QColor(255, 255, 255);
    // The hard case for a frame drawn by inverting colours: 128 inverts to 127, which nobody could
    // see.
    QTest::newRow("middle grey") << QColor(128, 128, 128);
    QTest::newRow("red") << QColor(255, 0, 0);
    QTest::newRow("dark blue") << QColor(20, 20, 90);
}

// Along the frame, in both of its patterns, a good part of the pixels stands out from the picture.
void TestSelection::framesShowOnEveryColour()
{
    QFETCH(QColor, colour);
    AppFixture app;
    frmImage* w = app.newImage(80, 60);
    QImage plain(80, 60, QImage::Format_RGB32);
    plain.fill(colour);
    w->picImage->surface().setPicture(plain);
    select(app, w, QPoint(10, 10), QPoint(60, 50));
    for (int tick = 0; tick < 2; ++tick) {
        // `grab()` renders the widget along with its children, so the frame's lines are in this
        // picture, while `shown()` would give the canvas pixels without them.
        const QImage screen = w->picImage->grab().toImage().convertToFormat(QImage::Format_RGB32);
        int standOut = 0, total = 0;
        for (int x = 10; x < 60; ++x) {
            // The frame is 50 x 40 from (10, 10), so its top line is row 10 and its bottom line
            // row 49. With columns 10 to 59 that makes 100 samples.
            for (int y : {10, 49}) {
                const QColor c = screen.pixelColor(x, y);
                ++total;
                // A pixel stands out when its red, green and blue differences add up to more than
                // 200 of a possible 765.
                if (std::abs(c.red() - colour.red()) + std::abs(c.green() - colour.green()) +
                        std::abs(c.blue() - colour.blue()) >
                    200)
                    ++standOut;
            }
        }
        // A third is enough because a dashed line leaves gaps. Of 100 samples at least 34 must
        // stand out, since 33 * 3 is only 99.
        QVERIFY2(standOut * 3 >= total, qPrintable(QString("%1 of %2").arg(standOut).arg(total)));
        const BorderStyle before = w->shRect->borderStyle();
        // Runs the event loop until the timer switches the border style, for at most 1.5 seconds.
        // The second round then measures the other pattern, and its own wait proves that the
        // switching goes on.
        QTRY_VERIFY_WITH_TIMEOUT(w->shRect->borderStyle() != before, 1500);
    }
}

void TestSelection::moveSelection_data()
{
    QTest::addColumn<bool>("floatChecked");
    QTest::addColumn<QPoint>("pressAt");
    QTest::addColumn<QList<QPoint>>("moves");
    QTest::addColumn<QPoint>("landing"); // where the frame's pixels end up
    QTest::addColumn<int>("steps");      // history steps the move adds
    // The distance between press and release is what counts: from x = 20 to x = 40 is 20, so the
    // frame's corner goes from 10 to 30. A floating move leaves the original pixels in place and
    // adds one step.
    QTest::newRow("float, 20 right")
        << true << QPoint(20, 15) << QList<QPoint>{{30, 15}, {40, 15}} << QPoint(30, 10) << 1;
    // Without float the source area is blanked as a step of its own, and the drop adds the second.
    QTest::newRow("no float, 20 right")
        << false << QPoint(20, 15) << QList<QPoint>{{30, 15}, {40, 15}} << QPoint(30, 10) << 2;
    // A press outside the frame does not carry it along: the pointer travels by (5, 5), but the
    // pixels land where they were. The release still counts as a drop and adds its step.
    QTest::newRow("float, press outside")
        << true << QPoint(100, 80) << QList<QPoint>{{105, 85}} << QPoint(10, 10) << 1;
    QTest::newRow("no float, press outside")
        << false << QPoint(100, 80) << QList<QPoint>{{105, 85}} << QPoint(10, 10) << 2;
}

void TestSelection::moveSelection()
{
    QFETCH(bool, floatChecked);
    QFETCH(QPoint, pressAt);
    QFETCH(QList<QPoint>, moves);
    QFETCH(QPoint, landing);
    QFETCH(int, steps);
    AppFixture app;
    frmImage* w = pictureWindow(app);
    const QImage before = committed(w);
    // The item starts out checked, so a single trigger turns floating off.
    if (!floatChecked) item(w, "mnuFloat")->trigger();
    QCOMPARE(w->mnuFloat->isChecked(), floatChecked);
    select(app, w, QPoint(10, 10), QPoint(40, 30));
    const QRect frame(10, 10, 30, 20);
    QCOMPARE(w->shRect->rect(), frame);
    // Taken before the press, because without float the press itself blanks this area.
    const QImage selected = before.copy(frame);
    press(w, pressAt);
    QVERIFY(vars().ToolState.SelectionDragging);
    // Without float the blanking is recorded at the press, before any move, so the count is 2
    // already.
    QCOMPARE(w->undoCount(), floatChecked ? 1 : 2);
    for (QPoint p : moves)
        moveTo(w, p);
    release(w, moves.back());
    // Blank first, then paste, in the order the program works. Where the landing overlaps the
    // source, as with a frame 30 wide moved by 20, the moved pixels must win over the blank ones.
    QImage expected = floatChecked ? before : withBlock(before, frame, kBlank);
    expected = pastedOver(expected, selected, landing);
    MORVANE_COMPARE_PICTURES(committed(w), expected, Words);
    MORVANE_COMPARE_PICTURES(shown(w), expected, Words);
    QVERIFY(w->isDirty());
    QCOMPARE(w->undoCount(), 1 + steps);
    QVERIFY(!w->shRect->isVisible() && !w->Timer1->isActive());
    const ToolStateRecord& ts = vars().ToolState;
    QVERIFY(!ts.SelectionActive && !ts.SelectionDragging);
    QCOMPARE(w->canvasPointer(), QString("pencil"));
    // Undoing exactly the steps the move added must bring back the original, which also shows that
    // no step was left out or recorded twice.
    for (int i = 0; i < steps; ++i)
        w->DoUnDo();
    MORVANE_COMPARE_PICTURES(committed(w), before, Words);
}

void TestSelection::handPointer()
{
    AppFixture app;
    frmImage* w = pictureWindow(app);
    select(app, w, QPoint(10, 10), QPoint(40, 30));
    // No button is held, so these moves hover and change nothing but the pointer.
    moveTo(w, QPoint(20, 20), Qt::NoButton);
    QCOMPARE(w->canvasPointer(), QString("hand"));
    moveTo(w, QPoint(10, 20), Qt::NoButton); // on the border: not inside
    QCOMPARE(w->canvasPointer(), QString("pencil"));
    moveTo(w, QPoint(60, 60), Qt::NoButton);
    QCOMPARE(w->canvasPointer(), QString("pencil"));
}

void TestSelection::paintingStaysInside_data()
{
    QTest::addColumn<QString>("tool");
    QTest::addColumn<QPoint>("from");
    QTest::addColumn<QPoint>("to");
    // Stroke and press both start outside the 40 x 30 frame and cross it, so the tool has to be
    // limited pixel by pixel and not by where it was pressed.
    QTest::newRow("brush from outside") << "brush" << QPoint(5, 30) << QPoint(110, 35);
    QTest::newRow("eraser across") << "erase" << QPoint(30, 5) << QPoint(35, 95);
    // Works within a few pixels of the frame's top-left corner at (20, 20), where scattered dots
    // are likeliest to cross the edge.
    QTest::newRow("spray at the edge") << "spray" << QPoint(21, 21) << QPoint(25, 24);
    QTest::newRow("fill inside") << "flood" << QPoint(40, 30) << QPoint(40, 30);
}

// With a frame shown, no pixel outside it changes, and the clip area takes the painted pixels.
void TestSelection::paintingStaysInside()
{
    QFETCH(QString, tool);
    QFETCH(QPoint, from);
    QFETCH(QPoint, to);
    AppFixture app;
    // A plain new window instead of random colours: a fill then has one even area to spread over,
    // which makes the number of pixels it changes exact.
    frmImage* w = app.newImage(120, 100);
    w->UpdateUndo();
    const QImage before = committed(w).copy();
    app.main->Picture1->mseFore->setBackColor(rgb24(255, 0, 0));
    app.main->Picture1->mseBack->setBackColor(rgb24(0, 0, 255));
    app.main->Picture1->txtDrawWidth->setText("9");
    select(app, w, QPoint(20, 20), QPoint(60, 50));
    const QRect frame(20, 20, 40, 30);
    choose(app, tool);
    QVERIFY(w->shRect->isVisible());
    // Choosing another tool ends the active selection but keeps the frame on screen. The next
    // press therefore paints inside the frame instead of dragging the selection.
    QVERIFY(!vars().ToolState.SelectionActive);
    press(w, from);
    moveTo(w, (from + to) / 2);
    moveTo(w, to);
    release(w, to);
    const QImage after = committed(w);
    int inside = 0;
    for (int y = 0; y < after.height(); ++y)
        for (int x = 0; x < after.width(); ++x) {
            const bool changed = after.pixel(x, y) != before.pixel(x, y);
            if (!frame.contains(x, y))
                QVERIFY2(!changed, qPrintable(QString("%1,%2").arg(x).arg(y)));
            // Counts the changed pixels, `true` adding 1. Without the check that follows, a tool
            // that painted nothing at all would pass.
            inside += changed;
        }
    QVERIFY(inside > 0);
    // The fill must reach every pixel of the frame, 40 * 30 = 1200, while the loop above has shown
    // that it changed none of the other 10800.
    if (tool == "flood") QCOMPARE(inside, frame.width() * frame.height());
    MORVANE_COMPARE_PICTURES(shown(w), after, Words);
    QVERIFY(!w->picTemp->isVisible() && !w->shFr->isVisible());
    QVERIFY(w->isDirty());
    QCOMPARE(w->undoCount(), 2);
    // The frame still confines, and a copy now takes the painted pixels.
    QVERIFY(w->shRect->isVisible());
    item(w, "mnuCopy")->trigger();
    MORVANE_COMPARE_PICTURES(clipboardPicture(), after.copy(frame), Words);
    w->DoUnDo();
    MORVANE_COMPARE_PICTURES(committed(w), before, Words);
}

void TestSelection::selectAllThenBrush()
{
    AppFixture app;
    frmImage* w = pictureWindow(app);
    const QImage before = committed(w);
    click(app, "selectall");
    QCOMPARE(w->shRect->rect(), QRect(0, 0, 120, 100));
    QVERIFY(vars().ToolState.SelectionActive);
    choose(app, "brush");
    app.main->Picture1->txtDrawWidth->setText("1");
    app.main->Picture1->mseFore->setBackColor(rgb24(1, 2, 3));
    press(w, QPoint(0, 50));
    moveTo(w, QPoint(60, 50));
    // The stroke goes into the buffer, shown over the canvas; the canvas waits for the release.
    QVERIFY(w->picTemp->isVisible());
    QCOMPARE(w->picTemp->surface().Point(30, 50), rgb24(1, 2, 3));
    moveTo(w, QPoint(119, 50));
    release(w, QPoint(119, 50));
    // Both ends matter here: the frame of Select All has to let the stroke reach column 0 as well
    // as column 119.
    for (int x = 0; x < 120; ++x)
        QCOMPARE(w->picImage->surface().Point(x, 50), rgb24(1, 2, 3));
    // With a width of 1 the line stays in row 50, so rows 0 to 49 must be as before.
    MORVANE_COMPARE_PICTURES(committed(w).copy(0, 0, 120, 50), before.copy(0, 0, 120, 50), Words);
    QCOMPARE(w->undoCount(), 2);
    QVERIFY(!w->picTemp->isVisible());
}

void TestSelection::pasteFloatDrop()
{
    AppFixture app;
    frmImage* w = pictureWindow(app);
    const QImage before = committed(w);
    const QImage picture = randomPicture(40, 30, 9);
    QGuiApplication::clipboard()->setImage(picture);
    // Brings the toolbar up to date with the clipboard, as `click()` insists on a visible button.
    w->setHorzButtons();
    click(app, "paste");
    QVERIFY(vars().ToolState.PasteFloating);
    // The frame is two pixels wider and higher than the 40 x 30 picture, yet the picture itself is
    // drawn from (0, 0), as the comparison of the shown canvas confirms.
    QCOMPARE(w->shRect->rect(), QRect(0, 0, 42, 32));
    QVERIFY(w->shRect->isVisible() && w->Timer1->isActive());
    MORVANE_COMPARE_PICTURES(shown(w), pastedOver(before, picture, QPoint(0, 0)), Words);
    MORVANE_COMPARE_PICTURES(committed(w), before, Words); // floating, not yet placed
    moveTo(w, QPoint(20, 20), Qt::NoButton);
    QCOMPARE(w->canvasPointer(), QString("hand"));
    press(w, QPoint(10, 10));
    moveTo(w, QPoint(35, 30));
    moveTo(w, QPoint(60, 50));
    release(w, QPoint(60, 50));
    // The press at (10, 10) and the release at (60, 50) are (50, 40) apart. The paste started at
    // (0, 0), so that is where it lands.
    const QImage expected = pastedOver(before, picture, QPoint(50, 40));
    MORVANE_COMPARE_PICTURES(committed(w), expected, Words);
    MORVANE_COMPARE_PICTURES(shown(w), expected, Words);
    QVERIFY(!vars().ToolState.PasteFloating && !vars().ToolState.PasteMoving);
    QVERIFY(!w->shRect->isVisible());
    QVERIFY(w->isDirty());
    // Floating recorded nothing; the drop adds the one step, so a single undo takes the whole
    // paste away.
    QCOMPARE(w->undoCount(), 2);
    w->DoUnDo();
    MORVANE_COMPARE_PICTURES(committed(w), before, Words);
}

void TestSelection::pasteKeepsItsPicture_data()
{
    QTest::addColumn<QString>("meanwhile");
    QTest::newRow("clipboard emptied") << "empty";
    QTest::newRow("another picture") << "picture";
    QTest::newRow("text") << "text";
}

// Another program changing the clipboard while the paste floats changes nothing that floats.
void TestSelection::pasteKeepsItsPicture()
{
    QFETCH(QString, meanwhile);
    AppFixture app;
    frmImage* w = pictureWindow(app);
    const QImage before = committed(w);
    const QImage picture = randomPicture(40, 30, 9);
    QGuiApplication::clipboard()->setImage(picture);
    item(w, "mnuPasteNewSelection")->trigger();
    // The clipboard changes between this press and the first move, so both the redrawing while it
    // moves and the final drop have to work from a picture kept since the paste.
    press(w, QPoint(5, 5));
    if (meanwhile == "empty")
        QGuiApplication::clipboard()->clear();
    else if (meanwhile == "picture")
        QGuiApplication::clipboard()->setImage(randomPicture(40, 30, 10));
    else
        putText("hello");
    moveTo(w, QPoint(15, 25));
    moveTo(w, QPoint(25, 45));
    release(w, QPoint(25, 45));
    MORVANE_COMPARE_PICTURES(committed(w), pastedOver(before, picture, QPoint(20, 40)), Words);
}

void TestSelection::pasteLargerThanCanvas()
{
    AppFixture app;
    frmImage* w = pictureWindow(app, 100, 80);
    const QImage picture = randomPicture(200, 150, 5);
    QGuiApplication::clipboard()->setImage(picture);
    item(w, "mnuPasteNewSelection")->trigger();
    // A press and release without a move drops the paste where it floats.
    drag(w, QPoint(50, 50), {});
    // The canvas keeps its size and the paste is cut off at its edges, so the top-left 100 x 80 of
    // the 200 x 150 picture remains.
    QCOMPARE(w->picImage->surface().size(), QSize(100, 80));
    MORVANE_COMPARE_PICTURES(committed(w), picture.copy(0, 0, 100, 80), Words);
    QCOMPARE(w->undoCount(), 2);
}

void TestSelection::clipboardWithoutPicture_data()
{
    QTest::addColumn<QString>("content");
    QTest::newRow("empty") << "";
    QTest::newRow("text") << "some words";
}

// Text is no picture: pastes do nothing, the toolbar's "pastenew" says so.
void TestSelection::clipboardWithoutPicture()
{
    QFETCH(QString, content);
    AppFixture app;
    frmImage* w = pictureWindow(app);
    const QImage before = committed(w);
    // The "empty" row touches nothing, so it relies on the clipboard holding no picture when the
    // test begins.
    if (!content.isEmpty()) putText(content);
    w->setHorzButtons();
    QVERIFY(!app.command("paste")->isVisible() && !app.command("pastenew")->isVisible());
    item(w, "mnuPasteNewSelection")->trigger();
    item(w, "mnuPasteNewImage")->trigger();
    QVERIFY(!vars().ToolState.PasteFloating && !w->shRect->isVisible());
    QCOMPARE(app.main->imageWindows().size(), 1);
    MORVANE_COMPARE_PICTURES(shown(w), before, Words);
    QVERIFY(app.prompts.messages.isEmpty());
    // The button is hidden without a picture, so it is shown by force here. That reaches the
    // command's own check and its message, which the menu items above do without.
    app.command("pastenew")->setVisible(true);
    click(app, "pastenew");
    QCOMPARE(app.prompts.texts(), QStringList{"No Image on Clipboard."});
    QCOMPARE(app.main->imageWindows().size(), 1);
}

void TestSelection::pictureTooLarge_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("as new selection") << "mnuPasteNewSelection";
    QTest::newRow("as new image") << "mnuPasteNewImage";
    QTest::newRow("toolbar paste in new image") << "pastenew";
}

// A picture another program offers that is larger than Morvane opens gets the message an opened
// file would, and nothing changes.
void TestSelection::pictureTooLarge()
{
    QFETCH(QString, how);
    AppFixture app;
    frmImage* w = pictureWindow(app);
    // The selection is there to show that a refused paste leaves the frame standing.
    select(app, w, QPoint(10, 10), QPoint(40, 30));
    // 9000 x 9000 of one colour packs small.
    QImage huge(9000, 9000, QImage::Format_Grayscale8);
    huge.fill(0);
    auto* data = new QMimeData;
    data->setData("image/png", encoded(huge, "PNG"));
    // Lets go of the decoded image, 81 million bytes at one per pixel, before the program gets to
    // work on the encoded one.
    huge = QImage();
    // The clipboard takes ownership of `data`, so it must not be deleted here.
    QGuiApplication::clipboard()->setMimeData(data);
    w->setHorzButtons();
    if (how == "pastenew")
        click(app, how);
    else
        item(w, qPrintable(how))->trigger();
    QCOMPARE(app.prompts.messages.size(), 1);
    QVERIFY(app.prompts.texts().first().startsWith("7 - "));
    QVERIFY(app.prompts.messages.first().details.contains("9000 x 9000"));
    QCOMPARE(app.main->imageWindows().size(), 1);
    QVERIFY(!vars().ToolState.PasteFloating);
    QVERIFY(w->shRect->isVisible());
    QCOMPARE(w->undoCount(), 1);
}

void TestSelection::otherProgramsPictures_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("format");
    QTest::newRow("png") << "image/png"
                         << "PNG";
    QTest::newRow("bmp") << "image/bmp"
                         << "BMP";
}

// What another program offers pastes as a new image and as a floating selection.
void TestSelection::otherProgramsPictures()
{
    QFETCH(QString, type);
    QFETCH(QString, format);
    AppFixture app;
    frmImage* w = pictureWindow(app);
    const QImage before = committed(w);
    const QImage picture = randomPicture(16, 12, 3);
    auto* data = new QMimeData;
    data->setData(type, encoded(picture, qPrintable(format)));
    // The offer carries text beside the picture, and the picture has to be found all the same.
    data->setText("a picture");
    QGuiApplication::clipboard()->setMimeData(data);
    w->setHorzButtons();
    QVERIFY(app.command("paste")->isVisible() && app.command("pastenew")->isVisible());
    click(app, "paste");
    // The first paste is dropped, (5, 5) from where it floated, before the next command is tried.
    drag(w, QPoint(1, 1), {QPoint(6, 6)});
    MORVANE_COMPARE_PICTURES(committed(w), pastedOver(before, picture, QPoint(5, 5)), Words);
    click(app, "pastenew");
    // The new window is expected to become the active one. If it had not opened, this would still
    // be `w`, which the next check catches.
    frmImage* pasted = app.main->activeImage();
    QVERIFY(pasted != w);
    MORVANE_COMPARE_PICTURES(committed(pasted), picture, Words);
    QVERIFY(app.prompts.messages.isEmpty());
}

void TestSelection::cutTenByTen()
{
    AppFixture app;
    frmImage* w = pictureWindow(app);
    const QImage before = committed(w);
    select(app, w, QPoint(10, 10), QPoint(20, 20));
    click(app, "cut");
    MORVANE_COMPARE_PICTURES(clipboardPicture(), before.copy(10, 10, 10, 10), Words);
    MORVANE_COMPARE_PICTURES(committed(w), withBlock(before, QRect(10, 10, 10, 10), kBlank), Words);
    QCOMPARE(w->undoCount(), 2);
    QVERIFY(w->isDirty());
    QVERIFY(!w->shRect->isVisible() && !vars().ToolState.SelectionActive);
    // The selection ended with the cut, so the toolbar has to withdraw the button that depends on
    // it.
    QVERIFY(!app.command("cut")->isVisible());
    w->DoUnDo();
    MORVANE_COMPARE_PICTURES(committed(w), before, Words);
}

void TestSelection::deleteWithoutFrame()
{
    AppFixture app;
    frmImage* w = pictureWindow(app);
    const QImage before = committed(w);
    item(w, "mnuDelete")->trigger();
    // A key press reaches the shortcut only while the main window is active, so the test waits for
    // that before pressing Delete. The menu item and the key are two routes to the same command,
    // and neither may act without a frame.
    app.main->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(app.main.get()));
    QTest::keyClick(app.main.get(), Qt::Key_Delete);
    MORVANE_COMPARE_PICTURES(committed(w), before, Words);
    QCOMPARE(w->undoCount(), 1);
    QVERIFY(!w->isDirty());
}

void TestSelection::cropFromToolbar()
{
    AppFixture app;
    frmImage* w = pictureWindow(app);
    const QImage before = committed(w);
    select(app, w, QPoint(20, 30), QPoint(70, 70));
    QCOMPARE(w->shRect->rect(), QRect(20, 30, 50, 40));
    click(app, "crop");
    const QImage cropped = before.copy(20, 30, 50, 40);
    QCOMPARE(w->picImage->surface().size(), QSize(50, 40));
    MORVANE_COMPARE_PICTURES(committed(w), cropped, Words);
    // Cropping also leaves the cut-out on the clipboard.
    MORVANE_COMPARE_PICTURES(clipboardPicture(), cropped, Words);
    // The command's step and the button's own.
    QCOMPARE(w->undoCount(), 3);
    QVERIFY(w->isDirty());
    QVERIFY(!w->shRect->isVisible());
    const ToolStateRecord& ts = vars().ToolState;
    QVERIFY(!ts.SelectionActive && !ts.PasteFloating && !ts.SelectionDragging);
    // Both steps hold the cropped picture, so the first undo changes nothing visible. The second
    // gets back to the base step with its 120 x 100 pixels, and one redo returns to 50 x 40.
    w->DoUnDo();
    MORVANE_COMPARE_PICTURES(shown(w), cropped, Words);
    // A tool is chosen (automatic sizing is off), yet the whole picture comes back with its size.
    QVERIFY(!w->picImage->autoSize());
    w->DoUnDo();
    QCOMPARE(w->picImage->surface().size(), before.size());
    MORVANE_COMPARE_PICTURES(shown(w), before, Words);
    w->DoReDo();
    QCOMPARE(w->picImage->surface().size(), QSize(50, 40));
    MORVANE_COMPARE_PICTURES(shown(w), cropped, Words);
}

void TestSelection::pasteNewImageCaptions()
{
    AppFixture app;
    frmImage* w = pictureWindow(app);
    const QImage picture = randomPicture(30, 20, 4);
    QGuiApplication::clipboard()->setImage(picture);
    click(app, "selectall");
    // Set after the first window exists, so the next two images have to be numbered 4 and 5.
    vars().ImageCount = 3;
    item(w, "mnuPasteNewImage")->trigger();
    // The source window's selection ends.
    QVERIFY(!w->shRect->isVisible() && !vars().ToolState.SelectionActive);
    // Pasting again shows that the picture stays on the clipboard and that the number goes up for
    // each new window.
    item(w, "mnuPasteNewImage")->trigger();
    QStringList captions;
    for (frmImage* image : app.main->imageWindows())
        if (image != w) {
            captions << image->caption();
            MORVANE_COMPARE_PICTURES(committed(image), picture, Words);
            // A pasted image has never been saved, so it starts out dirty although its history
            // holds just the base step.
            QVERIFY(image->isDirty());
            QCOMPARE(image->undoCount(), 1);
        }
    QCOMPARE(captions, (QStringList{"Image 4", "Image 5"}));
    QCOMPARE(w->undoCount(), 1);
}

void TestSelection::clearClipboard_data()
{
    QTest::addColumn<bool>("picture");
    QTest::newRow("text stays") << false;
    QTest::newRow("picture goes") << true;
}

void TestSelection::clearClipboard()
{
    QFETCH(bool, picture);
    AppFixture app;
    frmImage* w = pictureWindow(app);
    if (picture)
        QGuiApplication::clipboard()->setImage(randomPicture(5, 5, 1));
    else
        putText("keep me");
    w->setHorzButtons();
    item(w, "mnuClear")->trigger();
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    // `mimeData()` may be null once the clipboard is empty, hence the test before the call.
    QVERIFY(!data || !data->hasImage());
    // Clearing is meant for pictures: text the user copied elsewhere must survive it.
    if (!picture) QCOMPARE(QGuiApplication::clipboard()->text(), QString("keep me"));
    QVERIFY(!app.command("paste")->isVisible() && !app.command("pastenew")->isVisible());
    QCOMPARE(w->undoCount(), 1);
    QVERIFY(!w->isDirty());
}

void TestSelection::editMenuEnabling_data()
{
    QTest::addColumn<bool>("frame");
    QTest::addColumn<QString>("clipboard");
    QTest::newRow("nothing") << false << "";
    QTest::newRow("frame, text") << true << "text";
    QTest::newRow("picture") << false << "picture";
    QTest::newRow("frame and picture") << true << "picture";
}

void TestSelection::editMenuEnabling()
{
    QFETCH(bool, frame);
    QFETCH(QString, clipboard);
    AppFixture app;
    frmImage* w = pictureWindow(app);
    if (frame) select(app, w, QPoint(5, 5), QPoint(30, 30));
    if (clipboard == "text") putText("words");
    if (clipboard == "picture") QGuiApplication::clipboard()->setImage(randomPicture(3, 3, 1));
    QMenu* edit = w->findChild<QMenu*>("mnuEdit");
    // Emits the menu's signal without opening it, which is enough for the items to be enabled or
    // disabled afresh.
    QMetaObject::invokeMethod(edit, "aboutToShow");
    for (const char* name : {"mnuCut", "mnuCopy", "mnuDelete"})
        QCOMPARE(item(w, name)->isEnabled(), frame);
    // Paste depends on the clipboard alone and the three items above on the frame alone, so the
    // rows mix the two freely. Text on the clipboard does not enable Paste.
    QCOMPARE(item(w, "mnuPaste")->isEnabled(), clipboard == "picture");
    QCOMPARE(item(w, "mnuCut")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_X));
    QCOMPARE(item(w, "mnuPasteNewSelection")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_V));
}

void TestSelection::popupMenu_data()
{
    QTest::addColumn<QString>("choice");
    QTest::addColumn<bool>("frameAfter");
    QTest::addColumn<int>("stepsAfter");
    QTest::newRow("copy") << "mnuPopCopy" << true << 1;
    QTest::newRow("cut") << "mnuPopCut" << false << 2;
    QTest::newRow("delete") << "mnuPopDelete" << false << 2;
    QTest::newRow("cancel select") << "mnuPopCancelSelect" << false << 1;
    QTest::newRow("dismissed") << "" << true << 1;
}

void TestSelection::popupMenu()
{
    QFETCH(QString, choice);
    QFETCH(bool, frameAfter);
    QFETCH(int, stepsAfter);
    AppFixture app;
    frmImage* w = pictureWindow(app);
    const QImage before = committed(w);
    select(app, w, QPoint(10, 10), QPoint(40, 30));
    // Has to be set up before the right press, which does not return while the menu is open.
    answerPopup(w, choice);
    press(w, QPoint(20, 20), Qt::RightButton);
    release(w, QPoint(20, 20), Qt::RightButton);
    // Holds for every choice, even those that keep the frame. A leftover active selection would
    // make the next press start a move.
    QVERIFY(!vars().ToolState.SelectionActive);
    QVERIFY(!vars().ToolState.SelectionDragging);
    QCOMPARE(w->shRect->isVisible(), frameAfter);
    QCOMPARE(w->undoCount(), stepsAfter);
    if (choice == "mnuPopCopy")
        MORVANE_COMPARE_PICTURES(clipboardPicture(), before.copy(10, 10, 30, 20), Words);
    if (!frameAfter) return;
    // The frame still shown confines the next stroke of the tool.
    choose(app, "brush");
    // The stroke runs the full width of the canvas along row 20. The frame covers columns 10 to
    // 39, so columns 0 to 9 and 40 to 119 must stay untouched while the inside has to change.
    drag(w, QPoint(0, 20), {QPoint(119, 20)});
    const QImage after = committed(w);
    MORVANE_COMPARE_PICTURES(after.copy(0, 0, 10, 100), before.copy(0, 0, 10, 100), Words);
    MORVANE_COMPARE_PICTURES(after.copy(40, 0, 80, 100), before.copy(40, 0, 80, 100), Words);
    MORVANE_PICTURES_DIFFER(after.copy(10, 10, 30, 20), before.copy(10, 10, 30, 20), Words);
}

void TestSelection::popupAtPointer_data()
{
    QTest::addColumn<int>("num");
    QTest::addColumn<int>("den");
    QTest::newRow("100 %") << 1 << 1;
    QTest::newRow("25 %") << 1 << 4;
    QTest::newRow("33 %") << 1 << 3;
    QTest::newRow("50 %") << 1 << 2;
    QTest::newRow("200 %") << 2 << 1;
    QTest::newRow("300 %") << 3 << 1;
    QTest::newRow("800 %") << 8 << 1;
}

// The pop-up menu opens where the right button was pressed, whatever the view scale: the press
// reaches the tools as a picture point, which the canvas shows elsewhere but at 100 %.
void TestSelection::popupAtPointer()
{
    QFETCH(int, num);
    QFETCH(int, den);
    AppFixture app;
    frmImage* w = pictureWindow(app);
    select(app, w, QPoint(10, 10), QPoint(40, 30));
    const ViewScale scale(num, den);
    w->setViewScale(scale);
    QCOMPARE(w->viewScale(), scale);
    // Inside picture pixel (12, 12), off its square's corner when zoomed in, where it shows.
    for (OffsetScrollBar* bar : {w->hbarScroller, w->vbarScroller})
        if (bar->offsetMaximum() < 0) bar->setOffset(0);
    // The added half moves the point off the corner of the magnified pixel: 4 at 800 %, 1 at 200
    // %, and 0 wherever `num` is 1. A position worked back from the picture point would lose that
    // remainder and miss the pointer.
    const QPoint at = scale.toView(QPoint(12, 12)) + QPoint(num / 2, num / 2);
    // The pressed point has to lie within the visible part of the canvas, or it would be a place
    // no user could click.
    QVERIFY(w->picHolder->rect().contains(w->picImage->mapTo(w->picHolder, at)));
    QPoint shownAt;
    // Reads the position while the menu is open, then closes it so that the press can return.
    // `shownAt` is captured by reference, which works because this fires during the press, while
    // the variable is still alive.
    QTimer::singleShot(0, w, [w, &shownAt] {
        shownAt = w->mnuPopup->pos();
        w->mnuPopup->close();
    });
    press(w, at, Qt::RightButton);
    release(w, at, Qt::RightButton);
    QCOMPARE(shownAt, w->picImage->mapToGlobal(at));
    QVERIFY(w->shRect->isVisible());
}

// Inside means strictly inside: a right press on the frame's line starts a move instead.
void TestSelection::rightPressOnBorder()
{
    AppFixture app;
    frmImage* w = pictureWindow(app);
    select(app, w, QPoint(10, 10), QPoint(40, 30));
    int shown = 0;
    // Counts openings by the signal, which fires even if the menu is closed again at once.
    QObject::connect(w->mnuPopup, &QMenu::aboutToShow, [&] { ++shown; });
    answerPopup(w, ""); // in case it showed after all
    press(w, QPoint(10, 20), Qt::RightButton);
    QCOMPARE(shown, 0);
    QVERIFY(vars().ToolState.SelectionDragging);
    release(w, QPoint(10, 20), Qt::RightButton);
    QVERIFY(!w->shRect->isVisible());
    // The pointer did not move, but the release still drops the selection and records a step.
    QCOMPARE(w->undoCount(), 2);
}

void TestSelection::emptySelection_data()
{
    QTest::addColumn<QString>("command");
    QTest::newRow("copy") << "copy";
    QTest::newRow("cut") << "cut";
    QTest::newRow("crop") << "crop";
    QTest::newRow("delete") << "mnuDelete";
    QTest::newRow("move, no float") << "move";
}

// A frame of width 0 holds no pixels: the picture and the clipboard stay as they were.
void TestSelection::emptySelection()
{
    QFETCH(QString, command);
    AppFixture app;
    frmImage* w = pictureWindow(app);
    const QImage before = committed(w);
    // A picture of a size and seed used nowhere else in the test. If a command copied anything,
    // even a null image, the marker would be gone.
    const QImage marker = randomPicture(7, 7, 99);
    QGuiApplication::clipboard()->setImage(marker);
    choose(app, "ants");
    drag(w, QPoint(30, 10), {QPoint(30, 60)});
    QCOMPARE(w->shRect->rect().width(), 0);
    QVERIFY(w->shRect->isVisible());
    if (command == "move") {
        item(w, "mnuFloat")->trigger();
        // The press is beside the frame, since a width of 0 leaves no inside to hit. With float
        // off a move normally adds two steps, but with no pixels to blank or drop it must add
        // none.
        drag(w, QPoint(31, 20), {QPoint(40, 25), QPoint(60, 30)});
    } else if (command == "mnuDelete") {
        item(w, "mnuDelete")->trigger();
    } else {
        click(app, command);
    }
    MORVANE_COMPARE_PICTURES(committed(w), before, Words);
    MORVANE_COMPARE_PICTURES(shown(w), before, Words);
    MORVANE_COMPARE_PICTURES(clipboardPicture(), marker, Words);
    QCOMPARE(w->undoCount(), 1);
    QVERIFY(!w->isDirty());
}

void TestSelection::selectAllOnePixel()
{
    AppFixture app;
    frmImage* w = pictureWindow(app, 1, 1);
    // Select All covers the last row and column, which a drag cannot: a drag is held to the last
    // pixel, so on a 1 x 1 picture it would give width 0.
    item(w, "mnuAll")->trigger();
    QCOMPARE(w->shRect->rect(), QRect(0, 0, 1, 1));
    click(app, "copy");
    MORVANE_COMPARE_PICTURES(clipboardPicture(), committed(w), Words);
    QVERIFY(w->shRect->isVisible() && vars().ToolState.SelectionActive);
}

void TestSelection::selectNoneDropsTool()
{
    AppFixture app;
    frmImage* w = pictureWindow(app);
    select(app, w, QPoint(10, 10), QPoint(40, 30));
    // Changing the tool keeps the frame, so Select None now has both a frame and a chosen tool to
    // clear.
    choose(app, "brush");
    QVERIFY(app.tool("brush")->isChecked());
    click(app, "selectnone");
    QVERIFY(!w->shRect->isVisible() && !w->Timer1->isActive());
    QVERIFY(vars().ToolState.ActiveTool.isEmpty());
    QVERIFY(!vars().ToolState.SelectionActive);
    // No palette button may stay pressed once there is no active tool.
    for (QAction* a : app.main->tbVert->actions())
        QVERIFY(!a->isChecked());
    QCOMPARE(w->canvasPointer(), QString("pencil"));
}

void TestSelection::floatCheckToggles()
{
    AppFixture app;
    frmImage* w = pictureWindow(app);
    QAction* f = item(w, "mnuFloat");
    QCOMPARE(f->text(), QString("&Float Selection"));
    // Floating is on by default. Tests that want it off trigger the item once and count on this
    // starting state.
    QVERIFY(f->isChecked());
    f->trigger();
    QVERIFY(!f->isChecked());
    f->trigger();
    QVERIFY(f->isChecked());
}

// Ctrl+C, Ctrl+V, Ctrl+X and Del reach the active window's commands.
void TestSelection::shortcuts()
{
    AppFixture app;
    frmImage* w = pictureWindow(app);
    const QImage before = committed(w);
    app.main->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(app.main.get()));
    select(app, w, QPoint(10, 10), QPoint(20, 20));
    QTest::keyClick(app.main.get(), Qt::Key_C, Qt::ControlModifier);
    MORVANE_COMPARE_PICTURES(clipboardPicture(), before.copy(10, 10, 10, 10), Words);
    // Copying kept the selection, so Delete works on the same 10 x 10 area without selecting
    // again.
    QTest::keyClick(app.main.get(), Qt::Key_Delete);
    MORVANE_COMPARE_PICTURES(committed(w), withBlock(before, QRect(10, 10, 10, 10), kBlank), Words);
    QTest::keyClick(app.main.get(), Qt::Key_V, Qt::ControlModifier);
    QVERIFY(vars().ToolState.PasteFloating);
    // The paste starts at (0, 0) and is dragged by (50, 60), clear of the blanked area.
    drag(w, QPoint(1, 1), {QPoint(51, 61)});
    MORVANE_COMPARE_PICTURES(committed(w).copy(50, 60, 10, 10), before.copy(10, 10, 10, 10), Words);
    // Encloses exactly the block just dropped, columns 50 to 59 and rows 60 to 69.
    select(app, w, QPoint(50, 60), QPoint(60, 70));
    QTest::keyClick(app.main.get(), Qt::Key_X, Qt::ControlModifier);
    MORVANE_COMPARE_PICTURES(committed(w).copy(50, 60, 10, 10),
                             withBlock(before, QRect(0, 0, 120, 100), kBlank).copy(0, 0, 10, 10),
                             Words);
    // The base step, then one each for the delete, the dropped paste and the cut. The copy adds
    // none.
    QCOMPARE(w->undoCount(), 4);
}

void TestSelection::shortcutsFollowState_data()
{
    QTest::addColumn<QString>("atMenu"); // what the Edit menu saw when it last opened
    QTest::addColumn<QString>("change"); // made after it closed
    QTest::addColumn<QKeySequence>("key");
    QTest::addColumn<QString>("outcome");
    const QKeySequence copy(Qt::CTRL | Qt::Key_C), cut(Qt::CTRL | Qt::Key_X), del(Qt::Key_Delete),
        paste(Qt::CTRL | Qt::Key_V);
    // The menu was last opened with nothing selected, so its item was disabled. The shortcut must
    // work regardless once there is a selection.
    QTest::newRow("copy, selected after") << ""
                                          << "select" << copy << "copied";
    QTest::newRow("cut, selected after") << ""
                                         << "select" << cut << "cut";
    QTest::newRow("delete, selected after") << ""
                                            << "select" << del << "deleted";
    // The reverse case: the item was enabled when the menu closed, but the frame has gone since,
    // so the key must do nothing.
    QTest::newRow("copy, frame gone") << "frame"
                                      << "select none" << copy << "nothing";
    QTest::newRow("cut, frame gone") << "frame"
                                     << "select none" << cut << "nothing";
    QTest::newRow("delete, frame gone") << "frame"
                                        << "select none" << del << "nothing";
    QTest::newRow("paste, picture put after") << ""
                                              << "put picture" << paste << "pasted";
    QTest::newRow("paste, clipboard cleared") << "picture"
                                              << "clear" << paste << "nothing";
}

// The edit shortcuts follow the selection and the clipboard of the moment they are pressed,
// whatever the Edit menu showed when it was last opened.
void TestSelection::shortcutsFollowState()
{
    QFETCH(QString, atMenu);
    QFETCH(QString, change);
    QFETCH(QKeySequence, key);
    QFETCH(QString, outcome);
    AppFixture app;
    frmImage* w = pictureWindow(app);
    const QImage before = committed(w);
    const QRect area(10, 10, 10, 10);
    if (atMenu == "frame") select(app, w, area.topLeft(), area.topLeft() + QPoint(10, 10));
    if (atMenu == "picture") QGuiApplication::clipboard()->setImage(randomPicture(3, 3, 1));
    QMenu* edit = w->findChild<QMenu*>("mnuEdit");
    // Opens the menu for real so that its items take on the state of this moment, and closes it
    // before the change. Nothing reopens it afterwards, so what the items showed is out of date
    // when the key is pressed.
    edit->popup(app.main->mapToGlobal(QPoint(10, 10)));
    QVERIFY(QTest::qWaitForWindowExposed(edit));
    edit->close();
    if (change == "select") select(app, w, area.topLeft(), area.topLeft() + QPoint(10, 10));
    if (change == "select none") item(w, "mnuNone")->trigger();
    if (change == "put picture") QGuiApplication::clipboard()->setImage(randomPicture(3, 3, 1));
    if (change == "clear") QGuiApplication::clipboard()->clear();
    // The pop-up had the input, so the main window has to be active again before it can receive
    // the shortcut.
    app.main->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(app.main.get()));
    QTest::keySequence(app.main.get(), key);

    const QImage blanked = withBlock(before, area, kBlank);
    if (outcome == "copied" || outcome == "cut")
        MORVANE_COMPARE_PICTURES(clipboardPicture(), before.copy(area), Words);
    else if (outcome != "pasted")
        QVERIFY(QGuiApplication::clipboard()->image().isNull());
    // A paste still floats at this point, so the placed picture is unchanged and the count stays
    // at 1 in that row too.
    MORVANE_COMPARE_PICTURES(committed(w),
                             outcome == "cut" || outcome == "deleted" ? blanked : before, Words);
    QCOMPARE(vars().ToolState.PasteFloating, outcome == "pasted");
    QCOMPARE(w->undoCount(), outcome == "cut" || outcome == "deleted" ? 2 : 1);
}

// Supplies `main()` with the application object the widgets need. The include after it brings in
// the meta-object code, which is required because the `Q_OBJECT` class is declared in a source
// file.
QTEST_MAIN(TestSelection)
#include "test_selection.moc"
