// The image window as a document: viewport layout, scroll ranges, fitting, arrangement, the
// close check and the marching outline.

#include "app/ColorPanel.h"
#include "base/Twips.h"
#include "support/AppFixture.h"
#include "support/BarInput.h"

#include <QMenu>
#include <QMenuBar>
#include <QScrollBar>
#include <QStatusBar>
#include <QStyle>
#include <QStyleOptionTitleBar>
#include <QTimer>

using namespace morvane;
using morvane::test::AppFixture;
using namespace morvane::test;

namespace
{

// Gives the window a client area whose holder is exactly holderW x holderH.
void sizeHolder(frmImage* w, int holderW, int holderH)
{
    // The holder gets what the two bars leave free, so their thickness is added on: with bars 16
    // pixels thick, a 300 x 200 holder needs a 316 x 216 window.
    w->resize(holderW + w->vbarScroller->width(), holderH + w->hbarScroller->height());
    // Lets pending resize and layout events run, so that callers can read geometry and scroll
    // ranges straight after this returns.
    QCoreApplication::processEvents();
}

// Reads the signed range end, which is the holder size less the canvas size: a 500-pixel canvas in
// a 300-pixel holder gives -200, a 100-pixel one gives 200. A property that does not exist would
// read as 0, so the nonzero expectations also prove that it is there.
int vbMaximum(const QScrollBar* bar)
{
    return bar->property("vbMaximum").toInt();
}

} // namespace

// Qt Test runs each private slot as a test of its own, and a slot ending in _data supplies the
// rows for the one it is named after. Tests of pure layout build a bare frmImage; those that need
// the main window, menus or prompts go through AppFixture. Both are local to the test, so no
// window carries over to the next one.
class TestImageWindow : public QObject
{
    Q_OBJECT
private slots:
    void controlsByName();
    void canvasPlacement_data();
    void canvasPlacement();
    void scrollRanges_data();
    void scrollRanges();
    void scrollingMovesCanvas();
    void barsScrollTowardsWhatTheyPoint_data();
    void barsScrollTowardsWhatTheyPoint();
    void thumbsStartWhereThePictureDoes();
    void wheelAndKeysLeaveSmallPictureCentred();
    void barsShowWhereTheLayoutPutThePicture_data();
    void barsShowWhereTheLayoutPutThePicture();
    void fitToImage();
    void fitToImageMaximizesLargePicture();
    void fitToImageLeavesMaximizedWindow();
    void fitToImageMeasuresDocumentArea_data();
    void fitToImageMeasuresDocumentArea();
    void smallestWindowKeepsTitleBar_data();
    void smallestWindowKeepsTitleBar();
    void closeCheck_data();
    void closeCheck();
    void arrangementMovesCanvases();
    void closeAllLeavesMainWindow();
    void closeAllAsksEveryWindow_data();
    void closeAllAsksEveryWindow();
    void cascadeKeepsSizes_data();
    void cascadeKeepsSizes();
    void marchingOutline();
};

void TestImageWindow::controlsByName()
{
    AppFixture app;
    frmImage* w = app.newImage(20, 10);
    // The expected size is given in twips and belongs to the surrounding frame, not to the client
    // widget w.
    QCOMPARE(w->subWindow()->size(), QSize(twipsToPixels(5310), twipsToPixels(4695)));
    // Looks the controls up by object name, which has to stay in step with the member names used
    // elsewhere in these tests.
    for (const char* name : {"picHolder", "picImage", "picOrig", "picTemp", "picDelete",
                             "vbarScroller", "hbarScroller", "Timer1"})
        QVERIFY2(w->findChild<QObject*>(name), name);
    QVERIFY(!w->picOrig->isVisible() && !w->picTemp->isVisible() && !w->picDelete->isVisible());
    QCOMPARE(w->vbarScroller->width(), twipsToPixels(240));
    QCOMPARE(w->Timer1->interval(), 500);
    QVERIFY(!w->Timer1->isActive());
    QVERIFY(!w->property("Dirty").toBool());
    // A new window starts with no overlay showing; the same shapes are later switched on or
    // restyled, as the marching outline test does with shRect.
    for (OverlayShape* s : {w->shRect, w->shCircle, w->shSquare, w->shFr, w->shRed, w->Shape1})
        QVERIFY(!s->isVisible());
    QCOMPARE(w->picImage->size(), QSize(20, 10));
    QCOMPARE(w->picHolder->palette().color(QPalette::Window), QColor(128, 128, 128));
}

