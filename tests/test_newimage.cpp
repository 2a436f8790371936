// New pictures, canvas size and picture resize through the options dialog, and the history as
// the image window and the toolbar show it.

#include "common/OptionsHandshake.h"
#include "image/frmNewOptions.h"
#include "support/AppFixture.h"
#include "support/OnShow.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

using namespace morvane;
using morvane::test::AppFixture;
using morvane::test::whenShown;

namespace
{

// The box loses the focus, as when the user tabs away (sent directly: window activation is
// not dependable on the offscreen platform).
void leaveBox(QLineEdit* box)
{
    // sendEvent delivers the event before it returns, so the dialog's focus handler has already
    // run and a test can check the other box on its next line.
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QCoreApplication::sendEvent(box, &out);
}

// Ends a wait that a failed check left open, so a failure never hangs the test.
struct CancelIfLeftOpen {
    // A failed QCOMPARE or QVERIFY returns from the callback at once, which skips the button press
    // that would have ended the wait. The destructor still runs on that path and cancels. After a
    // normal Ok or Cancel the dialog is already hidden and nothing more is sent.
    ~CancelIfLeftOpen()
    {
        frmNewOptions* dlg = frmNewOptions::instance();
        if (dlg->isVisible()) dlg->cancelClicked();
    }
};

// Answers the options dialog once it shows: texts (null leaves a box as it is), tick, button.
void answerOptions(const QString& width, const QString& height, int tick, bool ok)
{
    // Call this before the command that opens the dialog, because the command does not return
    // until the dialog is answered. The lambda copies its arguments since it runs after this
    // function has returned.
    whenShown(frmNewOptions::instance(), [=] {
        CancelIfLeftOpen guard;
        frmNewOptions* dlg = frmNewOptions::instance();
        if (!width.isNull()) dlg->txtWidth->setText(width);
        if (!height.isNull()) dlg->txtHeight->setText(height);
        // A tick of 1 sets the box, 0 clears it and -1 leaves it as the dialog shows it. It is
        // settled before the button is pressed, so the command sees the final state.
        if (tick >= 0) dlg->Check1->setChecked(tick == 1);
        QTest::mouseClick(ok ? dlg->PushButton10 : dlg->PushButton2, Qt::LeftButton);
    });
}

QImage canvasPicture(frmImage* w)
{
    return w->picImage->surface().image();
}

// Multiplying by the odd numbers 7 and 5 keeps red from repeating within 256 columns and green
// within 256 rows, so a picture shifted by a few pixels cannot match by chance. Pixel (10, 20),
// for example, is red 70, green 100, blue 30.
QImage gradient(int width, int height)
{
    QImage img(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            img.setPixel(x, y, qRgb(x * 7 % 256, y * 5 % 256, (x + y) % 256));
    return img;
}

} // namespace

// Qt Test runs the private slots in the order they are declared. A slot ending in _data supplies
// the rows for the slot of the same name, which then runs once per row.
class TestNewImage : public QObject
{
    Q_OBJECT
private slots:
    // Runs before each test and each data row. The dialog is a single shared object that keeps its
    // texts and tick, so without this a size typed in one test would show up in the next, and
    // dialogLayout could not count on 400 by 400.
    void init() { frmNewOptions::destroyInstance(); }
    void dialogLayout();
    void newWithDefaults();
    void cancelUsesUpNumber();
    void okRefusesSmallNumbers_data();
    void okRefusesSmallNumbers();
    void closeBoxEndsWaitAsCancel();
    void hugeSizeIsRefused_data();
    void hugeSizeIsRefused();
    void aspectArithmetic_data();
    void aspectArithmetic();
    void enterMovesFocus();
    void focusSelectsFirstThree();
    void resizeCanvas_data();
    void resizeCanvas();
    void filledCanvasStartsAtTopLeft();
    void resizeImageStretches();
    void resizeImageCancelKeepsEverything();
    void historyButtons();
    void undoChangeRedoOrder();
    void undoRestoresSizeWithAutoSize_data();
    void undoRestoresSizeWithAutoSize();
};

void TestNewImage::dialogLayout()
{
    frmNewOptions* dlg = frmNewOptions::instance();
    QCOMPARE(dlg->windowTitle(), QString("New Image Options"));
    QCOMPARE(dlg->txtWidth->text(), QString("400"));
    QCOMPARE(dlg->txtHeight->text(), QString("400"));
    QCOMPARE(dlg->Check1->text(), QString("Fill Drawing Area"));
    QVERIFY(!dlg->Check1->isChecked());
    QCOMPARE(dlg->PushButton10->text(), QString("Ok"));
    QCOMPARE(dlg->PushButton2->text(), QString("Cancel"));
    QCOMPARE(dlg->lblWidth->text(), QString("Width in Pixels"));
    QCOMPARE(dlg->lblHeight->text(), QString("Height in Pixels"));
    // Any character can be typed, but at most four.
    dlg->txtWidth->clear();
    // Typed as key events because the length limit applies to typing: the fifth character, "5", is
    // dropped. Other tests use setText to get past the limit.
    QTest::keyClicks(dlg->txtWidth, "12ab5");
    QCOMPARE(dlg->txtWidth->text(), QString("12ab"));
    // The number is read from the front of the text and stops at the first character that does not
    // fit, so "12ab" counts as 12.
    QCOMPARE(dlg->widthNumber(), 12.0);
}

// Follows File New through to the finished window: caption, size, white paper, clean state and a
// history that holds just the base step.
void TestNewImage::newWithDefaults()
{
    AppFixture app;
    // The caption is checked relative to the counter as it stands now, so the test does not depend
    // on how many pictures were counted before it.
    const int before = vars().ImageCount;
    answerOptions("400", "400", 0, true);
    frmImage::shared()->FileNew();
    QCOMPARE(app.main->imageWindows().size(), 1);
    frmImage* w = app.main->activeImage();
    QVERIFY(w);
    QCOMPARE(w->caption(), QString("Image %1").arg(before + 1));
    QCOMPARE(w->picImage->size(), QSize(400, 400));
    QCOMPARE(w->picImage->surface().Point(0, 0), rgb24(255, 255, 255));
    QCOMPARE(w->picImage->surface().Point(399, 399), rgb24(255, 255, 255));
    QVERIFY(!w->isDirty());
    // FileNew records the base step itself, while the tests that use app.newImage call UpdateUndo
    // for it. A single entry is the starting picture, with nothing before it to go back to, which
    // is why undo is disabled below.
    QCOMPARE(w->undoCount(), 1);
    QCOMPARE(w->uniqueNum(), 1);
    // FileNew is called on the shared window object, and that object must be gone afterwards while
    // the new picture stays listed in the main window.
    QVERIFY(!frmImage::sharedExists());
    QCOMPARE(vars().FileSizeValue.toString(), QString("Not Saved"));
    QVERIFY(!app.command("undo")->isEnabled());
    QVERIFY(!frmNewOptions::instance()->isVisible());
}

// The picture counter goes up even when the dialog is cancelled. If it stood at 5, the cancelled
// call takes 6 and the next picture is captioned "Image 7", hence before + 2.
void TestNewImage::cancelUsesUpNumber()
{
    AppFixture app;
    const int before = vars().ImageCount;
    answerOptions(QString(), QString(), -1, false);
    frmImage::shared()->FileNew();
    QVERIFY(app.main->imageWindows().isEmpty());
    // OptionsDone means that the wait is over, not that Ok was pressed, so it is set after Cancel
    // too.
    QVERIFY(vars().OptionsDone);
    answerOptions("30", "20", 0, true);
    frmImage::shared()->FileNew();
    QCOMPARE(app.main->activeImage()->caption(), QString("Image %1").arg(before + 2));
    QCOMPARE(app.main->activeImage()->picImage->size(), QSize(30, 20));
}

// Each row spoils one box and leaves a valid 10 in the other, so a check that looked at only one
// of them would let some rows through. Letters alone count as 0, and 0.5 is refused because it is
// below 1 even though it is above zero.
void TestNewImage::okRefusesSmallNumbers_data()
{
    QTest::addColumn<QString>("width");
    QTest::addColumn<QString>("height");
    QTest::newRow("zero") << "0"
                          << "10";
    QTest::newRow("empty") << "10"
                           << "";
    QTest::newRow("letters") << "ab"
                             << "10";
    QTest::newRow("fraction below one") << "0.5"
                                        << "10";
}

void TestNewImage::okRefusesSmallNumbers()
{
    QFETCH(QString, width);
    QFETCH(QString, height);
    AppFixture app;
    // Capturing the locals by reference works because the callback runs while FileNew is still
    // waiting inside this function.
    whenShown(frmNewOptions::instance(), [&] {
        CancelIfLeftOpen guard;
        frmNewOptions* dlg = frmNewOptions::instance();
        dlg->txtWidth->setText(width);
        dlg->txtHeight->setText(height);
        QTest::mouseClick(dlg->PushButton10, Qt::LeftButton);
        // Still waiting, texts as typed.
        QVERIFY(dlg->isVisible());
        QCOMPARE(dlg->txtWidth->text(), width);
        QVERIFY(!vars().OptionsDone);
        // The refused Ok leaves the dialog open, so Cancel has to end the wait or FileNew would
        // not return.
        QTest::mouseClick(dlg->PushButton2, Qt::LeftButton);
    });
    frmImage::shared()->FileNew();
    // Comparing the whole list also proves that the message came up exactly once.
    QCOMPARE(app.prompts.texts(), QStringList{"Width and Height must be 1 or greater."});
    QVERIFY(app.main->imageWindows().isEmpty());
}

void TestNewImage::closeBoxEndsWaitAsCancel()
{
    AppFixture app;
    whenShown(frmNewOptions::instance(), [] { frmNewOptions::instance()->close(); });
    // The handshake is called directly, without a picture command around it. Its result is false
    // for a cancel, and closing the window must set both flags just as the Cancel button does.
    QVERIFY(!OptionsHandshake(frmNewOptions::instance()));
    QVERIFY(vars().OptionsDone);
    QVERIFY(vars().OptionsCancelled);
    QVERIFY(!frmNewOptions::instance()->isVisible());
}

// The same limit is reached by three routes: a new picture, a changed canvas and a stretched
// picture.
void TestNewImage::hugeSizeIsRefused_data()
{
    QTest::addColumn<QString>("command");
    QTest::newRow("new") << "new";
    QTest::newRow("canvas") << "canvas";
    QTest::newRow("resize image") << "resize";
}

void TestNewImage::hugeSizeIsRefused()
{
    QFETCH(QString, command);
    AppFixture app;
    // A canvas of 100 by 1 gives a ratio of 100 to 1, so a four-digit height turns into a
    // six-digit width. For "new" there is no picture beforehand and w stays null, which the later
    // branches test for.
    frmImage* w = command == "new" ? nullptr : app.newImage(100, 1);
    if (w) w->UpdateUndo();
    const int windows = int(app.main->imageWindows().size());
    if (command == "resize") {
        // The aspect arithmetic computes the height from a typed width: far past any screen.
        whenShown(frmNewOptions::instance(), [] {
            CancelIfLeftOpen guard;
            frmNewOptions* dlg = frmNewOptions::instance();
            dlg->txtWidth->setText("9999");
            leaveBox(dlg->txtWidth);
            // 9999 * 1 / 100 is 99.99, cut down to 99. Going the other way, a height of 9999 gives
            // 9999 * 100 = 999900, which goes into the width box despite the limit on typing.
            QCOMPARE(dlg->txtHeight->text(), QString("99"));
            dlg->txtHeight->setText("9999");
            leaveBox(dlg->txtHeight);
            QCOMPARE(dlg->txtWidth->text(), QString("999900"));
            QTest::mouseClick(dlg->PushButton10, Qt::LeftButton);
        });
        w->mnuResizeImage();
    } else {
        // Typed texts stop at four characters; a text set from outside can be longer.
        answerOptions("40000", "9", 0, true);
        if (w)
            w->changeImageSize();
        else
            frmImage::shared()->FileNew();
    }
    QCOMPARE(app.prompts.messages.size(), 1);
    QVERIFY(app.prompts.messages.first().text.contains("too large"));
    QCOMPARE(app.main->imageWindows().size(), windows);
    // A refused command must leave the existing picture as it was: same size, not marked as
    // changed, and only the base step in the history.
    if (w) {
        QCOMPARE(w->picImage->size(), QSize(100, 1));
        QVERIFY(!w->isDirty());
        QCOMPARE(w->undoCount(), 1);
    }
}

// Each row runs the sum twice: typed box to other box, then back again. The value that comes back
// is computed from the already cut number, so it can be smaller than the one typed.
void TestNewImage::aspectArithmetic_data()
{
    QTest::addColumn<QSize>("canvas");
    QTest::addColumn<bool>("typeWidth"); // the box typed into and left first
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("otherAfter");
    QTest::addColumn<QString>("typedAfter"); // once the other box is left too
    // Whole proportions stay whole both ways: what was typed comes back.
    QTest::newRow("200 x 150, width 400") << QSize(200, 150) << true << "400"
                                          << "300"
                                          << "400";
    QTest::newRow("640 x 480, width 500") << QSize(640, 480) << true << "500"
                                          << "375"
                                          << "500";
    // 3/7 has no exact binary form, so a ratio worked out first can leave the product a hair below
    // a whole number, and cutting would then turn 9 into 8. This row and the 7 x 3 one guard
    // against that.
    QTest::newRow("3 x 7, width 9") << QSize(3, 7) << true << "9"
                                    << "21"
                                    << "9";
    QTest::newRow("200 x 150, height 300") << QSize(200, 150) << false << "300"
                                           << "400"
                                           << "300";
    QTest::newRow("7 x 3, height 9") << QSize(7, 3) << false << "9"
                                     << "21"
                                     << "9";
    // 9999 * 32767 = 327637233. The result has nine digits, more than a single-precision float can
    // hold exactly, and it must reach the box without being cut to four characters.
    QTest::newRow("1 x 32767, width 9999") << QSize(1, 32767) << true << "9999"
                                           << "327637233"
                                           << "9999";
    // Proportions that do not come out whole are cut down to the whole number below.
    QTest::newRow("200 x 100, width 301") << QSize(200, 100) << true << "301"
                                          << "150"
                                          << "300";
    // 501 * 480 / 640 is 375.75, cut to 375, and 375 * 640 / 480 brings back 500 rather than 501.
    QTest::newRow("640 x 480, width 501") << QSize(640, 480) << true << "501"
                                          << "375"
                                          << "500";
    // 9999 * 7 / 30000 is 2.33, cut to 2. Going back, 2 * 30000 / 7 is 8571.4, so a flat picture
    // loses a great deal on the round trip.
    QTest::newRow("30000 x 7, width 9999") << QSize(30000, 7) << true << "9999"
                                           << "2"
                                           << "8571";
    QTest::newRow("text after number") << QSize(200, 100) << true << "12ab"
                                       << "6"
                                       << "12";
    // The fraction takes part in the sum before the cut: 300.5 * 150 / 200 is 225.375, which
    // becomes 225 and leads back to 300.
    QTest::newRow("fraction") << QSize(200, 150) << true << "300.5"
                              << "225"
                              << "300";
    QTest::newRow("no number") << QSize(200, 150) << false << "x"
                               << "0"
                               << "0";
}

void TestNewImage::aspectArithmetic()
{
    QFETCH(QSize, canvas);
    QFETCH(bool, typeWidth);
    QFETCH(QString, typed);
    QFETCH(QString, otherAfter);
    QFETCH(QString, typedAfter);
    AppFixture app;
    frmImage* w = app.newImage(canvas.width(), canvas.height());
    w->UpdateUndo();
    whenShown(frmNewOptions::instance(), [&] {
        CancelIfLeftOpen guard;
        frmNewOptions* dlg = frmNewOptions::instance();
        // Resize Image borrows the same dialog and gives the check box another caption and a tick.
        // The caption must be back to the canvas wording once the command ends, which is checked
        // after the call.
        QCOMPARE(dlg->Check1->text(), QString("Keep Aspect Ratio"));
        QVERIFY(dlg->Check1->isChecked());
        QCOMPARE(dlg->txtWidth->text(), QString::number(canvas.width()));
        QLineEdit* typedBox = typeWidth ? dlg->txtWidth : dlg->txtHeight;
        QLineEdit* otherBox = typeWidth ? dlg->txtHeight : dlg->txtWidth;
        typedBox->setText(typed);
        leaveBox(typedBox);
        QCOMPARE(otherBox->text(), otherAfter);
        // Leaving the second box starts the sum in the other direction. It may rewrite the typed
        // box, but not the box being left.
        leaveBox(otherBox);
        QCOMPARE(typedBox->text(), typedAfter);
        QCOMPARE(otherBox->text(), otherAfter);
        QTest::mouseClick(dlg->PushButton2, Qt::LeftButton);
    });
    w->mnuResizeImage();
    QCOMPARE(frmNewOptions::instance()->Check1->text(), QString("Fill Drawing Area"));
    QCOMPARE(w->picImage->size(), canvas);
}

void TestNewImage::enterMovesFocus()
{
    frmNewOptions* dlg = frmNewOptions::instance();
    dlg->show();
    dlg->activateWindow();
    // hasFocus is true only inside the active window, so the focus checks below would fail if the
    // keys were sent earlier.
    QVERIFY(QTest::qWaitForWindowActive(dlg));
    dlg->txtWidth->setFocus();
    QTest::keyClick(dlg->txtWidth, Qt::Key_Return);
    QTRY_VERIFY(dlg->txtHeight->hasFocus());
    // Key_Return is the main Enter key and Key_Enter the one on the number pad. Both have to move
    // the focus on.
    QTest::keyClick(dlg->txtHeight, Qt::Key_Enter);
    QTRY_VERIFY(dlg->PushButton10->hasFocus());
    QVERIFY(dlg->isVisible()); // Enter in the boxes never closes the dialog
    // Cleared first so that the toggle made by Enter shows up as a tick.
    dlg->Check1->setChecked(false);
    QTest::keyClick(dlg->Check1, Qt::Key_Return);
    QVERIFY(dlg->Check1->isChecked());
    QVERIFY(dlg->isVisible());
    // Enter on the focused Ok button presses it.
    vars().OptionsDone = false;
    dlg->PushButton10->setFocus();
    QTest::keyClick(dlg->PushButton10, Qt::Key_Return);
    QVERIFY(vars().OptionsDone);
    QVERIFY(!dlg->isVisible());
}

void TestNewImage::focusSelectsFirstThree()
{
    frmNewOptions* dlg = frmNewOptions::instance();
    dlg->txtWidth->setText("1024");
    dlg->show();
    dlg->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(dlg));
    // The focus goes to the height box first, so that returning to the width box is a real change
    // of focus and triggers the selection. The text has four characters, so selecting three
    // differs from selecting all.
    dlg->txtHeight->setFocus();
    dlg->txtWidth->setFocus();
    QTRY_COMPARE(dlg->txtWidth->selectedText(), QString("102"));
    dlg->hide();
}

