// The colour panel: readout, palette picks, colour dialog, swap, the number boxes' checks,
// spinners, "Go to", the retouch list and the hint texts.

#include "app/ColorPanel.h"
#include "app/UpDown.h"
#include "support/AppFixture.h"
#include "tools/Overlays.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QToolButton>

using namespace morvane;
using morvane::test::AppFixture;

namespace
{

// Delivers a move with no button held straight to the widget, so the real cursor stays where it
// is. The default point lies just inside the top left corner, which suits small controls.
void hover(QWidget* w, QPoint at = QPoint(2, 2))
{
    // The same point is given in local and in screen coordinates, so a handler that works from
    // either one sees the same place.
    QMouseEvent move(QEvent::MouseMove, at, w->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    // sendEvent runs the handlers before it returns and does not take ownership, which is why the
    // event may live on the stack and callers can compare results on the next line.
    QApplication::sendEvent(w, &move);
}

QStringList readout(ColorPanel* p)
{
    // The order red, green, blue is what the expected lists in the data tables rely on.
    return {p->lblR->text(), p->lblG->text(), p->lblB->text()};
}

// Replaces the box's text by typing, one key at a time, as a user does.
void typeInto(QLineEdit* box, const QString& text)
{
    // The selection makes the first key replace the old text. A check that runs on each change
    // sees the prefixes too: "101" passes through "1" and "10" before it is complete.
    box->setFocus();
    box->selectAll();
    // keyClicks sends nothing for an empty string, so the old text would stay; Backspace deletes
    // the selection instead.
    if (text.isEmpty())
        QTest::keyClick(box, Qt::Key_Backspace);
    else
        QTest::keyClicks(box, text);
}

// The largest difference of one colour channel between two colours.
int channelDistance(QRgb a, QRgb b)
{
    // The channels are plain ints, so the differences may be negative until abs. Alpha is left
    // out. For (10, 20, 30) against (12, 15, 30) the differences are 2, 5 and 0, and the result is
    // 5.
    return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                     std::abs(qBlue(a) - qBlue(b))});
}

// Widest black run in the preview: the dot's diameter.
int dotDiameter(ColorPanel* p)
{
    // Scans the whole surface row by row; the row through the middle of a round dot holds the
    // longest run, so the dot's position need not be known.
    const DrawingSurface& s = p->PicDrawWidth->surface();
    int widest = 0;
    for (int y = 0; y < s.height(); ++y) {
        // Restarting in each row keeps black at the end of one row from joining black at the start
        // of the next.
        int run = 0;
        for (int x = 0; x < s.width(); ++x) {
            // Exact black counts and nothing else, so a dot in another colour would measure 0 and
            // a blended edge pixel ends the run.
            run = s.Point(x, y) == rgb24(0, 0, 0) ? run + 1 : 0;
            widest = std::max(widest, run);
        }
    }
    return widest;
}

} // namespace

// Qt Test runs the private slots as tests and calls the one with the _data suffix first to get the
// rows. Each test body builds its own AppFixture, so a row starts from a fresh application and the
// order of the rows does not matter.
class TestColorPanel : public QObject
{
    Q_OBJECT
private slots:
    void showColor_data();
    void showColor();
    void palettePick_data();
    void palettePick();
    void colorDialog_data();
    void colorDialog();
    void swapColors();
    void drawWidthCheck_data();
    void drawWidthCheck();
    void stepsAndPressureChecks_data();
    void stepsAndPressureChecks();
    void spinners();
    void goToToggles();
    void retouchList_data();
    void retouchList();
    void hintTexts_data();
    void hintTexts();
    void outlinesHiddenFromBars_data();
    void outlinesHiddenFromBars();
    void readoutCorners();
};

void TestColorPanel::showColor_data()
{
    // Qt Test wants the streamed type to match the column's type, so the rgb24 results in these
    // rows have to be ints, just as -1 is.
    QTest::addColumn<int>("value");
    QTest::addColumn<QStringList>("shown");
    QTest::newRow("64 128 255") << rgb24(64, 128, 255) << QStringList{"64", "128", "255"};
    // -1 stands for no colour and must stay distinct from black, which is 0: the first box shows
    // the -1 itself and the other two show 0.
    QTest::newRow("no colour") << -1 << QStringList{"-1", "0", "0"};
    QTest::newRow("black") << 0 << QStringList{"0", "0", "0"};
    QTest::newRow("white") << rgb24(255, 255, 255) << QStringList{"255", "255", "255"};
}

