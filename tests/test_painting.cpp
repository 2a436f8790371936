// The canvas pointer engine with the brush, eraser and spray can, and the tool palette, driven
// through the real canvas, palette and panel controls.

#include "app/ColorPanel.h"
#include "app/UpDown.h"
#include "common/Artwork.h"
#include "support/AppFixture.h"
#include "support/PictureDiff.h"
#include "tools/CanvasEngine.h"
#include "tools/Overlays.h"
#include "tools/SimplePaints.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>

using namespace morvane;
using morvane::test::AppFixture;

namespace
{

// Pure colours keep the tests readable: white is the blank paper, red the fore colour and blue the
// back colour, so a pixel shows at once which of them was used.
constexpr Rgb24 kWhite = rgb24(255, 255, 255);
constexpr Rgb24 kRed = rgb24(255, 0, 0);
constexpr Rgb24 kBlue = rgb24(0, 0, 255);

// Clicks the real palette button instead of setting the tool, so refusals, the checked state and
// the panel changes all take place as they do for a user.
void choose(AppFixture& app, const QString& key)
{
    QTest::mouseClick(app.main->tbVert->widgetForAction(app.tool(key)), Qt::LeftButton);
}

// A pointer move over a widget with no button held, as the window system reports hovering.
void hover(QWidget* w, QPoint at)
{
    // Both the button and the held-buttons arguments are NoButton. The event is handled before
    // sendEvent returns, so the results can be checked right away.
    QMouseEvent move(QEvent::MouseMove, at, w->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(w, &move);
}

// A picture with its base step recorded, red fore and blue back colours.
frmImage* paintingSetup(AppFixture& app, int w = 120, int h = 100)
{
    // The base step makes undoCount start at 1, and each finished stroke adds one to that. The
    // undo counts in the tests below depend on it.
    frmImage* image = app.newImage(w, h);
    image->UpdateUndo();
    app.main->Picture1->mseFore->setBackColor(kRed);
    app.main->Picture1->mseBack->setBackColor(kBlue);
    return image;
}

// Sets the box only. The engine takes the width up at the next press, so call this before
// pressing.
void setWidth(AppFixture& app, const QString& width)
{
    app.main->Picture1->txtDrawWidth->setText(width);
}

Rgb24 pixel(frmImage* w, int x, int y)
{
    return w->picImage->surface().Point(x, y);
}

} // namespace

// Each test builds its own AppFixture, usually opens a picture through paintingSetup, chooses a
// tool, and then sends pointer events to the canvas. Results are read from the surface, the panel
// and the global tool state.
class TestPainting : public QObject
{
    Q_OBJECT
private slots:
    void paletteWithoutPicture();
    void paletteWhileOptionsWait();
    void choosingTools_data();
    void choosingTools();
    void resetKeepsStrokesAndOutline();
    void sprayPressureResetEachTime();
    void pressColours_data();
    void pressColours();
    void changedAndUndoMoments_data();
    void changedAndUndoMoments();
    void strokeContinuousAtSpeed();
    void strokeUndoRedo();
    void sprayDabThroughCanvas();
    void statusTexts_data();
    void statusTexts();
    void readoutFollowsPointer();
    void edgeScrolling_data();
    void edgeScrolling();
    void edgeScrollingToBarEnds();
    void centredCanvasStaysPut_data();
    void centredCanvasStaysPut();
    void goToMemoryAtPress();
    void moveErrors_data();
    void moveErrors();
};

void TestPainting::paletteWithoutPicture()
{
    AppFixture app;
    choose(app, "brush");
    QCOMPARE(app.prompts.texts(), QStringList{"Open New or Existing File First"});
    // The click could leave its own button pressed in, so every palette button is checked, not
    // just the brush.
    for (QAction* a : app.main->tbVert->actions())
        QVERIFY2(!a->isChecked(), qPrintable(buttonKey(a)));
    QVERIFY(vars().ToolState.ActiveTool.isEmpty());
}

void TestPainting::paletteWhileOptionsWait()
{
    AppFixture app;
    paintingSetup(app);
    choose(app, "brush");
    // Stands in for an open options dialog without showing one. The palette must then ignore the
    // click silently, with the brush still active and no message.
    vars().OptionsDone = false;
    choose(app, "spray");
    QVERIFY(!app.tool("spray")->isChecked());
    QCOMPARE(vars().ToolState.ActiveTool, QString("brush"));
    QVERIFY(app.prompts.texts().isEmpty());
}

// The steps, pressure and retouch columns say which panel controls show up with the tool. Steps
// belong to both spray and retouch, pressure to the spray alone. The last column says whether a
// marching selection outline survives the choice.
void TestPainting::choosingTools_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("pointer");
    QTest::addColumn<bool>("steps");
    QTest::addColumn<bool>("pressure");
    QTest::addColumn<bool>("retouch");
    QTest::addColumn<bool>("outlineKept");
    QTest::newRow("magnify") << "magnify"
                             << "magnify" << false << false << false << false;
    QTest::newRow("brush") << "brush"
                           << "pencil" << false << false << false << true;
    QTest::newRow("erase") << "erase"
                           << "eraser" << false << false << false << true;
    QTest::newRow("flood") << "flood"
                           << "flood" << false << false << false << true;
    QTest::newRow("spray") << "spray"
                           << "spray" << true << true << false << true;
    QTest::newRow("text") << "text"
                          << "text" << false << false << false << false;
    QTest::newRow("line") << "line"
                          << "pencil" << false << false << false << false;
    QTest::newRow("rect") << "rect"
                          << "pencil" << false << false << false << false;
    QTest::newRow("rectempty") << "rectempty"
                               << "pencil" << false << false << false << false;
    QTest::newRow("circle") << "circle"
                            << "pencil" << false << false << false << false;
    QTest::newRow("circleempty") << "circleempty"
                                 << "pencil" << false << false << false << false;
    QTest::newRow("dropper") << "dropper"
                             << "dropper" << false << false << false << false;
    QTest::newRow("retouch") << "retouch"
                             << "pencil" << true << false << true << true;
    QTest::newRow("ants") << "ants"
                          << "pencil" << false << false << false << true;
}