void TestImageWindow::canvasPlacement_data()
{
    QTest::addColumn<QSize>("canvas");
    QTest::addColumn<QSize>("holder");
    QTest::addColumn<QPoint>("place");
    // The free space is halved on each side: (300 - 100) / 2 = 100 and (200 - 80) / 2 = 60.
    QTest::newRow("centred") << QSize(100, 80) << QSize(300, 200) << QPoint(100, 60);
    // One side that does not fit is enough to give up centring in both directions: the height of
    // 80 would otherwise put the canvas at y = 60.
    QTest::newRow("wider than holder") << QSize(301, 80) << QSize(300, 200) << QPoint(0, 0);
    // An exact fit counts as not fitting, so the canvas must be strictly smaller than the holder
    // to be centred.
    QTest::newRow("as wide as holder") << QSize(300, 80) << QSize(300, 200) << QPoint(0, 0);
    QTest::newRow("taller only") << QSize(10, 250) << QSize(300, 200) << QPoint(0, 0);
    // Odd free space rounds down: 7 spare pixels give 3 on the left, 5 give 2 at the top.
    QTest::newRow("odd spare pixel") << QSize(100, 100) << QSize(107, 105) << QPoint(3, 2);
}

void TestImageWindow::canvasPlacement()
{
    QFETCH(QSize, canvas);
    QFETCH(QSize, holder);
    QFETCH(QPoint, place);
    frmImage w;
    // The canvas gets its size before the window is shown and sized, so the layout that sizeHolder
    // triggers already works with it.
    w.picImage->surface().resize(canvas.width(), canvas.height());
    w.show();
    sizeHolder(&w, holder.width(), holder.height());
    // Checks that sizeHolder really gave the requested holder; the positions below mean nothing
    // for another size.
    QCOMPARE(w.picHolder->geometry(), QRect(QPoint(0, 0), holder));
    QCOMPARE(w.picImage->pos(), place);
    // The bars lie flush against the holder's bottom and right edges and are as long as those
    // edges, which leaves the corner between them free.
    QCOMPARE(w.hbarScroller->geometry(),
             QRect(0, holder.height(), holder.width(), w.hbarScroller->height()));
    QCOMPARE(w.vbarScroller->geometry(),
             QRect(holder.width(), 0, w.vbarScroller->width(), holder.height()));
    w.setDirtyFlag(false);
}

void TestImageWindow::scrollRanges_data()
{
    QTest::addColumn<QSize>("canvas");
    QTest::addColumn<QSize>("holder");
    QTest::addColumn<int>("vMax");
    QTest::addColumn<int>("vLarge");
    QTest::addColumn<int>("vSmall");
    QTest::addColumn<int>("hMax");
    QTest::addColumn<int>("hLarge");
    QTest::addColumn<int>("hSmall");
    // The vertical maximum is 300 - 500 = -200, while the narrow width leaves a positive 300 - 100
    // = 200. The large step is the holder's full size and the small step a fifth of it, 60.
    QTest::newRow("taller canvas")
        << QSize(100, 500) << QSize(300, 300) << -200 << 300 << 60 << 200 << 300 << 60;
    // Small steps are a fifth of the holder, rounded: 302 / 5 = 60.4 -> 60; 303 / 5 -> 61.
    QTest::newRow("rounded steps")
        << QSize(400, 50) << QSize(302, 303) << 253 << 303 << 61 << -98 << 302 << 60;
    // With both sides smaller the maxima are the free space, 313 - 10 = 303 and 312 - 10 = 302.
    // The small steps round to nearest: 62.6 becomes 63 and 62.4 becomes 62.
    QTest::newRow("smaller canvas")
        << QSize(10, 10) << QSize(312, 313) << 303 << 313 << 63 << 302 << 312 << 62;
}

void TestImageWindow::scrollRanges()
{
    QFETCH(QSize, canvas);
    QFETCH(QSize, holder);
    frmImage w;
    w.picImage->surface().resize(canvas.width(), canvas.height());
    w.show();
    sizeHolder(&w, holder.width(), holder.height());
    // QTEST compares with the column of that name in the current row, so no QFETCH is needed for
    // the expected values.
    QTEST(vbMaximum(w.vbarScroller), "vMax");
    QTEST(w.vbarScroller->pageStep(), "vLarge");
    QTEST(w.vbarScroller->singleStep(), "vSmall");
    QTEST(vbMaximum(w.hbarScroller), "hMax");
    QTEST(w.hbarScroller->pageStep(), "hLarge");
    QTEST(w.hbarScroller->singleStep(), "hSmall");
}