void TestColorPanel::showColor()
{
    QFETCH(int, value);
    QFETCH(QStringList, shown);
    AppFixture app;
    // ShowColor takes its value from this shared variable, not from an argument, so it has to be
    // set before the call.
    vars().ColorUnderPointer = value;
    app.main->ShowColor();
    QCOMPARE(readout(app.main->Picture1), shown);
    // Clearing leaves the boxes empty, not at 0, so that no colour can be mistaken for black.
    app.main->ClearColor();
    QCOMPARE(readout(app.main->Picture1), QStringList({"", "", ""}));
}

void TestColorPanel::palettePick_data()
{
    QTest::addColumn<Qt::MouseButton>("button");
    QTest::addColumn<bool>("fore");
    QTest::newRow("left") << Qt::LeftButton << true;
    QTest::newRow("right") << Qt::RightButton << false;
    // Whatever is not the left button sets the back colour, the middle button included.
    QTest::newRow("middle") << Qt::MiddleButton << false;
}

void TestColorPanel::palettePick()
{
    QFETCH(Qt::MouseButton, button);
    QFETCH(bool, fore);
    AppFixture app;
    ColorPanel* p = app.main->Picture1;
    const QPoint at(80, 40);
    // The point serves both as a surface pixel and as the click position, so the palette has to be
    // drawn unscaled from the widget's corner.
    const Rgb24 picked = p->mseColor->surface().Point(at.x(), at.y());
    // Black and white are the starting fore and back colours. If the palette held one of them
    // here, a click that did nothing could pass the checks below.
    QVERIFY(picked != rgb24(0, 0, 0) && picked != rgb24(255, 255, 255));
    QTest::mouseClick(p->mseColor, button, {}, at);
    // Both swatches are compared, so a pick that also changed the other one would fail.
    QCOMPARE(p->mseFore->backColor(), fore ? picked : rgb24(0, 0, 0));
    QCOMPARE(p->mseBack->backColor(), fore ? rgb24(255, 255, 255) : picked);
}

void TestColorPanel::colorDialog_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<std::optional<QColor>>("answer");
    QTest::addColumn<bool>("fore");
    QTest::addColumn<Rgb24>("expected");
    // An empty optional is the answer of a user who cancels the dialog.
    const std::optional<QColor> cancel;
    QTest::newRow("left press") << "left" << std::optional(QColor(10, 20, 30)) << true
                                << rgb24(10, 20, 30);
    QTest::newRow("right press") << "right" << std::optional(QColor(10, 20, 30)) << false
                                 << rgb24(10, 20, 30);
    // Grey 197 comes back as 196 in all three channels, while the next row has 197 in two channels
    // and keeps it: an adjustment made channel by channel would fail there.
    QTest::newRow("197 grey becomes 196")
        << "left" << std::optional(QColor(197, 197, 197)) << true << rgb24(196, 196, 196);
    QTest::newRow("197 red stays")
        << "left" << std::optional(QColor(197, 197, 0)) << true << rgb24(197, 197, 0);
    QTest::newRow("fore double click")
        << "fore" << std::optional(QColor(1, 2, 3)) << true << rgb24(1, 2, 3);
    QTest::newRow("back double click")
        << "back" << std::optional(QColor(1, 2, 3)) << false << rgb24(1, 2, 3);
    // Cancel changes nothing.
    QTest::newRow("cancel fore") << "left" << cancel << true << rgb24(0, 0, 0);
    QTest::newRow("cancel back") << "back" << cancel << false << rgb24(255, 255, 255);
}

