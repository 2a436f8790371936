// The line, rectangle and ellipse tools on an image window: rubber bands while dragging, the
// figure on release in the press colour, one undo step per figure.

#include "app/ColorPanel.h"
#include "support/AppFixture.h"
#include "tools/ShapeTools.h"

#include <QLineEdit>

using namespace morvane;
using morvane::test::AppFixture;

namespace
{

constexpr Rgb24 kWhite = 0xFFFFFF;
constexpr Rgb24 kFore = rgb24(200, 0, 0);
constexpr Rgb24 kBack = rgb24(0, 0, 180);

QRect paintedBounds(const DrawingSurface& s, Rgb24 back = kWhite)
{
    QRect r;
    for (int y = 0; y < s.height(); ++y)
        for (int x = 0; x < s.width(); ++x)
            if (s.Point(x, y) != back) r |= QRect(x, y, 1, 1);
    return r;
}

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
    }
    static void setWidth(AppFixture& app, int w)
    {
        app.main->Picture1->txtDrawWidth->setText(QString::number(w));
    }
    DrawingSurface& surface() { return window->picImage->surface(); }
    frmImage* window;
};

// A drag with the tool's handlers: press, each move, release.
void drag(frmImage* w, const QString& tool, int button, QPointF from, QList<QPointF> moves,
          QPointF to)
{
    vars().ToolState.ActiveTool = tool;
    if (tool == "line") {
        linePress(*w, button, from.x(), from.y());
        for (QPointF p : moves)
            lineMove(*w, p.x(), p.y());
        lineRelease(*w, to.x(), to.y());
    } else {
        shapePress(*w, tool, button, from.x(), from.y());
        for (QPointF p : moves)
            shapeMove(*w, p.x(), p.y());
        shapeRelease(*w, to.x(), to.y());
    }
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

    shapePress(*w, tool, button, 50, 40);
    shapeMove(*w, 40, 30);
    shapeMove(*w, 20, 10);
    QVERIFY(w->Shape1->isVisible());
    QCOMPARE(w->Shape1->rect(), QRect(20, 10, 30, 30));
    QCOMPARE(w->Shape1->kind(), ShapeKind::Rectangle);
    QCOMPARE(w->Shape1->borderColor(), color);
    QCOMPARE(w->Shape1->fillColor(), color);
    QCOMPARE(w->Shape1->fillStyle(), filled ? ShapeFill::Solid : ShapeFill::Transparent);
    QCOMPARE(c.surface().image(), before);
    QVERIFY(!w->isDirty());

    shapeRelease(*w, 20, 10);
    QVERIFY(!w->Shape1->isVisible());
    QVERIFY(!anyShapeFlag());
    QVERIFY(w->isDirty());
    QCOMPARE(w->undoCount(), steps + 1);
    QCOMPARE(paintedBounds(c.surface()), QRect(QPoint(20, 10), QPoint(50, 40)));
    QCOMPARE(c.surface().Point(50, 40), color);
    QCOMPARE(c.surface().Point(35, 25), filled ? color : kWhite);
    QVERIFY(onlyColours(c.surface(), color, kWhite));
    QCOMPARE(c.surface().picture(), c.surface().image()); // committed with the step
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

    shapePress(*w, tool, button, 100, 100);
    shapeMove(*w, 130, 110);
    QCOMPARE(w->Shape1->rect(), QRect(70, 90, 60, 20));
    QCOMPARE(w->Shape1->kind(), ShapeKind::Oval);
    QCOMPARE(w->Shape1->fillStyle(), filled ? ShapeFill::Solid : ShapeFill::Transparent);
    QCOMPARE(w->Shape1->borderColor(), color);

    shapeRelease(*w, 160, 140);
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

    linePress(*w, button, 30, 20);
    QVERIFY(vars().ToolState.LineDown);
    QCOMPARE(w->Line1->borderColor(), color);
    QCOMPARE(w->Line1->borderWidth(), width);
    lineMove(*w, 90, 60);
    QVERIFY(w->Line1->isVisible());
    QCOMPARE(w->Line1->p1(), QPoint(30, 20));
    QCOMPARE(w->Line1->p2(), QPoint(90, 60));
    QCOMPARE(c.surface().image(), before);

    lineRelease(*w, 130, 20);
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
    drag(w, "circleempty", 1, QPointF(100, 100), {QPointF(130, 110)}, QPointF(130, 110));
    c.surface().Cls(); // back to white for the next figure
    c.surface().setPicture(QImage());
    c.surface().commit();
    const int steps = w->undoCount();

    drag(w, "circle", 1, QPointF(40, 30), {}, QPointF(40, 30));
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
    drag(c.window, "circle", 2, QPointF(100, 100), {QPointF(120, 130), lastMove},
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
    drag(c.window, "circle", 1, QPointF(30, 30), {QPointF(40, 40)}, QPointF(40, 40));
    drag(c.window, "rectempty", 2, QPointF(100, 20), {QPointF(180, 120)}, QPointF(180, 120));
    QCOMPARE(c.surface().Point(100, 20), kBack);
    QCOMPARE(c.surface().Point(140, 70), kWhite);
    QCOMPARE(c.surface().Point(30, 30), kFore);
}

QTEST_MAIN(TestShapeTools)
#include "test_shapetools.moc"