void TestImageWindow::scrollingMovesCanvas()
{
    frmImage w;
    w.picImage->surface().resize(100, 500);
    w.show();
    // The range depends on the holder, so it has to be sized before any offset is set: here
    // vertical offsets run from 0 to 300 - 500 = -200.
    sizeHolder(&w, 300, 300);
    // Scrolling to the end puts the canvas top at the negative maximum.
    w.vbarScroller->setOffset(-1000);
    // An offset beyond the range is clamped to its end instead of being refused.
    QCOMPARE(w.vbarScroller->offset(), -200);
    QCOMPARE(w.picImage->y(), -200);
    // The thumb at the bar's start shows the top, at its end the bottom.
    w.vbarScroller->triggerAction(QAbstractSlider::SliderToMinimum);
    // Slider actions work on the bar's own scale, whose minimum stands for offset 0 even though
    // the offsets themselves run downwards to -200.
    QCOMPARE(w.picImage->y(), 0);
    w.vbarScroller->triggerAction(QAbstractSlider::SliderToMaximum);
    QCOMPARE(w.picImage->y(), -200);
    // The smaller canvas can be pushed right within the free space.
    w.hbarScroller->setOffset(150);
    // The free width is 300 - 100 = 200, so 150 is within range and is taken as it is.
    QCOMPARE(w.picImage->x(), 150);
}

// 1000 x 800 in a 300 x 200 view: vertical offsets 0 to -600, steps 40 and 200; horizontal 0 to
// -700, steps 60 and 300. Every control moves the picture towards the way it points, as far as
// the end; the other bar stays where it was.
void TestImageWindow::barsScrollTowardsWhatTheyPoint_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<bool>("vertical"); // the bar that is to move
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("offset");
    QTest::newRow("down arrow") << "addLine" << true << 0 << -40;
    QTest::newRow("up arrow") << "subLine" << true << -100 << -60;
    QTest::newRow("up arrow at the top") << "subLine" << true << 0 << 0;
    // A full step would reach -620; it is cut short at the end of the range.
    QTest::newRow("down arrow near the bottom") << "addLine" << true << -580 << -600;
    QTest::newRow("trough below the thumb") << "addPage" << true << 0 << -200;
    QTest::newRow("trough above the thumb") << "subPage" << true << -600 << -400;
    QTest::newRow("right arrow") << "addLine" << false << 0 << -60;
    QTest::newRow("left arrow") << "subLine" << false << -200 << -140;
    QTest::newRow("trough right of the thumb") << "addPage" << false << 0 << -300;
    // The page step is the holder's width: -700 + 300 = -400.
    QTest::newRow("trough left of the thumb") << "subPage" << false << -700 << -400;
    QTest::newRow("PgDn") << "PgDn" << true << 0 << -200;
    QTest::newRow("PgUp") << "PgUp" << true << -300 << -100;
    QTest::newRow("PgDn at the bottom") << "PgDn" << true << -600 << -600;
    QTest::newRow("wheel down over the picture") << "wheelDown" << true << 0 << -40;
    QTest::newRow("wheel up over the picture") << "wheelUp" << true << -100 << -60;
    // Two turns of half a notch must add up to one line step, so partial wheel movement may not be
    // lost or counted twice.
    QTest::newRow("half a notch twice") << "halfNotchesDown" << true << 0 << -40;
    QTest::newRow("Shift+wheel down over the picture") << "shiftWheelDown" << false << 0 << -60;
    QTest::newRow("sideways wheel to the right") << "wheelRight" << false << 0 << -60;
    QTest::newRow("wheel down over the vertical bar") << "wheelDownOnBar" << true << 0 << -40;
    // Over a bar the plain wheel drives that bar, so the horizontal one moves although the wheel
    // turns vertically.
    QTest::newRow("wheel down over the horizontal bar") << "wheelDownOnBar" << false << 0 << -60;
    // Shift takes precedence over the bar under the pointer: the horizontal bar moves while the
    // vertical one is being pointed at.
    QTest::newRow("Shift+wheel over the vertical bar") << "shiftWheelOnVBar" << false << 0 << -60;
}