void TestColorPanel::colorDialog()
{
    QFETCH(QString, how);
    QFETCH(std::optional<QColor>, answer);
    QFETCH(bool, fore);
    QFETCH(Rgb24, expected);
    AppFixture app;
    ColorPanel* p = app.main->Picture1;
    // The answer has to be queued first, because the dialog is asked for while the mouse event is
    // being handled.
    app.prompts.colorAnswers.enqueue(answer);
    // A press without a release is enough, as the button reacts on the way down and tells left
    // from right.
    if (how == "left")
        QTest::mousePress(p->Command1, Qt::LeftButton);
    else if (how == "right")
        QTest::mousePress(p->Command1, Qt::RightButton);
    else
        QTest::mouseDClick(how == "fore" ? static_cast<QWidget*>(p->mseFore) : p->mseBack,
                           Qt::LeftButton);
    // Exactly one request: a double click must not open the dialog twice.
    QCOMPARE(app.prompts.colorRequests, 1);
    QCOMPARE((fore ? p->mseFore : p->mseBack)->backColor(), expected);
    QCOMPARE((fore ? p->mseBack : p->mseFore)->backColor(),
             fore ? rgb24(255, 255, 255) : rgb24(0, 0, 0));
}

void TestColorPanel::swapColors()
{
    AppFixture app;
    ColorPanel* p = app.main->Picture1;
    // The fore colour is moved off its default so that both halves of the swap show: white arrives
    // from the back swatch and (1, 2, 3) goes there.
    p->mseFore->setBackColor(rgb24(1, 2, 3));
    QTest::mouseClick(p->Command2, Qt::LeftButton);
    QCOMPARE(p->mseFore->backColor(), rgb24(255, 255, 255));
    QCOMPARE(p->mseBack->backColor(), rgb24(1, 2, 3));
}

void TestColorPanel::drawWidthCheck_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("dot");
    QTest::addColumn<bool>("message");
    // The "6" is in range and passes; the "0" makes it 60, which is refused. The box then falls
    // back to 25, the dot is redrawn at 25 and one message appears.
    QTest::newRow("60") << "60"
                        << "25" << 25 << true;
    QTest::newRow("0") << "0"
                       << "25" << 25 << true;
    // An empty box counts as out of range, so it is refused as soon as the text is deleted.
    QTest::newRow("emptied") << ""
                             << "25" << 25 << true;
    QTest::newRow("letters") << "x"
                             << "25" << 25 << true;
    // Halves round to the even neighbour, so 3.5 gives 4 and 2.5 gives 2. The rounding affects the
    // dot alone; the text stays as typed.
    QTest::newRow("3.5 to even 4") << "3.5"
                                   << "3.5" << 4 << false;
    QTest::newRow("2.5 to even 2") << "2.5"
                                   << "2.5" << 2 << false;
    // 50 and 1 are the ends of the range and both are accepted.
    QTest::newRow("50") << "50"
                        << "50" << 50 << false;
    QTest::newRow("1") << "1"
                       << "1" << 1 << false;
    // The number is read from the front of the text and the rest is ignored, whereas text with no
    // leading number, such as "x", is refused.
    QTest::newRow("leading number") << "7px"
                                    << "7px" << 7 << false;
}

void TestColorPanel::drawWidthCheck()
{
    QFETCH(QString, typed);
    QFETCH(QString, text);
    QFETCH(int, dot);
    QFETCH(bool, message);
    AppFixture app;
    ColorPanel* p = app.main->Picture1;
    typeInto(p->txtDrawWidth, typed);
    QCOMPARE(p->txtDrawWidth->text(), text);
    QCOMPARE(dotDiameter(p), dot);
    // The whole list is compared, so putting 25 into the box must not raise a second message.
    QCOMPARE(app.prompts.texts(),
             message ? QStringList{"Value must be between 1 and 50"} : QStringList{});
}

void TestColorPanel::stepsAndPressureChecks_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("text");
    QTest::newRow("steps 0") << "txtS"
                             << "0"
                             << "100";
    // Accepted at "1" and "10" and refused at the third key. Steps and pressure both run from 1 to
    // 100 and fall back to 100, unlike the draw width with its 25.
    QTest::newRow("steps 101") << "txtS"
                               << "101"
                               << "100";
    QTest::newRow("steps emptied") << "txtS"
                                   << ""
                                   << "100";
    QTest::newRow("steps 55") << "txtS"
                              << "55"
                              << "55";
    QTest::newRow("pressure 0") << "txtP"
                                << "0"
                                << "100";
    QTest::newRow("pressure letters") << "txtP"
                                      << "a"
                                      << "100";
    QTest::newRow("pressure 1") << "txtP"
                                << "1"
                                << "1";
}