void TestPainting::choosingTools()
{
    QFETCH(QString, key);
    QFETCH(QString, pointer);
    QFETCH(bool, steps);
    QFETCH(bool, pressure);
    QFETCH(bool, retouch);
    QFETCH(bool, outlineKept);
    AppFixture app;
    frmImage* w = paintingSetup(app);
    // Start from the spray's options and the eraser pointer, with a marching outline.
    choose(app, "spray");
    // Going from spray to eraser and back to spray exercises the clean-up between tools, and
    // leaves the steps and pressure boxes visible, so rows that expect them hidden really test the
    // hiding.
    choose(app, "erase");
    choose(app, "spray");
    // The outline is set up after the last preparing choice, so only the choice under test can
    // remove it. The timer is started as well, because hiding the outline must also stop the timer
    // behind it.
    w->shRect->setRect(QRect(5, 5, 20, 20));
    w->shRect->setVisible(true);
    w->Timer1->start();

    choose(app, key);
    ColorPanel* p = app.main->Picture1;
    QCOMPARE(vars().ToolState.ActiveTool, key);
    QVERIFY(app.tool(key)->isChecked());
    QCOMPARE(w->canvasPointer(), pointer);
    // The cursor's picture is compared as well as the pointer name, since the name alone would not
    // show that the canvas received the cursor.
    MORVANE_COMPARE_PICTURES(w->picImage->cursor().pixmap().toImage(),
                             pointerPixmap(pointer).toImage(), Compare);
    QCOMPARE(p->Text1->isVisible(), steps);
    QCOMPARE(p->txtS->isVisible(), steps);
    QCOMPARE(p->UpDownS->isVisible(), steps);
    QCOMPARE(p->Text2->isVisible(), pressure);
    QCOMPARE(p->txtP->isVisible(), pressure);
    QCOMPARE(p->UpDownP->isVisible(), pressure);
    QCOMPARE(p->cboRetouch->isVisible(), retouch);
    QCOMPARE(w->shRect->isVisible(), outlineKept);
    QCOMPARE(w->Timer1->isActive(), outlineKept);
    QVERIFY(app.prompts.texts().isEmpty());
}