void TestImageWindow::barsScrollTowardsWhatTheyPoint()
{
    QFETCH(QString, input);
    QFETCH(bool, vertical);
    QFETCH(int, start);
    AppFixture app;
    frmImage* w = app.newImage(1000, 800);
    // sizeHolder sets a size of its own, which calls for a window in its normal state.
    w->subWindow()->showNormal();
    sizeHolder(w, 300, 200);
    // Pins the ranges the rows were worked out from: 200 - 800 = -600 and 300 - 1000 = -700.
    QCOMPARE(vbMaximum(w->vbarScroller), -600);
    QCOMPARE(vbMaximum(w->hbarScroller), -700);
    OffsetScrollBar* bar = vertical ? w->vbarScroller : w->hbarScroller;
    OffsetScrollBar* other = vertical ? w->hbarScroller : w->vbarScroller;
    bar->setOffset(start);
    // The other bar is parked away from both of its ends, so an input that reaches the wrong bar
    // shows up whichever way it moves it.
    other->setOffset(-50);
    // Makes sure the starting offset was within range and not clamped; otherwise the expected end
    // offset would be wrong.
    QCOMPARE(bar->offset(), start);

    // Turns the middle of the view into canvas coordinates. With the canvas at (-50, -100) this is
    // (50, 100) + (150, 100) = (200, 200), a point that is visible; a fixed canvas point could
    // have been scrolled out of view.
    const QPoint onCanvas = -w->picImage->pos() + QPoint(150, 100);
    // Qt counts wheel turns in eighths of a degree, and 120 is one notch of a common mouse.
    // Negative y turns the wheel towards the user, which scrolls down.
    const QPoint notch(0, 120);
    if (input == "addLine") clickBarPart(bar, QStyle::SC_ScrollBarAddLine);
    if (input == "subLine") clickBarPart(bar, QStyle::SC_ScrollBarSubLine);
    if (input == "addPage") clickBarPart(bar, QStyle::SC_ScrollBarAddPage);
    if (input == "subPage") clickBarPart(bar, QStyle::SC_ScrollBarSubPage);
    // The keys go to the canvas, which has the focus once clicked, and on to its window.
    if (input == "PgDn") QTest::keyClick(w->picImage, Qt::Key_PageDown);
    if (input == "PgUp") QTest::keyClick(w->picImage, Qt::Key_PageUp);
    if (input == "wheelDown") turnWheel(w->picImage, onCanvas, -notch);
    if (input == "wheelUp") turnWheel(w->picImage, onCanvas, notch);
    if (input == "halfNotchesDown")
        for (int i = 0; i < 2; ++i)
            turnWheel(w->picImage, onCanvas, -notch / 2);
    if (input == "shiftWheelDown") turnWheel(w->picImage, onCanvas, -notch, Qt::ShiftModifier);
    if (input == "wheelRight") turnWheel(w->picImage, onCanvas, QPoint(-120, 0));
    if (input == "wheelDownOnBar") turnWheel(bar, bar->rect().center(), -notch);
    if (input == "shiftWheelOnVBar")
        turnWheel(w->vbarScroller, w->vbarScroller->rect().center(), -notch, Qt::ShiftModifier);

    QTEST(bar->offset(), "offset");
    QCOMPARE(other->offset(), -50);
    // Checks the picture as well as the bars, since a bar could move without taking the canvas
    // along.
    QCOMPARE(w->picImage->pos(), QPoint(w->hbarScroller->offset(), w->vbarScroller->offset()));
    // None of these inputs may zoom: the scale is still the default one.
    QCOMPARE(w->viewScale(), ViewScale());
}

// The thumbs sit at the start of their bars while the picture's top-left corner shows, and at
// the end when its bottom-right one does.
void TestImageWindow::thumbsStartWhereThePictureDoes()
{
    frmImage w;
    w.picImage->surface().resize(1000, 800);
    w.show();
    sizeHolder(&w, 300, 200);
    for (OffsetScrollBar* bar : {w.vbarScroller, w.hbarScroller}) {
        // The one loop serves both bars, so the lambdas pick the edge that lies along the bar: top
        // and bottom for the vertical one, left and right for the horizontal.
        const bool vertical = bar == w.vbarScroller;
        auto lead = [&](const QRect& r) { return vertical ? r.top() : r.left(); };
        auto tail = [&](const QRect& r) { return vertical ? r.bottom() : r.right(); };
        const QRect groove = barPart(bar, QStyle::SC_ScrollBarGroove);
        bar->setOffset(0);
        QCOMPARE(lead(barPart(bar, QStyle::SC_ScrollBarSlider)), lead(groove));
        // offsetMaximum is the far end of the range, a negative offset here because the picture is
        // larger than the view.
        bar->setOffset(bar->offsetMaximum());
        // QRect's right and bottom name the last pixel inside, and both sides of the comparison
        // use them, so the thumb has to end on exactly the groove's last pixel.
        QCOMPARE(tail(barPart(bar, QStyle::SC_ScrollBarSlider)), tail(groove));
    }
}

// A picture smaller than its view has nothing to scroll to: the wheel and the keys leave it in the
// middle, where the layout put it.
void TestImageWindow::wheelAndKeysLeaveSmallPictureCentred()
{
    AppFixture app;
    frmImage* w = app.newImage(100, 80);
    w->subWindow()->showNormal();
    sizeHolder(w, 300, 200);
    // Centred at (300 - 100) / 2 and (200 - 80) / 2. The bars do have a positive range here, 200
    // and 120, and setOffset could push the canvas through it, so the unchanged position at the
    // end shows that wheel and keys leave that range alone.
    QCOMPARE(w->picImage->pos(), QPoint(100, 60));
    const QPoint onCanvas(50, 40);
    turnWheel(w->picImage, onCanvas, QPoint(0, -120));
    turnWheel(w->picImage, onCanvas, QPoint(0, -120), Qt::ShiftModifier);
    // The bar itself also ignores the wheel here, not just the canvas.
    turnWheel(w->vbarScroller, w->vbarScroller->rect().center(), QPoint(0, -120));
    QTest::keyClick(w->picImage, Qt::Key_PageDown);
    QCOMPARE(w->picImage->pos(), QPoint(100, 60));
}