void TestColorPanel::stepsAndPressureChecks()
{
    QFETCH(QString, box);
    QFETCH(QString, typed);
    QFETCH(QString, text);
    AppFixture app;
    app.newImage(50, 50);
    // These boxes can be hidden, as retouchList shows, and a hidden box cannot take the keyboard
    // focus, so an image and a tool are set up before typing.
    QTest::mouseClick(app.main->tbVert->widgetForAction(app.tool("spray")), Qt::LeftButton);
    // The boxes are looked up by object name, so renaming one breaks the rows above at run time,
    // not when compiling.
    auto* edit = app.main->Picture1->findChild<QLineEdit*>(box);
    typeInto(edit, typed);
    QCOMPARE(edit->text(), text);
    // A changed text means the entry was refused: "0" becomes "100" and needs the message, "55"
    // stays and must have none.
    QCOMPARE(app.prompts.texts().contains("Value must be between 1 and 100"), text != typed);
}

void TestColorPanel::spinners()
{
    AppFixture app;
    ColorPanel* p = app.main->Picture1;
    auto up = [](UpDown* s) {
        QTest::mouseClick(s->findChild<QToolButton*>("up"), Qt::LeftButton);
    };
    up(p->UpDown1);
    QCOMPARE(p->txtDrawWidth->text(), QString("5"));
    QCOMPARE(dotDiameter(p), 5);
    // At the upper limit the spinner has to stop. Going on to 51 would trip the box's check, which
    // would put 25 there and raise a message; the last line of this test rules that out as well.
    p->txtDrawWidth->setText("50");
    up(p->UpDown1);
    QCOMPARE(p->txtDrawWidth->text(), QString("50"));
    up(p->UpDownS);
    QCOMPARE(p->txtS->text(), QString("11"));
    QVERIFY(app.prompts.texts().isEmpty());
}

void TestColorPanel::goToToggles()
{
    AppFixture app;
    ColorPanel* p = app.main->Picture1;
    Variables& v = vars();
    // The pair holds the two widths to jump between, and the box shows the newer one.
    QCOMPARE(QStringList({v.JumpOlder, v.JumpNewer, p->txtDrawWidth->text()}),
             QStringList({"1", "4", "4"}));
    // A jump exchanges the pair and shows the new JumpNewer: (1, 4) becomes (4, 1) and the box
    // goes from 4 to 1. A second jump restores the start.
    QTest::mouseClick(p->cmdJump, Qt::LeftButton);
    QCOMPARE(QStringList({v.JumpOlder, v.JumpNewer, p->txtDrawWidth->text()}),
             QStringList({"4", "1", "1"}));
    QCOMPARE(dotDiameter(p), 1);
    // The focus goes to the preview, so further keys do not land in the width box.
    QCOMPARE(QApplication::focusWidget(), p->PicDrawWidth);
    QTest::mouseClick(p->cmdJump, Qt::LeftButton);
    QCOMPARE(QStringList({v.JumpOlder, v.JumpNewer, p->txtDrawWidth->text()}),
             QStringList({"1", "4", "4"}));
    // A width typed but never painted with is dropped by the next jump.
    p->txtDrawWidth->setText("7");
    // The pair is still (1, 4) here, since setting the text does not enter 7 into it. The jump
    // makes it (4, 1) and the box shows 1.
    QTest::mouseClick(p->cmdJump, Qt::LeftButton);
    QCOMPARE(p->txtDrawWidth->text(), QString("1"));
    // With one of the pair empty nothing changes.
    v.JumpOlder.clear();
    // An exchange now would put the empty string into the box, so the jump has to leave everything
    // alone.
    QTest::mouseClick(p->cmdJump, Qt::LeftButton);
    QCOMPARE(p->txtDrawWidth->text(), QString("1"));
}