void TestPainting::resetKeepsStrokesAndOutline()
{
    AppFixture app;
    frmImage* w = paintingSetup(app);
    // A reference to the shared record, not a copy: the checks further down must see what the tool
    // choice changed.
    ToolStateRecord& ts = vars().ToolState;
    // Choosing a tool clears these three flags but leaves the three on the next line alone.
    // Setting all six to true lets both halves be checked.
    ts.SelectionActive = ts.PasteFloating = ts.CloneSourceSet = true;
    ts.LineDown = ts.TextWaiting = ts.SelectionDragging = true;
    w->picTemp->show();
    w->shRed->setVisible(true);
    // Turned on so that the reset has something to undo: after a tool choice the canvas must be
    // back to a fixed size with auto-redraw on.
    w->picImage->setAutoSize(true);
    for (const char* key : {"cut", "copy", "paste"})
        app.command(key)->setVisible(true);
    choose(app, "brush");
    QVERIFY(!ts.SelectionActive && !ts.PasteFloating && !ts.CloneSourceSet);
    QVERIFY(ts.LineDown && ts.TextWaiting && ts.SelectionDragging);
    QVERIFY(!w->picTemp->isVisible());
    QVERIFY(!w->shRed->isVisible());
    QVERIFY(!w->picImage->autoSize() && w->picImage->autoRedraw());
    for (const char* key : {"cut", "copy", "paste"})
        QVERIFY2(!app.command(key)->isVisible(), key);
}

// Choosing the spray puts the pressure back to 50 each time, even when the spray is already the
// active tool, while the steps box is left as the user set it.
void TestPainting::sprayPressureResetEachTime()
{
    AppFixture app;
    paintingSetup(app);
    QLineEdit* txtP = app.main->Picture1->txtP;
    QLineEdit* txtS = app.main->Picture1->txtS;
    choose(app, "spray");
    QCOMPARE(txtP->text(), QString("50"));
    txtP->setText("80");
    txtS->setText("7");
    choose(app, "spray");
    QCOMPARE(txtP->text(), QString("50"));
    QCOMPARE(txtS->text(), QString("7")); // the steps box keeps what it held
    choose(app, "brush");
    QVERIFY(!txtP->isVisible() && !txtS->isVisible());
}

void TestPainting::pressColours_data()
{
    QTest::addColumn<QString>("tool");
    QTest::addColumn<Qt::MouseButton>("button");
    QTest::addColumn<Rgb24>("expected");
    // Width 1: the spray then changes only the centre, at pressure 50 and 10 steps.
    const Rgb24 sprayed = FadeToFore(kRed, kWhite, 60, 51);
    // The brush paints the fore colour with the left button and the back colour with the others.
    // The eraser uses the back colour whichever button is pressed, and the spray the fore colour.
    QTest::newRow("brush left") << "brush" << Qt::LeftButton << kRed;
    QTest::newRow("brush right") << "brush" << Qt::RightButton << kBlue;
    QTest::newRow("brush middle") << "brush" << Qt::MiddleButton << kBlue;
    QTest::newRow("eraser left") << "erase" << Qt::LeftButton << kBlue;
    QTest::newRow("eraser right") << "erase" << Qt::RightButton << kBlue;
    QTest::newRow("spray left") << "spray" << Qt::LeftButton << sprayed;
    QTest::newRow("spray right") << "spray" << Qt::RightButton << sprayed;
    QTest::newRow("spray middle") << "spray" << Qt::MiddleButton << sprayed;
}