void TestImageWindow::barsShowWhereTheLayoutPutThePicture_data()
{
    QTest::addColumn<QString>("change");
    QTest::newRow("window grown") << "grow";
    QTest::newRow("window shrunk") << "shrink";
    QTest::newRow("Cascade") << "mnuCascade";
    QTest::newRow("Tile Vertically") << "mnuTileVertically";
}

// Scrolled down and right, the window is resized or arranged: the layout moves the picture, the
// thumbs show where it now is, and the next arrow click scrolls on from there.
void TestImageWindow::barsShowWhereTheLayoutPutThePicture()
{
    QFETCH(QString, change);
    AppFixture app;
    frmImage* w = app.newImage(1000, 800);
    w->subWindow()->showNormal();
    sizeHolder(w, 300, 200);
    // Three line steps on each bar, 40 down and 60 to the right, end at (-180, -120), well inside
    // both ranges.
    for (int i = 0; i < 3; ++i) {
        clickBarPart(w->vbarScroller, QStyle::SC_ScrollBarAddLine);
        clickBarPart(w->hbarScroller, QStyle::SC_ScrollBarAddLine);
    }
    QCOMPARE(w->picImage->pos(), QPoint(-180, -120));

    if (change == "grow") sizeHolder(w, 400, 300);
    if (change == "shrink") sizeHolder(w, 250, 150);
    // The arrangement commands are actions owned by the image window itself, so they are found by
    // object name below w.
    if (change.startsWith("mnu")) w->findChild<QAction*>(change)->trigger();
    QCoreApplication::processEvents();
    // The test does not prescribe where the layout puts the picture, only that the bars agree with
    // it. Bars still holding the old offsets would fail here or make the next click jump.
    const QPoint placed = w->picImage->pos();
    QCOMPARE(placed, QPoint(w->hbarScroller->offset(), w->vbarScroller->offset()));

    // The step is read again because it follows the holder's height: 300 gives 60, 150 gives 30.
    const int step = w->vbarScroller->singleStep();
    clickBarPart(w->vbarScroller, QStyle::SC_ScrollBarAddLine);
    // Scrolling down moves the picture up, hence the subtraction; x must not change.
    QCOMPARE(w->picImage->pos(), placed - QPoint(0, step));
}

void TestImageWindow::fitToImage()
{
    AppFixture app;
    frmImage* w = app.newImage(200, 120);
    w->FitToImage();
    QCoreApplication::processEvents();
    QVERIFY(!w->subWindow()->isMaximized());
    // The client widget, without its frame, becomes the picture plus the bars, so the holder has
    // exactly the picture's size.
    QCOMPARE(w->size(), QSize(200 + w->vbarScroller->width(), 120 + w->hbarScroller->height()));
    QCOMPARE(w->picImage->pos(), QPoint(0, 0));
    // Holder and picture are equally high, so the range is 120 - 120 = 0.
    QCOMPARE(vbMaximum(w->vbarScroller), 0);
}

void TestImageWindow::fitToImageMaximizesLargePicture()
{
    AppFixture app;
    // A picture as large as the document area cannot fit, because the height limit is that area
    // less the toolbar, the status bar and the bottom panel, and the window's own scroll bar comes
    // on top.
    const QSize area = app.main->mdiArea()->size();
    frmImage* w = app.newImage(area.width(), area.height());
    w->FitToImage();
    QVERIFY(w->subWindow()->isMaximized());
    // The limit is worked out during the fit, so it must be set by now.
    QVERIFY(vars().MaxClientHeight.toDouble() > 0);
}

void TestImageWindow::fitToImageLeavesMaximizedWindow()
{
    AppFixture app;
    frmImage* w = app.newImage(50, 50);
    w->subWindow()->showMaximized();
    // Fitting a maximized window must leave it maximized and do so without a message.
    w->FitToImage();
    QVERIFY(w->subWindow()->isMaximized());
    QVERIFY(app.prompts.messages.isEmpty());
}

void TestImageWindow::fitToImageMeasuresDocumentArea_data()
{
    QTest::addColumn<int>("spareHeight"); // pixels between the needed height and the limit
    QTest::addColumn<int>("spareWidth");
    QTest::addColumn<bool>("maximized");
    // The limit is exclusive: a window that needs exactly the maximum height is maximized, and one
    // pixel less still fits. The other direction gets 50 spare pixels, so a single side decides
    // each row.
    QTest::newRow("height at the limit") << 0 << 50 << true;
    QTest::newRow("height one below") << 1 << 50 << false;
    QTest::newRow("width at the limit") << 50 << 0 << true;
    QTest::newRow("width one below") << 50 << 1 << false;
}