void TestColorPanel::retouchList_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("options");
    QTest::addColumn<bool>("circle");
    QTest::addColumn<bool>("square");
    // Among these kinds Clone alone shows the square outline, and Soften alone shows the circle
    // together with the steps and pressure boxes.
    QTest::newRow("Clone") << "Clone" << false << false << true;
    QTest::newRow("Glitter") << "Glitter" << false << false << false;
    QTest::newRow("Brightness") << "Brightness" << false << false << false;
    QTest::newRow("Contrast") << "Contrast" << false << false << false;
    QTest::newRow("Soften") << "Soften" << true << true << false;
}

void TestColorPanel::retouchList()
{
    QFETCH(QString, kind);
    QFETCH(bool, options);
    QFETCH(bool, circle);
    QFETCH(bool, square);
    AppFixture app;
    frmImage* w = app.newImage(60, 60);
    QTest::mouseClick(app.main->tbVert->widgetForAction(app.tool("retouch")), Qt::LeftButton);
    ColorPanel* p = app.main->Picture1;
    // Turned on here so that the last check can see the choice from the list turn it off.
    w->picImage->setAutoSize(true);
    // Chosen from the list with the keyboard, from the entry next to it.
    const int target = p->cboRetouch->findText(kind);
    // The first entry has none above it, so it is reached from entry 1 with Up; entry 3 is reached
    // from entry 2 with Down. A kind missing from the list gives -1 and fails at the currentText
    // check.
    const bool fromAbove = target > 0;
    p->cboRetouch->setCurrentIndex(fromAbove ? target - 1 : target + 1);
    // A key press makes the combo box emit activated, as a user's choice does; setCurrentIndex
    // alone would not.
    QTest::keyClick(p->cboRetouch, fromAbove ? Qt::Key_Down : Qt::Key_Up);
    QCOMPARE(p->cboRetouch->currentText(), kind);
    // The list's type is spelled out because the controls are of different classes, from which no
    // common type could be deduced.
    for (QWidget* c : std::initializer_list<QWidget*>{p->Text1, p->Text2, p->txtS, p->UpDownS,
                                                      p->txtP, p->UpDownP})
        QCOMPARE(c->isVisible(), options);
    QCOMPARE(w->shCircle->isVisible(), circle);
    QCOMPARE(w->shSquare->isVisible(), square);
    QVERIFY(!w->picImage->autoSize());
}

void TestColorPanel::hintTexts_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("hint");
    QTest::addColumn<QStringList>("shown"); // readout afterwards
    const QStringList unchanged{"9", "9", "9"};
    const QStringList cleared{"", "", ""};
    // Over a swatch the readout shows that swatch's own colour: the one set in hintTexts for the
    // fore, the default white for the back.
    QTest::newRow("fore") << "mseFore"
                          << "Color produced by Left Button." << QStringList{"10", "20", "30"};
    QTest::newRow("back") << "mseBack"
                          << "Color produced by Right Button." << QStringList{"255", "255", "255"};
    QTest::newRow("more colours") << "Command1"
                                  << "Shows Color wheel to select color." << cleared;
    QTest::newRow("swap") << "Command2"
                          << "Switch Left Button and Right Button Colors." << unchanged;
    QTest::newRow("frame") << "FrColor"
                           << "Color under mouse pointer." << cleared;
    QTest::newRow("preview") << "PicDrawWidth"
                             << "Graphical representation of draw width." << unchanged;
    QTest::newRow("width") << "txtDrawWidth"
                           << "Draw width size in pixels." << unchanged;
    QTest::newRow("width spinner") << "UpDown1"
                                   << "Up/Down for Draw width size in pixels." << unchanged;
    QTest::newRow("go to")
        << "cmdJump"
        << "Works like 'Jump' on TV remote control. Jumps between last two settings." << unchanged;
    QTest::newRow("steps") << "txtS"
                           << "Steps for use in applicable tools." << unchanged;
    QTest::newRow("pressure") << "txtP"
                              << "Pressure for use in applicable tools." << unchanged;
    // An empty hint still has to replace the text that was there before.
    QTest::newRow("status bar") << "StatusBar1"
                                << "" << unchanged;
    QTest::newRow("palette of tools") << "tbVert"
                                      << "" << unchanged;
    QTest::newRow("command toolbar") << "tbHorz"
                                     << "" << cleared;
}