void TestPainting::pressColours()
{
    QFETCH(QString, tool);
    QFETCH(Qt::MouseButton, button);
    QFETCH(Rgb24, expected);
    AppFixture app;
    frmImage* w = paintingSetup(app);
    choose(app, tool);
    // Set after the tool choice and before the press. At width 1 only the pixel under the pointer
    // may change, which is why its right neighbour must still be white.
    setWidth(app, "1");
    // There is no move in between, so the press alone has to paint.
    QTest::mousePress(w->picImage, button, {}, QPoint(30, 40));
    QTest::mouseRelease(w->picImage, button, {}, QPoint(30, 40));
    QCOMPARE(pixel(w, 30, 40), expected);
    QCOMPARE(pixel(w, 31, 40), kWhite);
    // DrawColor follows the button even for tools that paint with another colour. A left press
    // with the eraser leaves red here although blue was painted, and a right press with the spray
    // leaves blue although the fore colour was used.
    QCOMPARE(w->engine()->state().DrawColor, button == Qt::LeftButton ? kRed : kBlue);
}

// The brush and the eraser mark the picture as changed while the button is still held. The spray
// does so only on release.
void TestPainting::changedAndUndoMoments_data()
{
    QTest::addColumn<QString>("tool");
    QTest::addColumn<bool>("dirtyOnPress");
    QTest::newRow("brush") << "brush" << true;
    QTest::newRow("eraser") << "erase" << true;
    QTest::newRow("spray") << "spray" << false;
}

void TestPainting::changedAndUndoMoments()
{
    QFETCH(QString, tool);
    QFETCH(bool, dirtyOnPress);
    AppFixture app;
    frmImage* w = paintingSetup(app);
    choose(app, tool);
    QTest::mousePress(w->picImage, Qt::LeftButton, {}, QPoint(20, 20));
    QTest::mouseMove(w->picImage, QPoint(40, 30));
    QCOMPARE(w->isDirty(), dirtyOnPress);
    // The step is recorded at the release, not at the press or during the move, so a whole drag is
    // undone in one go.
    QCOMPARE(w->undoCount(), 1);
    QTest::mouseRelease(w->picImage, Qt::LeftButton, {}, QPoint(40, 30));
    QVERIFY(w->isDirty());
    QCOMPARE(w->undoCount(), 2);
    QVERIFY(app.command("undo")->isEnabled());
    const ToolStateRecord& ts = vars().ToolState;
    // If a Down flag stayed set, the next move without a button would go on painting, which the
    // picture comparison below would show.
    QVERIFY(!ts.BrushDown && !ts.EraseDown && !ts.SprayDown);
    // Moves without a button paint nothing more.
    const QImage after = w->picImage->surface().image().copy();
    QTest::mouseMove(w->picImage, QPoint(80, 80));
    MORVANE_COMPARE_PICTURES(w->picImage->surface().image(), after, Compare);
}

void TestPainting::strokeContinuousAtSpeed()
{
    AppFixture app;
    frmImage* w = paintingSetup(app, 200, 120);
    choose(app, "brush");
    // Width 3 covers a pixel on either side of the line, which allows for small rounding
    // differences between the engine's line and the points sampled below.
    setWidth(app, "3");
    // The first jump is 185 pixels wide in a single move event. Painting dabs only at the reported
    // positions would leave gaps.
    const QList<QPoint> path = {{5, 5}, {190, 60}, {10, 110}, {150, 100}};
    QTest::mousePress(w->picImage, Qt::LeftButton, {}, path[0]);
    for (int i = 1; i < path.size(); ++i)
        QTest::mouseMove(w->picImage, path[i]);
    QTest::mouseRelease(w->picImage, Qt::LeftButton, {}, path.back());
    // Every point along each jump is painted.
    for (int i = 1; i < path.size(); ++i) {
        const QPointF a = path[i - 1], b = path[i];
        // A hundred samples over the longest jump, about 193 pixels, lie roughly two pixels apart,
        // so a break between dabs would soon hit a white pixel.
        for (double t = 0; t <= 1.0; t += 0.01) {
            const QPointF p = a + (b - a) * t;
            QCOMPARE(pixel(w, qRound(p.x()), qRound(p.y())), kRed);
        }
    }
    QCOMPARE(w->undoCount(), 2);
}