// The limits come from the document area (the area that holds the image windows): its width
// plus the palette's, its height less the toolbar, the status bar and the bottom panel.
void TestImageWindow::fitToImageMeasuresDocumentArea()
{
    QFETCH(int, spareHeight);
    QFETCH(int, spareWidth);
    QFETCH(bool, maximized);
    AppFixture app;
    Form1* main = app.main.get();
    const QSize area = main->mdiArea()->size();
    const int maxWidth = area.width() + main->tbVert->width();
    const int maxHeight = area.height() - main->tbHorz->height() - main->StatusBar1->height() -
                          main->Picture1->parentWidget()->height();
    frmImage* w = app.newImage(10, 10);
    // Works back from the limit to the canvas size, so that canvas, scroll bar and spare pixels
    // add up to it exactly. With a limit of 800, a 16-pixel bar and 1 spare pixel, the canvas is
    // 783 wide.
    const int width = maxWidth - w->vbarScroller->width() - spareWidth;
    const int height = maxHeight - w->hbarScroller->height() - spareHeight;
    // Guards the setup: a main window too small for its panels would give a canvas size without
    // meaning.
    QVERIFY(width > 0 && height > 0);
    // The canvas is resized only now because its size depends on the bars of a window that already
    // exists.
    w->picImage->surface().resize(width, height);
    w->FitToImage();
    QCoreApplication::processEvents();
    // The limits are kept in twips, so the pixel values are converted before comparing.
    QCOMPARE(vars().MaxClientWidth.toDouble(), pixelsToTwips(maxWidth));
    QCOMPARE(vars().MaxClientHeight.toDouble(), pixelsToTwips(maxHeight));
    QCOMPARE(w->subWindow()->isMaximized(), maximized);
    // A window that fits has the size it needs, which by construction is the limit less the spare
    // pixels.
    if (!maximized) QCOMPARE(w->size(), QSize(maxWidth - spareWidth, maxHeight - spareHeight));
}

void TestImageWindow::smallestWindowKeepsTitleBar_data()
{
    QTest::addColumn<QSize>("canvas");
    // Small in both directions; the next two rows are small in just one, so each minimum is also
    // tried while the other side is determined by the picture.
    QTest::newRow("1 x 1") << QSize(1, 1);
    QTest::newRow("1 x 300") << QSize(1, 300);
    QTest::newRow("300 x 1") << QSize(300, 1);
}

// However small the picture, the fitted window shows its title bar's icon and buttons apart
// and a few pixels of canvas beside the scroll bars.
void TestImageWindow::smallestWindowKeepsTitleBar()
{
    QFETCH(QSize, canvas);
    AppFixture app;
    frmImage* w = app.newImage(canvas.width(), canvas.height());
    w->FitToImage();
    QCoreApplication::processEvents();
    QMdiSubWindow* sw = w->subWindow();
    QVERIFY(!sw->isMaximized());
    // Rebuilds the description of the title bar from the frame's flags and state, so that the
    // style reports where it places the icon and the buttons.
    QStyleOptionTitleBar bar;
    bar.initFrom(sw);
    bar.titleBarFlags = sw->windowFlags();
    bar.titleBarState = sw->windowState();
    bar.subControls = QStyle::SC_All;
    // The client widget starts right below the title bar, so its y position is the bar's height.
    bar.rect = QRect(0, 0, sw->width(), w->y());
    QStyle* style = sw->style();
    const QRect icon =
        style->subControlRect(QStyle::CC_TitleBar, &bar, QStyle::SC_TitleBarSysMenu, sw);
    int buttons = 0;
    for (QStyle::SubControl button : {QStyle::SC_TitleBarMinButton, QStyle::SC_TitleBarMaxButton,
                                      QStyle::SC_TitleBarCloseButton}) {
        const QRect r = style->subControlRect(QStyle::CC_TitleBar, &bar, button, sw);
        // The style may give no valid rectangle for a button that it does not show; such a button
        // has nothing to overlap.
        if (!r.isValid()) continue;
        ++buttons;
        QVERIFY2(!r.intersects(icon), qPrintable(QString("button %1").arg(int(button))));
        QVERIFY(r.left() >= 0 && r.right() < sw->width());
    }
    // Without this the loop would pass with nothing checked if no button had a valid rectangle.
    QVERIFY(buttons > 0);
    QVERIFY(w->picHolder->width() >= 4 && w->picHolder->height() >= 4);
    // Minimized, the window is a title bar only; restored, it has its size and limit again.
    const QSize normal = sw->size();
    // The minimum size is noted because it must not hold while the window is minimized, and has to
    // return unchanged afterwards.
    const QSize smallest = sw->minimumSize();
    sw->showMinimized();
    QCoreApplication::processEvents();
    // Being lower than the normal minimum proves that the limit was lifted for the minimized
    // state.
    QVERIFY(sw->height() < smallest.height());
    sw->showNormal();
    QCoreApplication::processEvents();
    QCOMPARE(sw->size(), normal);
    QCOMPARE(sw->minimumSize(), smallest);
}