void TestNewImage::resizeCanvas_data()
{
    QTest::addColumn<QSize>("to");
    QTest::newRow("wider, shorter") << QSize(400, 100);
    QTest::newRow("smaller") << QSize(120, 50);
    QTest::newRow("larger") << QSize(350, 260);
}

void TestNewImage::resizeCanvas()
{
    QFETCH(QSize, to);
    AppFixture app;
    frmImage* w = app.newImage(300, 200);
    const QImage original = gradient(300, 200);
    // The gradient is put in before UpdateUndo so that the base step holds it. The resize then
    // adds the second entry counted below.
    w->picImage->surface().setPicture(original);
    w->UpdateUndo();
    answerOptions(QString::number(to.width()), QString::number(to.height()), 0, true);
    QTest::mouseClick(app.main->tbHorz->widgetForAction(app.command("canvas")), Qt::LeftButton);
    QCOMPARE(w->picImage->size(), to);
    QVERIFY(w->isDirty());
    QCOMPARE(w->undoCount(), 2);
    const QImage now = canvasPicture(w);
    for (int y = 0; y < to.height(); ++y)
        for (int x = 0; x < to.width(); ++x) {
            // The old picture stays anchored at the top left and new area is white. For 400 by
            // 100, (299, 50) keeps its old colour and (300, 50) is white.
            const QRgb want = x < 300 && y < 200 ? original.pixel(x, y) : qRgb(255, 255, 255);
            if (now.pixel(x, y) != want) QFAIL(qPrintable(QString("pixel %1,%2").arg(x).arg(y)));
        }
    QVERIFY(!app.command("canvas")->isChecked()); // released after the command
}