void TestPainting::strokeUndoRedo()
{
    AppFixture app;
    frmImage* w = paintingSetup(app);
    // A deep copy, so that later painting on the surface cannot alter the picture kept for
    // comparison.
    const QImage blank = w->picImage->surface().image().copy();
    choose(app, "brush");
    QTest::mousePress(w->picImage, Qt::LeftButton, {}, QPoint(10, 10));
    QTest::mouseMove(w->picImage, QPoint(60, 50));
    QTest::mouseRelease(w->picImage, Qt::LeftButton, {}, QPoint(60, 50));
    const QImage painted = w->picImage->surface().image().copy();
    // Makes sure that the stroke painted something. Otherwise the undo check would pass without
    // testing anything.
    MORVANE_PICTURES_DIFFER(painted, blank, Equal);
    auto click = [&](const char* key) {
        QTest::mouseClick(app.main->tbHorz->widgetForAction(app.command(key)), Qt::LeftButton);
    };
    click("undo");
    MORVANE_COMPARE_PICTURES(w->picImage->surface().image(), blank, Compare);
    click("redo");
    MORVANE_COMPARE_PICTURES(w->picImage->surface().image(), painted, Compare);
}

void TestPainting::sprayDabThroughCanvas()
{
    AppFixture app;
    frmImage* w = paintingSetup(app);
    choose(app, "spray");
    // Width is the diameter, so 6 gives the radius of 3, and with 3 steps each ring is one pixel
    // wide.
    setWidth(app, "6");
    app.main->Picture1->txtS->setText("3");
    app.main->Picture1->txtP->setText("100");
    // Pressed with the right button on purpose: the dab must still come out in the red fore
    // colour.
    QTest::mousePress(w->picImage, Qt::RightButton, {}, QPoint(50, 50));
    MORVANE_COMPARE_PICTURES(w->picImage->surface().picture(), w->picImage->surface().image(),
                             Compare); // committed
    QTest::mouseRelease(w->picImage, Qt::RightButton, {}, QPoint(50, 50));
    // Radius 3 in 3 rings of the fore colour: a third, two thirds, then the picture itself.
    QCOMPARE(pixel(w, 50, 50), rgb24(255, 85, 85));
    // With red on white only green and blue vary. The centre keeps a third of the paper, 255 / 3 =
    // 85, the ring two pixels out keeps two thirds, 170, and three pixels out the paper is
    // untouched.
    QCOMPARE(pixel(w, 52, 50), rgb24(255, 170, 170));
    QCOMPARE(pixel(w, 53, 50), kWhite);
    // At the picture's edge only the inside part lands.
    QTest::mousePress(w->picImage, Qt::LeftButton, {}, QPoint(0, 10));
    QTest::mouseRelease(w->picImage, Qt::LeftButton, {}, QPoint(0, 10));
    QCOMPARE(pixel(w, 0, 10), rgb24(255, 85, 85));
    QCOMPARE(pixel(w, 2, 10), rgb24(255, 170, 170));
    // The base step plus one for each of the two dabs.
    QCOMPARE(w->undoCount(), 3);
}

void TestPainting::statusTexts_data()
{
    QTest::addColumn<QString>("flag");
    QTest::addColumn<QPoint>("start");
    QTest::addColumn<QPoint>("to");
    QTest::addColumn<QString>("expected");
    // A plain move shows only the pointer position, so the start point in this row is not used.
    QTest::newRow("plain move") << "" << QPoint() << QPoint(12, 7) << "12,7";
    QTest::newRow("rectangle drag")
        << "RectDown" << QPoint(10, 20) << QPoint(30, 40) << "(10,20) => (30,40) [21 X 21]";
    // Both end pixels count and the direction does not matter: from 30 back to 10 is 20 + 1 = 21
    // columns, from 40 back to 25 is 15 + 1 = 16 rows. A drag that has not moved therefore
    // measures 1 by 1.
    QTest::newRow("outline drag backwards")
        << "RectEmptyDown" << QPoint(30, 40) << QPoint(10, 25) << "(30,40) => (10,25) [21 X 16]";
    QTest::newRow("selection drag")
        << "AntsDown" << QPoint(0, 0) << QPoint(0, 0) << "(0,0) => (0,0) [1 X 1]";
}