void TestImageWindow::closeCheck_data()
{
    QTest::addColumn<bool>("dirty");
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("asked");
    QTest::addColumn<bool>("closes");
    // An unchanged window closes without a question; the Cancel waiting in the queue would keep it
    // open if it were used.
    QTest::newRow("clean") << false << int(MsgAnswer::Cancel) << false << true;
    QTest::newRow("no") << true << int(MsgAnswer::No) << true << true;
    QTest::newRow("cancel") << true << int(MsgAnswer::Cancel) << true << false;
    // The save cannot take place here (the picture has no file and the save dialog is
    // cancelled), so the window must stay.
    QTest::newRow("yes, not saved") << true << int(MsgAnswer::Yes) << true << false;
}

void TestImageWindow::closeCheck()
{
    QFETCH(bool, dirty);
    QFETCH(int, answer);
    QFETCH(bool, asked);
    QFETCH(bool, closes);
    AppFixture app;
    frmImage* w = app.newImage(30, 20, "Image 3");
    // Puts one entry in the undo history, which is counted again if the window stays open.
    w->UpdateUndo();
    // A QPointer turns null when its object is deleted, so it can be tested after the window is
    // gone, when w must no longer be used.
    QPointer<frmImage> guard(w);
    if (dirty) w->setDirty();
    // The answer has to be queued before close(), because the question is asked during that call.
    app.prompts.answers.enqueue(MsgAnswer(answer));
    w->subWindow()->close();
    QCOMPARE(app.prompts.messages.size(), asked ? 1 : 0);
    if (asked) {
        QCOMPARE(app.prompts.messages.first().text,
                 QString("Do you wish to save changes to: Image 3"));
        QCOMPARE(app.prompts.messages.first().buttons, MsgButtons::YesNoCancel);
    }
    // The window may be deleted from the event loop after close() has returned, hence the retrying
    // check here and the short wait in the other branch, which gives a late deletion the chance to
    // happen before the pointer is examined.
    if (closes)
        QTRY_VERIFY(guard.isNull());
    else {
        QTest::qWait(10);
        QVERIFY(!guard.isNull());
        QVERIFY(guard->isDirty());
        QCOMPARE(guard->undoCount(), 1); // a window kept open keeps its history
    }
}

void TestImageWindow::arrangementMovesCanvases()
{
    AppFixture app;
    frmImage* a = app.newImage(600, 500, "Image 1");
    frmImage* b = app.newImage(600, 500, "Image 2");
    a->hbarScroller->setOffset(-50);
    b->vbarScroller->setOffset(-40);

    // Confirms that the offset took effect; otherwise the checks for (0, 0) below would pass
    // without any arrangement.
    QVERIFY(a->picImage->pos() != QPoint(0, 0));
    for (const char* item : {"mnuCascade", "mnuTileVertically", "mnuTileHorizonally"}) {
        // Each arrangement brings the canvases back to the origin, so one is scrolled again before
        // the next command.
        b->hbarScroller->setOffset(-30);
        b->findChild<QAction*>(item)->trigger();
        QCOMPARE(a->picImage->pos(), QPoint(0, 0));
        QCOMPARE(b->picImage->pos(), QPoint(0, 0));
    }
    // Tiled side by side: the second window starts right of the first.
    b->findChild<QAction*>("mnuTileVertically")->trigger();
    // Either window may be the left one, and the frames may share one pixel column.
    QVERIFY(b->subWindow()->x() >= a->subWindow()->x() + a->subWindow()->width() - 1 ||
            a->subWindow()->x() >= b->subWindow()->x() + b->subWindow()->width() - 1);
}

void TestImageWindow::closeAllLeavesMainWindow()
{
    AppFixture app;
    app.newImage(30, 30, "Image 1");
    frmImage* b = app.newImage(30, 30, "Image 2");
    // Triggered from one window, the command closes them all.
    b->findChild<QAction*>("mnuCloseAllOpenWindows")->trigger();
    // The windows leave the list as events are processed, so the check is repeated until it holds
    // or times out.
    QTRY_VERIFY(app.main->imageWindows().isEmpty());
    QVERIFY(app.main->isVisible());
}

