// The line, rectangle and ellipse tools, chosen on the palette and dragged on the canvas:
// rubber bands while dragging, the figure on release in the press colour, one undo step per
// figure.

#include "app/ColorPanel.h"
#include "support/AppFixture.h"
#include "support/PictureDiff.h"
#include "support/SurfaceChecks.h"
#include "tools/CanvasEngine.h"
#include "tools/Overlays.h"

#include <QLineEdit>

using namespace morvane;
using morvane::test::AppFixture;

namespace
{

constexpr Rgb24 kWhite = 0xFFFFFF;
constexpr Rgb24 kFore = rgb24(200, 0, 0);
constexpr Rgb24 kBack = rgb24(0, 0, 180);

using morvane::test::paintedBounds;

bool onlyColours(const DrawingSurface& s, Rgb24 a, Rgb24 b)
{
    for (int y = 0; y < s.height(); ++y)
        for (int x = 0; x < s.width(); ++x)
            if (s.Point(x, y) != a && s.Point(x, y) != b) return false;
    return true;
}

// One window with the drawing colours and width set.
struct Canvas {
    explicit Canvas(AppFixture& app, int width = 200, int height = 150)
    {
        window = app.newImage(width, height);
        ColorPanel* panel = app.main->Picture1;
        panel->mseFore->setBackColor(kFore);
        panel->mseBack->setBackColor(kBack);
        setWidth(app, 1);
        window->UpdateUndo(); // the blank picture is the step undo goes back to
    }
    static void setWidth(AppFixture& app, int w)
    {
        app.main->Picture1->txtDrawWidth->setText(QString::number(w));
    }
    DrawingSurface& surface() { return window->picImage->surface(); }
    frmImage* window;
};

Qt::MouseButton qtButton(int code)
{
    return code == 1 ? Qt::LeftButton : code == 2 ? Qt::RightButton : Qt::MiddleButton;
}

void choose(AppFixture& app, const QString& key)
{
    QTest::mouseClick(app.main->tbVert->widgetForAction(app.tool(key)), Qt::LeftButton);
}

QPoint at(QPointF p)
{
    return p.toPoint();
}

// A pointer move with no button held, as the window system reports hovering.
void hover(QWidget* w, QPoint p)
{
    QMouseEvent move(QEvent::MouseMove, p, w->mapToGlobal(p), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(w, &move);
}

// The tool chosen on the palette, then a drag on the canvas: press, each move, release.
void drag(AppFixture& app, frmImage* w, const QString& tool, int button, QPointF from,
          QList<QPointF> moves, QPointF to)
{
    choose(app, tool);
    QTest::mousePress(w->picImage, qtButton(button), {}, at(from));
    for (QPointF p : moves)
        QTest::mouseMove(w->picImage, at(p));
    QTest::mouseRelease(w->picImage, qtButton(button), {}, at(to));
}

bool anyShapeFlag()
{
    const ToolStateRecord& t = vars().ToolState;
    return t.LineDown || t.RectDown || t.RectEmptyDown || t.CircleDown || t.CircleEmptyDown;
}

} // namespace

class TestShapeTools : public QObject
{
    Q_OBJECT
private slots:
    void rectangleDrag_data();
    void rectangleDrag();
    void ellipseDrag_data();
    void ellipseDrag();
    void lineDrag_data();
    void lineDrag();
    void ellipseWithoutMoveDrawsADot();
    void flatEllipses_data();
    void flatEllipses();
    void outlineAfterFilledEllipse();
    void statusDuringDrag_data();
    void statusDuringDrag();
    void releaseWithoutTheTool();
    void windowGoesMidDrag_data();
    void windowGoesMidDrag();
    void bandShowsTheFigure_data();
    void bandShowsTheFigure();
};

void TestShapeTools::rectangleDrag_data()
{
    QTest::addColumn<QString>("tool");
    QTest::addColumn<int>("button");
    QTest::addColumn<Rgb24>("color");
    QTest::newRow("filled, left") << "rect" << 1 << kFore;
    QTest::newRow("filled, right") << "rect" << 2 << kBack;
    QTest::newRow("outlined, left") << "rectempty" << 1 << kFore;
    QTest::newRow("outlined, middle") << "rectempty" << 4 << kBack;
}

// Dragged from (50, 40) up and left: the band spans (20, 10) 30 x 30 while the picture stays
// untouched; the release draws the box with corners (50, 40) and the release point.
void TestShapeTools::rectangleDrag()
{
    QFETCH(QString, tool);
    QFETCH(int, button);
    QFETCH(Rgb24, color);
    AppFixture app;
    Canvas c(app);
    frmImage* w = c.window;
    const QImage before = c.surface().image();
    const int steps = w->undoCount();
    const bool filled = tool == "rect";

    choose(app, tool);
    QTest::mousePress(w->picImage, qtButton(button), {}, QPoint(50, 40));
    QTest::mouseMove(w->picImage, QPoint(40, 30));
    QTest::mouseMove(w->picImage, QPoint(20, 10));
    QVERIFY(w->Shape1->isVisible());
    QCOMPARE(w->Shape1->rect(), QRect(20, 10, 30, 30));
    QCOMPARE(w->Shape1->kind(), ShapeKind::Rectangle);
    QCOMPARE(w->Shape1->borderColor(), color);
    QCOMPARE(w->Shape1->fillColor(), color);
    QCOMPARE(w->Shape1->fillStyle(), filled ? ShapeFill::Solid : ShapeFill::Transparent);
    MORVANE_COMPARE_PICTURES(c.surface().image(), before, Compare);
    QVERIFY(!w->isDirty());

    QTest::mouseRelease(w->picImage, qtButton(button), {}, QPoint(20, 10));
    QVERIFY(!w->Shape1->isVisible());
    QVERIFY(!anyShapeFlag());
    QVERIFY(w->isDirty());
    QCOMPARE(w->undoCount(), steps + 1);
    QCOMPARE(paintedBounds(c.surface()), QRect(QPoint(20, 10), QPoint(50, 40)));
    QCOMPARE(c.surface().Point(50, 40), color);
    QCOMPARE(c.surface().Point(35, 25), filled ? color : kWhite);
    QVERIFY(onlyColours(c.surface(), color, kWhite));
    MORVANE_COMPARE_PICTURES(c.surface().picture(), c.surface().image(),
                             Compare); // committed with the step
    // One undo step takes the whole figure away.
    QTest::mouseClick(app.main->tbHorz->widgetForAction(app.command("undo")), Qt::LeftButton);
    MORVANE_COMPARE_PICTURES(c.surface().image(), before, Compare);
}

void TestShapeTools::ellipseDrag_data()
{
    QTest::addColumn<QString>("tool");
    QTest::addColumn<int>("button");
    QTest::addColumn<Rgb24>("color");
    QTest::newRow("filled, left") << "circle" << 1 << kFore;
    QTest::newRow("filled, right") << "circle" << 2 << kBack;
    QTest::newRow("outlined, left") << "circleempty" << 1 << kFore;
    QTest::newRow("outlined, right") << "circleempty" << 2 << kBack;
}

// From (100, 100) to (130, 110): a 60 x 20 band at (70, 90), and an ellipse with radii 30 and
// 10 about the press point, sized by the band's last move, not by the release point.
void TestShapeTools::ellipseDrag()
{
    QFETCH(QString, tool);
    QFETCH(int, button);
    QFETCH(Rgb24, color);
    AppFixture app;
    Canvas c(app);
    frmImage* w = c.window;
    const int steps = w->undoCount();
    const bool filled = tool == "circle";

    choose(app, tool);
    QTest::mousePress(w->picImage, qtButton(button), {}, QPoint(100, 100));
    QTest::mouseMove(w->picImage, QPoint(130, 110));
    QCOMPARE(w->Shape1->rect(), QRect(70, 90, 60, 20));
    QCOMPARE(w->Shape1->kind(), ShapeKind::Oval);
    QCOMPARE(w->Shape1->fillStyle(), filled ? ShapeFill::Solid : ShapeFill::Transparent);
    QCOMPARE(w->Shape1->borderColor(), color);

    // Released elsewhere without a move there: the band's last size still sets the figure.
    QTest::mouseRelease(w->picImage, qtButton(button), {}, QPoint(160, 140));
    QCOMPARE(paintedBounds(c.surface()), QRect(70, 90, 61, 21));
    QCOMPARE(c.surface().Point(100, 100), filled ? color : kWhite);
    QVERIFY(onlyColours(c.surface(), color, kWhite));
    QCOMPARE(c.surface().fillStyle(), FillStyle::Transparent);
    QVERIFY(!w->Shape1->isVisible());
    QVERIFY(!anyShapeFlag());
    QVERIFY(w->isDirty());
    QCOMPARE(w->undoCount(), steps + 1);
}

void TestShapeTools::lineDrag_data()
{
    QTest::addColumn<int>("button");
    QTest::addColumn<int>("width");
    QTest::addColumn<Rgb24>("color");
    QTest::newRow("left, width 1") << 1 << 1 << kFore;
    QTest::newRow("right, width 1") << 2 << 1 << kBack;
    QTest::newRow("left, width 5") << 1 << 5 << kFore;
}

void TestShapeTools::lineDrag()
{
    QFETCH(int, button);
    QFETCH(int, width);
    QFETCH(Rgb24, color);
    AppFixture app;
    Canvas c(app);
    Canvas::setWidth(app, width);
    frmImage* w = c.window;
    const QImage before = c.surface().image();
    const int steps = w->undoCount();

    choose(app, "line");
    QTest::mousePress(w->picImage, qtButton(button), {}, QPoint(30, 20));
    QVERIFY(vars().ToolState.LineDown);
    QCOMPARE(w->Line1->borderColor(), color);
    QCOMPARE(w->Line1->borderWidth(), width);
    QTest::mouseMove(w->picImage, QPoint(90, 60));
    QVERIFY(w->Line1->isVisible());
    QCOMPARE(w->Line1->p1(), QPoint(30, 20));
    QCOMPARE(w->Line1->p2(), QPoint(90, 60));
    MORVANE_COMPARE_PICTURES(c.surface().image(), before, Compare);

    QTest::mouseRelease(w->picImage, qtButton(button), {}, QPoint(130, 20));
    QVERIFY(!w->Line1->isVisible());
    QVERIFY(!vars().ToolState.LineDown);
    QVERIFY(w->isDirty());
    QCOMPARE(w->undoCount(), steps + 1);
    // A level line to the release point, in the draw width.
    const QRect painted = paintedBounds(c.surface());
    QCOMPARE(painted.height(), width);
    QVERIFY(painted.left() <= 30 && painted.right() >= 130 && painted.right() <= 130 + width);
    QCOMPARE(c.surface().Point(80, 20), color);
    QVERIFY(onlyColours(c.surface(), color, kWhite));
}

// A release with no move since the press draws the ellipse of an empty band (a dot at the
// press point), not the band of the drag before.
void TestShapeTools::ellipseWithoutMoveDrawsADot()
{
    AppFixture app;
    Canvas c(app);
    frmImage* w = c.window;
    drag(app, w, "circleempty", 1, QPointF(100, 100), {QPointF(130, 110)}, QPointF(130, 110));
    c.surface().Cls(); // back to white for the next figure
    c.surface().setPicture(QImage());
    c.surface().commit();
    const int steps = w->undoCount();

    drag(app, w, "circle", 1, QPointF(40, 30), {}, QPointF(40, 30));
    QCOMPARE(paintedBounds(c.surface()), QRect(40, 30, 1, 1));
    QCOMPARE(c.surface().Point(40, 30), kFore);
    QVERIFY(!anyShapeFlag());
    QCOMPARE(w->undoCount(), steps + 1);
}

void TestShapeTools::flatEllipses_data()
{
    QTest::addColumn<QPointF>("lastMove");
    QTest::addColumn<QRect>("painted");
    QTest::newRow("straight up") << QPointF(100, 80) << QRect(100, 80, 1, 41);
    QTest::newRow("straight left") << QPointF(90, 100) << QRect(90, 100, 21, 1);
    QTest::newRow("back to the press point") << QPointF(100, 100) << QRect(100, 100, 1, 1);
}

// A band with no width or height has no aspect; the degenerate ellipse is drawn instead.
void TestShapeTools::flatEllipses()
{
    QFETCH(QPointF, lastMove);
    QFETCH(QRect, painted);
    AppFixture app;
    Canvas c(app);
    drag(app, c.window, "circle", 2, QPointF(100, 100), {QPointF(120, 130), lastMove},
         QPointF(150, 140));
    QCOMPARE(paintedBounds(c.surface()), painted);
    QVERIFY(onlyColours(c.surface(), kBack, kWhite));
    QVERIFY(c.window->isDirty());
    QCOMPARE(c.surface().fillStyle(), FillStyle::Transparent);
}

// The canvas's fill style is transparent again after a filled ellipse: an outlined rectangle
// drawn next is an outline only.
void TestShapeTools::outlineAfterFilledEllipse()
{
    AppFixture app;
    Canvas c(app);
    drag(app, c.window, "circle", 1, QPointF(30, 30), {QPointF(40, 40)}, QPointF(40, 40));
    drag(app, c.window, "rectempty", 2, QPointF(100, 20), {QPointF(180, 120)}, QPointF(180, 120));
    QCOMPARE(c.surface().Point(100, 20), kBack);
    QCOMPARE(c.surface().Point(140, 70), kWhite);
    QCOMPARE(c.surface().Point(30, 30), kFore);
}

void TestShapeTools::statusDuringDrag_data()
{
    QTest::addColumn<QString>("tool");
    QTest::addColumn<QString>("expected");
    QTest::newRow("filled rectangle") << "rect"
                                      << "(10,20) => (30,40) [21 X 21]";
    QTest::newRow("outlined rectangle") << "rectempty"
                                        << "(10,20) => (30,40) [21 X 21]";
    QTest::newRow("ellipse: the point only") << "circle"
                                             << "30,40";
    QTest::newRow("line: the point only") << "line"
                                          << "30,40";
}

// Panel 1 shows the press point and the size while a rectangle is dragged out, then the plain
// point again once it is down.
void TestShapeTools::statusDuringDrag()
{
    QFETCH(QString, tool);
    QFETCH(QString, expected);
    AppFixture app;
    Canvas c(app);
    choose(app, tool);
    QTest::mousePress(c.window->picImage, Qt::LeftButton, {}, QPoint(10, 20));
    QTest::mouseMove(c.window->picImage, QPoint(30, 40));
    QCOMPARE(app.main->panelText(1), expected);
    QCOMPARE(c.window->engine()->state().StartX, 10.0);
    QCOMPARE(c.window->engine()->state().StartY, 20.0);
    QTest::mouseRelease(c.window->picImage, Qt::LeftButton, {}, QPoint(30, 40));
    hover(c.window->picImage, QPoint(31, 41));
    QCOMPARE(app.main->panelText(1), QString("31,41"));
}

// Choosing another tool in the middle of a drag leaves its flag set: the release still draws the
// figure, once, and the moves after it draw no band.
void TestShapeTools::releaseWithoutTheTool()
{
    AppFixture app;
    Canvas c(app);
    frmImage* w = c.window;
    const int steps = w->undoCount();
    choose(app, "rectempty");
    QTest::mousePress(w->picImage, Qt::LeftButton, {}, QPoint(10, 10));
    QTest::mouseMove(w->picImage, QPoint(40, 30));
    choose(app, "dropper");
    QTest::mouseRelease(w->picImage, Qt::LeftButton, {}, QPoint(40, 30));
    QCOMPARE(paintedBounds(c.surface()), QRect(QPoint(10, 10), QPoint(40, 30)));
    QCOMPARE(w->undoCount(), steps + 1);
    QVERIFY(!anyShapeFlag());
    hover(w->picImage, QPoint(80, 80));
    QVERIFY(!w->Shape1->isVisible());
    QCOMPARE(app.main->Picture1->mseFore->backColor(), kFore); // the dropper took no release
}

void TestShapeTools::windowGoesMidDrag_data()
{
    QTest::addColumn<QString>("tool");
    QTest::newRow("line") << "line";
    QTest::newRow("outlined rectangle") << "rectempty";
}

// A window that goes while a band is dragged takes the band and the stroke flag with it,
// without touching the parts of itself already gone.
void TestShapeTools::windowGoesMidDrag()
{
    QFETCH(QString, tool);
    AppFixture app;
    Canvas c(app);
    frmImage* w = c.window;
    choose(app, tool);
    QTest::mousePress(w->picImage, Qt::LeftButton, {}, QPoint(10, 10));
    QTest::mouseMove(w->picImage, QPoint(40, 30));
    QVERIFY(anyShapeFlag());
    delete w->subWindow();
    QVERIFY(app.main->imageWindows().isEmpty());
    QVERIFY(!anyShapeFlag());
}

void TestShapeTools::bandShowsTheFigure_data()
{
    QTest::addColumn<QString>("tool");
    QTest::addColumn<int>("width");
    QTest::newRow("filled rectangle, width 9") << "rect" << 9;
    QTest::newRow("outlined rectangle, width 9") << "rectempty" << 9;
    QTest::newRow("outlined rectangle, width 8") << "rectempty" << 8;
    QTest::newRow("filled ellipse, width 9") << "circle" << 9;
    QTest::newRow("outlined ellipse, width 8") << "circleempty" << 8;
}

// A wide rubber band shows on screen just what the release draws: its border straddles the
// band's edge as the figure's does, not inside it.
void TestShapeTools::bandShowsTheFigure()
{
    QFETCH(QString, tool);
    QFETCH(int, width);
    AppFixture app;
    Canvas c(app);
    Canvas::setWidth(app, width);
    frmImage* w = c.window;
    choose(app, tool);
    QTest::mousePress(w->picImage, Qt::LeftButton, {}, QPoint(60, 50));
    QTest::mouseMove(w->picImage, QPoint(100, 80));
    const QImage shown = w->picImage->grab().toImage();
    QRect band;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x)
            if (fromQRgb(shown.pixel(x, y)) == kFore) band |= QRect(x, y, 1, 1);
    QTest::mouseRelease(w->picImage, Qt::LeftButton, {}, QPoint(100, 80));
    const QRect figure = paintedBounds(c.surface());
    QCOMPARE(band, figure);
}

QTEST_MAIN(TestShapeTools)
#include "test_shapetools.moc"