void TestPainting::statusTexts()
{
    QFETCH(QString, flag);
    QFETCH(QPoint, start);
    QFETCH(QPoint, to);
    QFETCH(QString, expected);
    AppFixture app;
    vars().FileSizeValue = 12;
    vars().FileSizeUnit = "Kb";
    frmImage* w = paintingSetup(app, 200, 100);
    // The drag is staged by setting its flag and start point directly, with no press. This tests
    // the status text apart from the tools that normally fill in these fields.
    ToolStateRecord& ts = vars().ToolState;
    PointerState& ps = w->engine()->state();
    // A selection measures from its anchor, the other shapes from StartX and StartY. The 99s would
    // appear in the text if the wrong pair were read.
    if (flag == "AntsDown") {
        ts.AntsDown = true;
        ps.AnchorX = start.x();
        ps.AnchorY = start.y();
        ps.StartX = ps.StartY = 99; // not used for a selection
    } else if (!flag.isEmpty()) {
        (flag == "RectDown" ? ts.RectDown : ts.RectEmptyDown) = true;
        ps.StartX = start.x();
        ps.StartY = start.y();
    }
    // No button is held here, so the text must depend on the flags rather than on the mouse
    // buttons.
    hover(w->picImage, to);
    QCOMPARE(app.main->panelText(1), expected);
    QCOMPARE(app.main->panelText(2), QString("File: 12 Kb"));
    QCOMPARE(app.main->panelText(3), QString("Image 200 X 100"));
}

void TestPainting::readoutFollowsPointer()
{
    AppFixture app;
    frmImage* w = paintingSetup(app);
    // Three different channel values make a swapped red and blue visible in the labels.
    w->picImage->surface().setPixelV(7, 8, rgb24(64, 128, 255));
    hover(w->picImage, QPoint(7, 8));
    QCOMPARE(vars().ColorUnderPointer, rgb24(64, 128, 255));
    ColorPanel* p = app.main->Picture1;
    QCOMPARE(QStringList({p->lblR->text(), p->lblG->text(), p->lblB->text()}),
             QStringList({"64", "128", "255"}));
}

namespace
{

// A 1003 x 806 picture in a 300 x 200 view: the bars run from 0 down to -703 and -606.
frmImage* scrollSetup(AppFixture& app)
{
    // 1003 - 300 = 703 and 806 - 200 = 606. Neither is a multiple of the scroll step of 5, so the
    // last step has to be cut short at the end of the bar.
    frmImage* w = paintingSetup(app, 1003, 806);
    // The bars take their room from the window, so their thickness is added to leave a view of
    // exactly 300 by 200. Running the pending events lets the layout settle before positions are
    // read.
    w->resize(300 + w->vbarScroller->width(), 200 + w->hbarScroller->height());
    QCoreApplication::processEvents();
    return w;
}

// The last visible column and row of the view, in canvas pixels.
QPoint viewEnd(frmImage* w)
{
    // The canvas sits at a negative position once scrolled, so taking the negative gives the first
    // visible pixel. At -100 in a view 300 wide, the last visible column is 100 + 300 - 1 = 399.
    return QPoint(-w->picImage->x() + w->picHolder->width() - 1,
                  -w->picImage->y() + w->picHolder->height() - 1);
}

} // namespace

void TestPainting::edgeScrolling_data()
{
    QTest::addColumn<QString>("tool");
    QTest::addColumn<bool>("rightBand");
    QTest::addColumn<bool>("bottomBand");
    QTest::addColumn<int>("dh");
    QTest::addColumn<int>("dv");
    // The offset becomes more negative as the view moves right or down, so -5 is one step towards
    // the far end.
    QTest::newRow("right") << "brush" << true << false << -5 << 0;
    QTest::newRow("bottom") << "brush" << false << true << 0 << -5;
    QTest::newRow("corner") << "brush" << true << true << -5 << -5;
    QTest::newRow("no tool, corner") << "" << true << true << -5 << -5;
    QTest::newRow("magnify right") << "magnify" << true << false << 0 << 0;
    // The magnifier in the right band skips every check of that move.
    QTest::newRow("magnify corner") << "magnify" << true << true << 0 << 0;
    // Only the right band stops the magnifier. In the bottom band alone it scrolls like the other
    // tools.
    QTest::newRow("magnify bottom") << "magnify" << false << true << 0 << -5;
    QTest::newRow("middle") << "brush" << false << false << 0 << 0;
}