void TestNewImage::filledCanvasStartsAtTopLeft()
{
    // A small canvas sits centred; grown to fill the maximized window it must be placed again,
    // not left at the centring offset with part of it out of view.
    AppFixture app;
    frmImage* w = app.newImage(150, 100);
    w->UpdateUndo();
    // The window is made larger than the canvas so that centring gives it an offset. Pending
    // events are run so that the layout has happened before the position is read.
    w->subWindow()->resize(500, 400);
    QCoreApplication::processEvents();
    QVERIFY(w->picImage->pos() != QPoint(0, 0));
    answerOptions(QString(), QString(), 1, true);
    w->changeImageSize();
    QVERIFY(w->subWindow()->isMaximized());
    QCOMPARE(w->picImage->size(), w->fillSize());
    QCOMPARE(w->picImage->pos(), QPoint(0, 0));
}

void TestNewImage::resizeImageStretches()
{
    AppFixture app;
    frmImage* w = app.newImage(100, 100);
    QImage quarters(100, 100, QImage::Format_RGB32);
    quarters.fill(Qt::white);
    for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 50; ++x)
            quarters.setPixel(x, y, qRgb(255, 0, 0));
    w->picImage->surface().setPicture(quarters);
    w->UpdateUndo();
    // With Keep Aspect Ratio off, 200 by 50 stands as typed although the picture is square.
    answerOptions("200", "50", 0, true);
    w->mnuResizeImage();
    QCOMPARE(w->picImage->size(), QSize(200, 50));
    QVERIFY(w->isDirty());
    QCOMPARE(w->undoCount(), 2);
    const DrawingSurface& s = w->picImage->surface();
    // The width doubles and the height halves, so the red 50 by 50 corner becomes 100 by 25. Its
    // last pixel is (99, 24), and the pixels just past it must be pure white, which means the
    // stretch does not blend colours at the edge.
    QCOMPARE(s.Point(0, 0), rgb24(255, 0, 0));
    QCOMPARE(s.Point(99, 24), rgb24(255, 0, 0));
    QCOMPARE(s.Point(100, 0), rgb24(255, 255, 255));
    QCOMPARE(s.Point(0, 25), rgb24(255, 255, 255));
}