void TestImageWindow::closeAllAsksEveryWindow_data()
{
    QTest::addColumn<int>("cancelled"); // the window whose question is answered Cancel
    QTest::newRow("first") << 0;
    QTest::newRow("middle") << 1;
    QTest::newRow("last") << 2;
}

// Every changed window is asked, each on its own; a Cancel keeps only its own window.
void TestImageWindow::closeAllAsksEveryWindow()
{
    QFETCH(int, cancelled);
    AppFixture app;
    QList<QPointer<frmImage>> windows;
    QStringList questions;
    for (int i = 1; i <= 3; ++i) {
        frmImage* w = app.newImage(30, 30, QString("Image %1").arg(i));
        w->setDirty();
        windows << w;
        questions << QString("Do you wish to save changes to: Image %1").arg(i);
        // Answers are used in the order of the questions. With cancelled = 1 the queue is No,
        // Cancel, No, so the second window is the one to stay.
        app.prompts.answers.enqueue(i - 1 == cancelled ? MsgAnswer::Cancel : MsgAnswer::No);
    }
    // Started from the middle window, so that the order of the questions cannot simply follow from
    // starting at the first.
    windows.at(1)->findChild<QAction*>("mnuCloseAllOpenWindows")->trigger();
    // All three questions appear even when the first answer is Cancel: a refusal does not stop the
    // round.
    QCOMPARE(app.prompts.texts(), questions);
    QTRY_COMPARE(app.main->imageWindows().size(), 1);
    // The surviving window must be the one whose question was cancelled, not just any one of the
    // three.
    QVERIFY(windows.at(cancelled));
    QCOMPARE(windows.at(cancelled)->caption(), QString("Image %1").arg(cancelled + 1));
    QVERIFY(app.main->isVisible());
}

void TestImageWindow::cascadeKeepsSizes_data()
{
    QTest::addColumn<bool>("firstMaximized");
    QTest::newRow("normal windows") << false;
    QTest::newRow("one maximized") << true;
}

// Cascade places the windows one title bar apart and leaves each at its own size (a maximized
// one at the size it had before).
void TestImageWindow::cascadeKeepsSizes()
{
    QFETCH(bool, firstMaximized);
    AppFixture app;
    // Three different sizes, so windows given a common size or one another's would be noticed.
    const QList<QSize> sizes = {QSize(260, 180), QSize(200, 240), QSize(320, 150)};
    QList<QMdiSubWindow*> frames;
    for (int i = 0; i < sizes.size(); ++i) {
        frmImage* w = app.newImage(40, 40, QString("Image %1").arg(i + 1));
        w->subWindow()->resize(sizes.at(i));
        // Scattered starting points, (100, 0), (70, 20) and (40, 40), none of which is a place
        // expected after the cascade.
        w->subWindow()->move(100 - 30 * i, 20 * i);
        frames << w->subWindow();
    }
    // Maximized after its size was set, so that size is the one to come back to.
    if (firstMaximized) frames.first()->showMaximized();
    QCoreApplication::processEvents();
    frames.last()->widget()->findChild<QAction*>("mnuCascade")->trigger();
    QCoreApplication::processEvents();
    for (int i = 0; i < frames.size(); ++i) {
        QVERIFY(!frames.at(i)->isMaximized());
        QCOMPARE(frames.at(i)->size(), sizes.at(i));
    }
    QCOMPARE(frames.first()->pos(), QPoint(0, 0));
    // The client's offset inside its frame is the title bar's height and serves as the step
    // between windows.
    const int step = frames.first()->widget()->y();
    // With a step of 0 three windows stacked on one spot would satisfy the position checks.
    QVERIFY(step > 0);
    // The cascade follows the order of creation, although the command comes from the last window.
    QCOMPARE(frames.at(1)->pos(), QPoint(step, step));
    QCOMPARE(frames.at(2)->pos(), QPoint(2 * step, 2 * step));
}

void TestImageWindow::marchingOutline()
{
    frmImage w;
    w.shRect->setBorderStyle(BorderStyle::Dot);
    // The timer is idle in a new window, so the test starts it. At its interval of 500 ms, the
    // 2000 ms allowed for each change leave room for several ticks.
    w.Timer1->start();
    QTRY_COMPARE_WITH_TIMEOUT(w.shRect->borderStyle(), BorderStyle::DashDot, 2000);
    // The second wait proves that the style alternates and does not stop at DashDot.
    QTRY_COMPARE_WITH_TIMEOUT(w.shRect->borderStyle(), BorderStyle::Dot, 2000);
}

// Widgets need a full QApplication, which this form of the main function creates.
QTEST_MAIN(TestImageWindow)
#include "test_imagewindow.moc"