void TestPainting::edgeScrolling()
{
    QFETCH(QString, tool);
    QFETCH(bool, rightBand);
    QFETCH(bool, bottomBand);
    QFETCH(int, dh);
    QFETCH(int, dv);
    AppFixture app;
    frmImage* w = scrollSetup(app);
    // Away from the left and top bands first.
    w->hbarScroller->setOffset(-100);
    w->vbarScroller->setOffset(-100);
    if (!tool.isEmpty()) choose(app, tool);
    // Worked out after the bars were moved, since the end of the view in canvas pixels depends on
    // the offsets.
    const QPoint end = viewEnd(w);
    // The point is either on the last visible pixel or 100 pixels inside it, which is clear of the
    // bands on every side in a view of 300 by 200.
    const QPoint at(rightBand ? end.x() : end.x() - 100, bottomBand ? end.y() : end.y() - 100);
    hover(w->picImage, at);
    QCOMPARE(w->hbarScroller->offset(), -100 + dh);
    QCOMPARE(w->vbarScroller->offset(), -100 + dv);
    // The canvas position must follow the bars exactly. Checking both catches a bar that moves
    // without its picture.
    QCOMPARE(w->picImage->pos(), QPoint(-100 + dh, -100 + dv));
}

void TestPainting::edgeScrollingToBarEnds()
{
    AppFixture app;
    frmImage* w = scrollSetup(app);
    QCOMPARE(w->hbarScroller->property("vbMaximum").toInt(), -703);
    // 140 moves of 5 reach -700, and the 141st may add only the remaining 3. The end of the view
    // is worked out afresh for each move, because the canvas has shifted under the pointer.
    for (int i = 0; i < 141; ++i)
        hover(w->picImage, QPoint(viewEnd(w).x(), 100));
    QCOMPARE(w->hbarScroller->offset(), -703); // -700, then the bar's end
    QCOMPARE(w->picImage->x(), -703);
    hover(w->picImage, QPoint(viewEnd(w).x(), 100));
    QCOMPARE(w->hbarScroller->offset(), -703);
    // Back at the left edge: 5 at a time up to 0.
    hover(w->picImage, QPoint(-w->picImage->x() + 1, 100));
    QCOMPARE(w->hbarScroller->offset(), -698);
    // From -698, 139 moves lead to -3, and the 140th stops at 0 instead of overshooting to 2.
    for (int i = 0; i < 140; ++i)
        hover(w->picImage, QPoint(-w->picImage->x(), 100));
    QCOMPARE(w->hbarScroller->offset(), 0);
    QCOMPARE(w->picImage->x(), 0);
    // Top edge with the bar at its start stays there.
    hover(w->picImage, QPoint(100, 0));
    QCOMPARE(w->vbarScroller->offset(), 0);
}

void TestPainting::centredCanvasStaysPut_data()
{
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<QPoint>("at");
    // Both points lie within the edge bands, where a larger picture would scroll. (59, 39) is the
    // last pixel of a 60 by 40 canvas.
    QTest::newRow("at the left and top") << QSize(60, 40) << QPoint(2, 1);
    QTest::newRow("near the right and bottom") << QSize(60, 40) << QPoint(59, 39);
}