void TestColorPanel::hintTexts()
{
    QFETCH(QString, control);
    QFETCH(QString, hint);
    QFETCH(QStringList, shown);
    AppFixture app;
    ColorPanel* p = app.main->Picture1;
    p->mseFore->setBackColor(rgb24(10, 20, 30));
    // Fills the readout with 9, 9, 9, so that a control which leaves it alone can be told from one
    // that clears it or shows a swatch.
    vars().ColorUnderPointer = rgb24(9, 9, 9);
    app.main->ShowColor();
    // A known text in the panel shows that the hover really wrote to it, even where the expected
    // hint is empty.
    app.main->setPanelText(1, "before");
    auto* w = app.main->findChild<QWidget*>(control);
    QVERIFY(w);
    hover(w);
    QCOMPARE(app.main->panelText(1), hint);
    QCOMPARE(readout(p), shown);
}

void TestColorPanel::outlinesHiddenFromBars_data()
{
    QTest::addColumn<QString>("over");
    QTest::newRow("palette button") << "tbVert";
    QTest::newRow("command toolbar") << "tbHorz";
    QTest::newRow("background") << "background";
}

void TestColorPanel::outlinesHiddenFromBars()
{
    QFETCH(QString, over);
    AppFixture app;
    frmImage* w = app.newImage(40, 40);
    // Kept small and in the corner, so that the point (300, 300) used below falls on bare
    // background and not on the image window.
    w->subWindow()->resize(120, 120);
    w->subWindow()->move(0, 0);
    // Both outlines are shown by hand, whatever the current tool would show, so that their hiding
    // can be seen.
    w->shCircle->setVisible(true);
    w->shSquare->setVisible(true);
    // The two toolbar rows aim at a button inside the bar, which gets the mouse event in place of
    // the bar itself; hintTexts covers the bars.
    QWidget* target = over == "background" ? app.main->mdiArea()->viewport()
                      : over == "tbVert"   ? app.main->tbVert->widgetForAction(app.tool("brush"))
                                           : app.main->tbHorz->widgetForAction(app.command("new"));
    const QPoint at = over == "background" ? QPoint(300, 300) : QPoint(3, 3);
    hover(target, at);
    QVERIFY(!w->shCircle->isVisible());
    QVERIFY(!w->shSquare->isVisible());
    QCOMPARE(app.main->panelText(1), QString());
}

// The readout boxes paint their own background, which shows only at the rounded corners of
// their frames: there it keeps the look of the Color frame behind them, within a few levels of
// the frame's slight shading, instead of standing out square.
void TestColorPanel::readoutCorners()
{
    AppFixture app;
    ColorPanel* p = app.main->Picture1;
    vars().ColorUnderPointer = rgb24(64, 128, 255);
    app.main->ShowColor();
    for (QLineEdit* box : {p->lblR, p->lblG, p->lblB}) {
        // geometry is in the parent's coordinates, so using it to grab from FrColor requires the
        // boxes to be direct children of that frame.
        const QRect r = box->geometry();
        const QImage drawn = p->FrColor->grab(r).toImage();
        // With the box hidden, the same rectangle shows the frame alone, which gives the colours
        // to compare with. The box is shown again before the checks.
        box->hide();
        const QImage behind = p->FrColor->grab(r).toImage();
        box->show();
        for (const QPoint corner :
             {QPoint(0, 0), QPoint(r.width() - 1, 0), QPoint(0, r.height() - 1),
              QPoint(r.width() - 1, r.height() - 1)})
            QVERIFY2(channelDistance(drawn.pixel(corner), behind.pixel(corner)) <= 6,
                     qPrintable(QString("%1 at %2, %3: %4 over %5")
                                    .arg(box->objectName())
                                    .arg(corner.x())
                                    .arg(corner.y())
                                    .arg(drawn.pixel(corner), 0, 16)
                                    .arg(behind.pixel(corner), 0, 16)));
    }
}

// Creates the QApplication that widgets need and runs the slots. The moc output is included after
// it because a class with Q_OBJECT is declared in this source file and not in a header.
QTEST_MAIN(TestColorPanel)
#include "test_colorpanel.moc"