void TestNewImage::resizeImageCancelKeepsEverything()
{
    AppFixture app;
    frmImage* w = app.newImage(64, 32);
    w->UpdateUndo();
    answerOptions("10", "10", -1, false);
    w->mnuResizeImage();
    QCOMPARE(w->picImage->size(), QSize(64, 32));
    QVERIFY(!w->isDirty());
    QCOMPARE(w->undoCount(), 1);
    // "Resize Canvas" right after takes the tick left by the resize.
    QVERIFY(frmNewOptions::instance()->Check1->isChecked());
    // Only the caption is put back after a resize. The tick is not, so the two checks must be read
    // together.
    QCOMPARE(frmNewOptions::instance()->Check1->text(), QString("Fill Drawing Area"));
}

void TestNewImage::historyButtons()
{
    AppFixture app;
    frmImage* w = app.newImage(50, 50);
    w->UpdateUndo();
    QAction* undo = app.command("undo");
    QAction* redo = app.command("redo");
    QVERIFY(!undo->isEnabled() && !redo->isEnabled());
    w->DoUnDo(); // one entry: nothing moves
    QCOMPARE(w->undoCount(), 1);
    QCOMPARE(w->redoCount(), 0);
    // Drawn straight onto the surface, outside any tool, so the test marks the change and records
    // the step itself.
    w->picImage->surface().PSet(5, 5, rgb24(255, 0, 0));
    w->setDirty();
    w->UpdateUndo();
    QVERIFY(undo->isEnabled() && !redo->isEnabled());
    QTest::mouseClick(app.main->tbHorz->widgetForAction(undo), Qt::LeftButton);
    QCOMPARE(w->picImage->surface().Point(5, 5), rgb24(255, 255, 255));
    QVERIFY(!undo->isEnabled() && redo->isEnabled());
    QVERIFY(w->isDirty()); // undo back to the base still asks to save
    QVERIFY(!undo->isChecked());
    QTest::mouseClick(app.main->tbHorz->widgetForAction(redo), Qt::LeftButton);
    QCOMPARE(w->picImage->surface().Point(5, 5), rgb24(255, 0, 0));
    QVERIFY(undo->isEnabled() && !redo->isEnabled());
}