// A picture the view holds whole is shown centred, and the pointer near its edges has nothing to
// scroll to: the canvas stays where it is shown, with a button held or not.
void TestPainting::centredCanvasStaysPut()
{
    QFETCH(QSize, picture);
    QFETCH(QPoint, at);
    AppFixture app;
    frmImage* w = paintingSetup(app, picture.width(), picture.height());
    w->resize(400 + w->vbarScroller->width(), 300 + w->hbarScroller->height());
    QCoreApplication::processEvents();
    const QPoint shownAt = w->picImage->pos();
    // A precondition: unless the canvas is really centred, with space on the left and above, the
    // later comparisons would prove nothing.
    QVERIFY(shownAt.x() > 0 && shownAt.y() > 0);
    choose(app, "brush");
    hover(w->picImage, at);
    QCOMPARE(w->picImage->pos(), shownAt);
    QTest::mousePress(w->picImage, Qt::LeftButton, {}, at);
    // In the second row this move ends one row below the canvas with the button held, which must
    // not shift it either.
    QTest::mouseMove(w->picImage, at + QPoint(0, 1));
    QTest::mouseRelease(w->picImage, Qt::LeftButton, {}, at + QPoint(0, 1));
    QCOMPARE(w->picImage->pos(), shownAt);
}

// Each press remembers the drawing width, keeping the last two different values. Typing in the box
// alone changes nothing.
void TestPainting::goToMemoryAtPress()
{
    AppFixture app;
    frmImage* w = paintingSetup(app);
    choose(app, "brush");
    Variables& v = vars();
    auto press = [&] {
        QTest::mousePress(w->picImage, Qt::LeftButton, {}, QPoint(5, 5));
        QTest::mouseRelease(w->picImage, Qt::LeftButton, {}, QPoint(5, 5));
    };
    press(); // width "4" is already the newer one
    QCOMPARE(QStringList({v.JumpOlder, v.JumpNewer}), QStringList({"1", "4"}));
    // A new width pushes the newer value back: 4 becomes the older and 9 the newer. A press with
    // an unchanged width shifts nothing, as the first press showed.
    setWidth(app, "9");
    press();
    QCOMPARE(QStringList({v.JumpOlder, v.JumpNewer}), QStringList({"4", "9"}));
    // With the newer slot empty, the next press only fills it. The older value stays 4 instead of
    // being replaced by the empty one.
    v.JumpNewer.clear();
    setWidth(app, "12");
    press();
    QCOMPARE(QStringList({v.JumpOlder, v.JumpNewer}), QStringList({"4", "12"}));
    // The jump button puts the older width back in the box, 4 here instead of the 12 in use.
    QTest::mouseClick(app.main->Picture1->cmdJump, Qt::LeftButton);
    QCOMPARE(app.main->Picture1->txtDrawWidth->text(), QString("4"));
}

void TestPainting::moveErrors_data()
{
    QTest::addColumn<int>("number");
    QTest::addColumn<bool>("cloneSource");
    QTest::addColumn<bool>("goesOn");
    QTest::addColumn<QStringList>("messages");
    // Error 380 is passed over and the move goes on. Error 7 ends the move and is reported, unless
    // a clone source is set, in which case it ends the move without a message.
    QTest::newRow("invalid property value") << 380 << false << true << QStringList{};
    QTest::newRow("out of memory")
        << 7 << false << false << QStringList{"In Mouse Move: Error 7  Out of memory"};
    QTest::newRow("clone source set") << 7 << true << false << QStringList{};
}

void TestPainting::moveErrors()
{
    QFETCH(int, number);
    QFETCH(bool, cloneSource);
    QFETCH(bool, goesOn);
    QFETCH(QStringList, messages);
    AppFixture app;
    frmImage* w = paintingSetup(app);
    // The spray is used because its pressure box is visible, so a reset of the tool can be seen on
    // the panel too.
    choose(app, "spray");
    // Set after the tool choice, because choosing a tool clears this flag.
    vars().ToolState.CloneSourceSet = cloneSource;
    const QString description = number == 7 ? "Out of memory" : "Invalid property value";
    // The error handler is called directly with the number and text. Its result says whether the
    // move may carry on.
    QCOMPARE(w->engine()->moveFailed(number, description), goesOn);
    QCOMPARE(app.prompts.texts(), messages);
    // Only a reported error resets the tool state.
    QCOMPARE(vars().ToolState.ActiveTool.isEmpty(), !messages.isEmpty());
    QCOMPARE(app.main->Picture1->txtP->isVisible(), messages.isEmpty());
}

QTEST_MAIN(TestPainting)
#include "test_painting.moc"