void TestNewImage::undoChangeRedoOrder()
{
    AppFixture app;
    frmImage* w = app.newImage(40, 40);
    w->UpdateUndo();
    DrawingSurface& s = w->picImage->surface();
    // Together with the white base this makes four entries: white, red, green, blue. Two undos
    // leave white and red, with green the next to be redone.
    for (Rgb24 c : {rgb24(255, 0, 0), rgb24(0, 255, 0), rgb24(0, 0, 255)}) {
        s.PSet(1, 1, c);
        w->UpdateUndo();
    }
    w->DoUnDo();
    w->DoUnDo();
    // uniqueNum counts the steps recorded and does not go down on undo, unlike undoCount.
    QCOMPARE(w->uniqueNum(), 4);
    QCOMPARE(w->undoCount(), 2);
    QCOMPARE(s.Point(1, 1), rgb24(255, 0, 0));
    s.PSet(1, 1, rgb24(9, 9, 9)); // a new change after two undos
    // Recording a new step does not empty the redo list. The history is now white, red, grey, and
    // the redo puts green on top, so one more undo shows the grey again.
    w->UpdateUndo();
    w->DoReDo(); // the last undone (green) goes on top of the new change
    QCOMPARE(s.Point(1, 1), rgb24(0, 255, 0));
    w->DoUnDo();
    QCOMPARE(s.Point(1, 1), rgb24(9, 9, 9));
}

void TestNewImage::undoRestoresSizeWithAutoSize_data()
{
    QTest::addColumn<bool>("autoSize");
    QTest::newRow("auto-sizing on") << true;
    QTest::newRow("auto-sizing off") << false;
}

void TestNewImage::undoRestoresSizeWithAutoSize()
{
    QFETCH(bool, autoSize);
    AppFixture app;
    frmImage* w = app.newImage(80, 60);
    w->picImage->setAutoSize(true);
    w->UpdateUndo();
    answerOptions("40", "30", 0, true);
    w->mnuResizeImage();
    QCOMPARE(w->picImage->size(), QSize(40, 30));
    // Changed after the step was recorded, so the undo runs under a setting that may differ from
    // the one in force at the time. It must restore the size without relying on auto-sizing.
    w->picImage->setAutoSize(autoSize);
    w->DoUnDo();
    QCOMPARE(w->picImage->size(), QSize(80, 60)); // the step's size either way
    QCOMPARE(w->picImage->autoSize(), autoSize);  // and the setting stays as it was
    w->DoReDo();
    QCOMPARE(w->picImage->size(), QSize(40, 30));
}

QTEST_MAIN(TestNewImage)
#include "test_newimage.moc"
