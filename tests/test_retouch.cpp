// The retouch brushes through the real canvas, palette, panel and Effects menu: the clone
// stamp's source and stroke, soften and glitter dabs, the markers, and the history steps.

#include "app/ColorPanel.h"
#include "support/AppFixture.h"
#include "support/PictureDiff.h"
#include "tools/CanvasEngine.h"
#include "tools/Overlays.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPainter>

using namespace morvane;
using morvane::test::AppFixture;

namespace
{

constexpr Rgb24 kRed = rgb24(255, 0, 0);
constexpr Rgb24 kBlue = rgb24(0, 0, 255);
constexpr Rgb24 kGreen = rgb24(0, 255, 0);

// Every pixel differs (red x, green y, blue 7); the base step is recorded, fore red, back blue.
frmImage* numberedPicture(AppFixture& app, int w = 200, int h = 120)
{
    frmImage* image = app.newImage(w, h);
    DrawingSurface& s = image->picImage->surface();
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            s.setPixelV(x, y, rgb24(x & 0xFF, y & 0xFF, 7));
    image->UpdateUndo();
    image->setDirtyFlag(false);
    app.main->Picture1->mseFore->setBackColor(kRed);
    app.main->Picture1->mseBack->setBackColor(kBlue);
    return image;
}

// The retouch tool of a kind, through the palette and the list as a user picks them.
void chooseRetouch(AppFixture& app, const QString& kind)
{
    QTest::mouseClick(app.main->tbVert->widgetForAction(app.tool("retouch")), Qt::LeftButton);
    QComboBox* list = app.main->Picture1->cboRetouch;
    list->setCurrentIndex(list->findText(kind));
}

void setWidth(AppFixture& app, const QString& width)
{
    app.main->Picture1->txtDrawWidth->setText(width);
}

QImage shown(frmImage* w)
{
    return w->picImage->surface().image().copy();
}

Qt::MouseButton qtButton(int button)
{
    return button == 1 ? Qt::LeftButton : button == 2 ? Qt::RightButton : Qt::MiddleButton;
}

// A click sent straight to the canvas: QTest takes the point (0, 0) for the widget's centre.
void clickAt(QWidget* w, QPoint at)
{
    const QPointF p(at), g = w->mapToGlobal(p);
    QMouseEvent press(QEvent::MouseButtonPress, p, g, Qt::LeftButton, Qt::LeftButton, {});
    QApplication::sendEvent(w, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, p, g, Qt::LeftButton, Qt::NoButton, {});
    QApplication::sendEvent(w, &release);
}

// The pixels of `after` that differ from `before`.
QList<QPoint> changed(const QImage& before, const QImage& after)
{
    QList<QPoint> out;
    for (int y = 0; y < before.height(); ++y)
        for (int x = 0; x < before.width(); ++x)
            if (before.pixel(x, y) != after.pixel(x, y)) out.append(QPoint(x, y));
    return out;
}

// The square of `picture` with its corner at `corner`.
QImage square(const QImage& picture, QPoint corner, int side)
{
    return picture.copy(QRect(corner, QSize(side, side)));
}

struct CloneStep {
    QPoint pointer, source, dest;
};

// A left stroke through the points, pressed at the first: each event stamps the square of the
// picture as it stood at `source` onto `dest`, changes nothing else, moves the source marker
// there and commits, so that the next stamp reads what this one left.
void strokeStamps(frmImage* w, const QList<CloneStep>& steps, int side)
{
    for (const CloneStep& s : steps) {
        const QImage before = shown(w);
        if (s.pointer == steps.first().pointer)
            QTest::mousePress(w->picImage, Qt::LeftButton, {}, s.pointer);
        else
            QTest::mouseMove(w->picImage, s.pointer);
        const QImage after = shown(w);
        MORVANE_COMPARE_PICTURES(square(after, s.dest, side), square(before, s.source, side),
                                 Equal);
        for (const QPoint& p : changed(before, after))
            QVERIFY(QRect(s.dest, QSize(side, side)).contains(p));
        QCOMPARE(w->shRed->rect(), QRect(s.source, QSize(side, side)));
        MORVANE_COMPARE_PICTURES(w->picImage->surface().picture(), w->picImage->surface().image(),
                                 Compare);
    }
}

} // namespace

class TestRetouch : public QObject
{
    Q_OBJECT
private slots:
    void cloneWalkThrough();
    void cloneRoundsHalvesToEven();
    void cloneSourceNearTheEdge();
    void cloneStampsOnlyWithTheLeftButtonAlone_data();
    void cloneStampsOnlyWithTheLeftButtonAlone();
    void pressesThatOnlyRecordAStep_data();
    void pressesThatOnlyRecordAStep();
    void softenWidthOne_data();
    void softenWidthOne();
    void softenStrokeBlursAnEdge();
    void glitter_data();
    void glitter();
    void markerFollowsPointer_data();
    void markerFollowsPointer();
    void markerRepaintCoversItsOutline_data();
    void markerRepaintCoversItsOutline();
    void effectsMenuItems_data();
    void effectsMenuItems();
    void eachStrokeUndoes_data();
    void eachStrokeUndoes();
};

// Width 10: a right press at (50, 50) picks (45, 45); a left press at (100, 60) stamps it at
// (95, 55); the first move, to (110, 60), stamps the same source at (105, 55); a move to
// (120, 60) takes the source from (55, 45) and stamps it at (115, 55).
void TestRetouch::cloneWalkThrough()
{
    AppFixture app;
    frmImage* w = numberedPicture(app);
    chooseRetouch(app, "Clone");
    setWidth(app, "10");
    QTest::mousePress(w->picImage, Qt::RightButton, {}, QPoint(50, 50));
    QTest::mouseRelease(w->picImage, Qt::RightButton, {}, QPoint(50, 50));
    QVERIFY(vars().ToolState.CloneSourceSet);
    QVERIFY(w->shRed->isVisible());
    QCOMPARE(w->shRed->rect(), QRect(45, 45, 10, 10));
    QCOMPARE(w->picClip.clip(), QRect(45, 45, 10, 10));

    strokeStamps(w,
                 {{{100, 60}, {45, 45}, {95, 55}},
                  {{110, 60}, {45, 45}, {105, 55}},
                  {{120, 60}, {55, 45}, {115, 55}}},
                 10);
    if (QTest::currentTestFailed()) return;
    // The source follows the pointer over what the stroke already cloned: from (64, 45) now.
    const QImage before = shown(w);
    QTest::mouseMove(w->picImage, QPoint(129, 60));
    MORVANE_COMPARE_PICTURES(square(shown(w), {124, 55}, 10), square(before, {64, 45}, 10), Equal);

    const int steps0 = w->undoCount();
    QTest::mouseRelease(w->picImage, Qt::LeftButton, {}, QPoint(129, 60));
    QVERIFY(!vars().ToolState.CloneSourceSet);
    QVERIFY(!vars().ToolState.RetouchDown);
    QVERIFY(!w->shRed->isVisible());
    QVERIFY(w->isDirty());
    QCOMPARE(w->undoCount(), steps0 + 1);
    // The clip area holds the committed canvas again.
    MORVANE_COMPARE_PICTURES(w->picClip.picture(), w->picImage->surface().picture(), Compare);

    // The source is used up: the next left stroke stamps nothing.
    const QImage done = shown(w);
    QTest::mousePress(w->picImage, Qt::LeftButton, {}, QPoint(30, 30));
    QTest::mouseMove(w->picImage, QPoint(40, 30));
    QTest::mouseRelease(w->picImage, Qt::LeftButton, {}, QPoint(40, 30));
    MORVANE_COMPARE_PICTURES(shown(w), done, Compare);
}

// Width 5 puts the squares' corners on halves, which go to the even neighbour: a right press at
// (51, 51) picks (48.5 -> 48, 48.5 -> 48); a left press at (101, 61) stamps at (98.5 -> 98,
// 58.5 -> 58); the first move, to (111, 61), fixes the offset at 48 - 108.5 = -60.5 and stamps
// at 108; a move to (113, 63) takes the source from (50, 50) and stamps it at (110.5 -> 110,
// 60.5 -> 60).
void TestRetouch::cloneRoundsHalvesToEven()
{
    AppFixture app;
    frmImage* w = numberedPicture(app);
    chooseRetouch(app, "Clone");
    setWidth(app, "5");
    QTest::mouseClick(w->picImage, Qt::RightButton, {}, QPoint(51, 51));
    QCOMPARE(w->picClip.clip(), QRect(48, 48, 5, 5));
    QCOMPARE(w->shRed->rect(), QRect(48, 48, 5, 5));
    strokeStamps(w,
                 {{{101, 61}, {48, 48}, {98, 58}},
                  {{111, 61}, {48, 48}, {108, 58}},
                  {{113, 63}, {50, 50}, {110, 60}}},
                 5);
    QTest::mouseRelease(w->picImage, Qt::LeftButton, {}, QPoint(113, 63));
}

// A source square partly off the picture stamps only its part on the picture, at the same place
// in the destination square.
void TestRetouch::cloneSourceNearTheEdge()
{
    AppFixture app;
    frmImage* w = numberedPicture(app);
    chooseRetouch(app, "Clone");
    setWidth(app, "10");
    QTest::mouseClick(w->picImage, Qt::RightButton, {}, QPoint(2, 1));
    QCOMPARE(w->picClip.clip(), QRect(-3, -4, 10, 10));
    const QImage before = shown(w);
    QTest::mousePress(w->picImage, Qt::LeftButton, {}, QPoint(100, 60));
    const QImage after = shown(w);
    const QList<QPoint> diff = changed(before, after);
    QVERIFY(!diff.isEmpty());
    for (const QPoint& p : diff)
        QVERIFY(QRect(98, 59, 7, 6).contains(p));
    MORVANE_COMPARE_PICTURES(square(after, {98, 59}, 6), square(before, {0, 0}, 6), Equal);
    QTest::mouseRelease(w->picImage, Qt::LeftButton, {}, QPoint(100, 60));
}

void TestRetouch::cloneStampsOnlyWithTheLeftButtonAlone_data()
{
    QTest::addColumn<int>("other");
    QTest::newRow("right button too") << 2;
    QTest::newRow("middle button too") << 4;
}

// While another button is held with the left one, moves stamp nothing.
void TestRetouch::cloneStampsOnlyWithTheLeftButtonAlone()
{
    QFETCH(int, other);
    AppFixture app;
    frmImage* w = numberedPicture(app);
    chooseRetouch(app, "Clone");
    setWidth(app, "10");
    QTest::mouseClick(w->picImage, Qt::RightButton, {}, QPoint(50, 50));
    PictureBox* c = w->picImage;
    auto send = [&](QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons held, QPoint at) {
        QMouseEvent e(type, QPointF(at), c->mapToGlobal(QPointF(at)), button, held, {});
        QApplication::sendEvent(c, &e);
    };
    const Qt::MouseButtons both = Qt::LeftButton | qtButton(other);
    send(QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, QPoint(100, 60));
    send(QEvent::MouseMove, Qt::NoButton, Qt::LeftButton, QPoint(110, 60));
    send(QEvent::MouseButtonPress, qtButton(other), both, QPoint(110, 60));
    const QImage before = shown(w);
    send(QEvent::MouseMove, Qt::NoButton, both, QPoint(130, 70));
    MORVANE_COMPARE_PICTURES(shown(w), before, Compare);
    send(QEvent::MouseButtonRelease, qtButton(other), Qt::LeftButton, QPoint(130, 70));
    send(QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, QPoint(130, 70));
    QVERIFY(!vars().ToolState.RetouchDown);
}

void TestRetouch::pressesThatOnlyRecordAStep_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("button");
    QTest::addColumn<bool>("sourceSet");
    QTest::newRow("Clone, right press picks a source") << "Clone" << 2 << true;
    QTest::newRow("Clone, left press without a source") << "Clone" << 1 << false;
    QTest::newRow("Clone, middle press") << "Clone" << 4 << false;
    QTest::newRow("Brightness") << "Brightness" << 1 << false;
    QTest::newRow("Contrast") << "Contrast" << 2 << false;
}

void TestRetouch::pressesThatOnlyRecordAStep()
{
    QFETCH(QString, kind);
    QFETCH(int, button);
    QFETCH(bool, sourceSet);
    AppFixture app;
    frmImage* w = numberedPicture(app);
    chooseRetouch(app, kind);
    const QImage before = shown(w);
    QTest::mousePress(w->picImage, qtButton(button), {}, QPoint(40, 40));
    QTest::mouseMove(w->picImage, QPoint(60, 50));
    QVERIFY(vars().ToolState.RetouchDown);
    QTest::mouseRelease(w->picImage, qtButton(button), {}, QPoint(60, 50));
    MORVANE_COMPARE_PICTURES(shown(w), before, Compare);
    QVERIFY(w->isDirty());
    QCOMPARE(w->undoCount(), 2);
    QCOMPARE(vars().ToolState.CloneSourceSet, sourceSet);
    QCOMPARE(w->shRed->isVisible(), sourceSet);
}

void TestRetouch::softenWidthOne_data()
{
    QTest::addColumn<QPoint>("at");
    QTest::addColumn<QRect>("block");
    QTest::newRow("inside") << QPoint(30, 40) << QRect(29, 39, 2, 2);
    QTest::newRow("top-left corner") << QPoint(0, 0) << QRect(0, 0, 1, 1);
    QTest::newRow("bottom-right corner") << QPoint(199, 119) << QRect(198, 118, 2, 2);
}

// Width 1 changes exactly the 2 x 2 block whose bottom-right pixel is under the pointer, to the
// block's mean; off the picture the block mixes in -1 and writes nothing.
void TestRetouch::softenWidthOne()
{
    QFETCH(QPoint, at);
    QFETCH(QRect, block);
    AppFixture app;
    frmImage* w = numberedPicture(app);
    chooseRetouch(app, "Soften");
    setWidth(app, "1");
    app.main->Picture1->txtS->setText("100");
    const QImage before = shown(w);
    clickAt(w->picImage, at);
    const QImage after = shown(w);
    int red = 0, green = 0, blue = 0;
    for (int dy = -1; dy <= 0; ++dy)
        for (int dx = -1; dx <= 0; ++dx) {
            const QPoint p = at + QPoint(dx, dy);
            const bool inside = before.rect().contains(p);
            red += inside ? qRed(before.pixel(p)) : -1;
            green += inside ? qGreen(before.pixel(p)) : 0;
            blue += inside ? qBlue(before.pixel(p)) : 0;
        }
    auto mean = [](int sum) { return qBound(0, int(std::nearbyint(sum / 4.0)), 255); };
    for (int y = 0; y < before.height(); ++y)
        for (int x = 0; x < before.width(); ++x) {
            const QRgb want = block.contains(x, y) ? qRgb(mean(red), mean(green), mean(blue))
                                                   : before.pixel(x, y);
            QCOMPARE(after.pixel(x, y), want);
        }
    QVERIFY(w->isDirty());
    QCOMPARE(w->undoCount(), 2);
}

// A stroke across a sharp edge leaves colours between the two sides along it.
void TestRetouch::softenStrokeBlursAnEdge()
{
    AppFixture app;
    frmImage* w = app.newImage(80, 60);
    DrawingSurface& s = w->picImage->surface();
    s.Line(40, 0, 79, 59, rgb24(0, 0, 0), LineMode::BoxFilled);
    w->UpdateUndo();
    chooseRetouch(app, "Soften");
    setWidth(app, "8");
    QTest::mousePress(w->picImage, Qt::LeftButton, {}, QPoint(40, 10));
    for (int y = 12; y <= 50; y += 2)
        QTest::mouseMove(w->picImage, QPoint(40, y));
    QTest::mouseRelease(w->picImage, Qt::LeftButton, {}, QPoint(40, 50));
    int between = 0;
    for (int y = 10; y <= 50; ++y)
        for (int x = 34; x <= 46; ++x) {
            const int v = qRed(toQRgb(s.Point(x, y)));
            if (v > 0 && v < 255) ++between;
        }
    QVERIFY2(between > 100, qPrintable(QString::number(between)));
    // Far from the stroke nothing changed.
    QCOMPARE(s.Point(10, 30), rgb24(255, 255, 255));
    QCOMPARE(s.Point(70, 30), rgb24(0, 0, 0));
    MORVANE_COMPARE_PICTURES(s.picture(), s.image(), Compare);
    QCOMPARE(w->undoCount(), 2);
}

void TestRetouch::glitter_data()
{
    QTest::addColumn<int>("button");
    QTest::addColumn<Rgb24>("colour");
    QTest::newRow("left: fore colour") << 1 << kRed;
    QTest::newRow("right: back colour") << 2 << kBlue;
    QTest::newRow("middle: back colour") << 4 << kBlue;
}

// Each event sets at most three pixels of the press colour, right of and below the pointer, at
// most 17 across and 11 down.
void TestRetouch::glitter()
{
    QFETCH(int, button);
    QFETCH(Rgb24, colour);
    AppFixture app;
    frmImage* w = app.newImage(120, 90);
    w->UpdateUndo();
    app.main->Picture1->mseFore->setBackColor(kRed);
    app.main->Picture1->mseBack->setBackColor(kBlue);
    chooseRetouch(app, "Glitter");
    setWidth(app, "20"); // glitter always draws single pixels
    QImage before = shown(w);
    QTest::mousePress(w->picImage, qtButton(button), {}, QPoint(30, 20));
    const QPoint path[] = {{30, 20}, {60, 40}, {80, 70}};
    for (int i = 0; i < 3; ++i) {
        if (i > 0) {
            before = shown(w);
            QTest::mouseMove(w->picImage, path[i]);
        }
        const QList<QPoint> diff = changed(before, shown(w));
        QVERIFY(!diff.isEmpty() && diff.size() <= 3);
        const QRect box(path[i] + QPoint(1, 1), QSize(17, 11));
        for (const QPoint& p : diff) {
            QVERIFY2(box.contains(p), qPrintable(QString("%1,%2").arg(p.x()).arg(p.y())));
            QCOMPARE(fromQRgb(shown(w).pixel(p)), colour);
        }
    }
    QTest::mouseRelease(w->picImage, qtButton(button), {}, QPoint(80, 70));
    QVERIFY(w->isDirty());
    QCOMPARE(w->undoCount(), 2);
    QCOMPARE(w->picImage->surface().drawWidth(), 1);
}

void TestRetouch::markerFollowsPointer_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("width");
    QTest::addColumn<bool>("square");
    QTest::addColumn<QRect>("frame");
    QTest::newRow("Soften, width 10") << "Soften"
                                      << "10" << false << QRect(34, 24, 12, 12);
    QTest::newRow("Clone, width 10") << "Clone"
                                     << "10" << true << QRect(34, 24, 12, 12);
    // 40 - 1.5 - 1 = 37.5 -> 38, 30 - 2.5 = 27.5 -> 28
    QTest::newRow("Glitter, width 3") << "Glitter"
                                      << "3" << false << QRect(38, 28, 5, 5);
    QTest::newRow("Brightness, width 1") << "Brightness"
                                         << "1" << false << QRect(38, 28, 3, 3);
}

void TestRetouch::markerFollowsPointer()
{
    QFETCH(QString, kind);
    QFETCH(QString, width);
    QFETCH(bool, square);
    QFETCH(QRect, frame);
    AppFixture app;
    frmImage* w = numberedPicture(app);
    chooseRetouch(app, kind);
    setWidth(app, width);
    w->shCircle->setVisible(true);
    w->shSquare->setVisible(true);
    // Hovering, no button held.
    QMouseEvent move(QEvent::MouseMove, QPointF(40, 30), w->picImage->mapToGlobal(QPointF(40, 30)),
                     Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(w->picImage, &move);
    OverlayShape* marker = square ? w->shSquare : w->shCircle;
    QVERIFY(marker->isVisible());
    QVERIFY(!(square ? w->shCircle : w->shSquare)->isVisible());
    QCOMPARE(marker->rect(), frame);
    QVERIFY(marker->invert());
    // The marker is an outline over the picture, never in it.
    MORVANE_COMPARE_PICTURES(shown(w), w->picImage->surface().picture(), Compare);
}

void TestRetouch::markerRepaintCoversItsOutline_data()
{
    QTest::addColumn<int>("num");
    QTest::addColumn<int>("den");
    QTest::newRow("100 %") << 1 << 1;
    QTest::newRow("400 %") << 4 << 1;
    QTest::newRow("800 %") << 8 << 1;
    QTest::newRow("50 %") << 1 << 2;
}

// Magnified, a one-pixel outline is drawn a whole picture pixel wide: the area repainted when the
// marker moves on must hold all of it, or pieces of it stay behind on the canvas.
void TestRetouch::markerRepaintCoversItsOutline()
{
    QFETCH(int, num);
    QFETCH(int, den);
    const ViewScale view(num, den);
    for (ShapeKind kind : {ShapeKind::Circle, ShapeKind::Square}) {
        OverlayShape marker("marker", kind, [](const QRect&) {});
        marker.setBorderColor(rgb24(255, 255, 255));
        marker.setRect(QRect(20, 14, 12, 12));
        marker.setVisible(true);
        QImage canvas(400, 300, QImage::Format_RGB32);
        canvas.fill(Qt::black);
        QPainter p(&canvas);
        marker.paint(p, canvas.rect(), view);
        p.end();
        QRect drawn;
        for (int y = 0; y < canvas.height(); ++y)
            for (int x = 0; x < canvas.width(); ++x)
                if (canvas.pixel(x, y) != qRgb(0, 0, 0)) drawn |= QRect(x, y, 1, 1);
        QVERIFY(!drawn.isEmpty());
        QVERIFY2(marker.viewArea(view).contains(drawn), qPrintable(QString("%1,%2 %3x%4")
                                                                       .arg(drawn.x())
                                                                       .arg(drawn.y())
                                                                       .arg(drawn.width())
                                                                       .arg(drawn.height())));
    }
}

void TestRetouch::effectsMenuItems_data()
{
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("stepsShown");
    QTest::addColumn<bool>("circleShown");
    QTest::newRow("&Soften") << "mnuSoften"
                             << "Soften" << true << false;
    QTest::newRow("&Clone") << "mnuClone"
                            << "Clone" << false << true;
    QTest::newRow("G&litter") << "mnuGlitter"
                              << "Glitter" << false << true;
}

void TestRetouch::effectsMenuItems()
{
    QFETCH(QString, item);
    QFETCH(QString, kind);
    QFETCH(bool, stepsShown);
    QFETCH(bool, circleShown);
    AppFixture app;
    frmImage* w = numberedPicture(app);
    // A picked clone source and another tool go first.
    chooseRetouch(app, "Clone");
    QTest::mouseClick(w->picImage, Qt::RightButton, {}, QPoint(50, 50));
    QTest::mouseClick(app.main->tbVert->widgetForAction(app.tool("brush")), Qt::LeftButton);
    app.main->Picture1->cboRetouch->setCurrentIndex(4);
    vars().ToolState.CloneSourceSet = true;
    w->shRed->setVisible(true);

    QAction* a = w->findChild<QAction*>(item);
    QVERIFY(a);
    QCOMPARE(a->text(), QString(QTest::currentDataTag()));
    a->trigger();
    const ToolStateRecord& ts = vars().ToolState;
    QCOMPARE(ts.ActiveTool, QString("retouch"));
    QVERIFY(!ts.CloneSourceSet);
    QVERIFY(!w->shRed->isVisible());
    QVERIFY(app.tool("retouch")->isChecked());
    QVERIFY(!app.tool("brush")->isChecked());
    ColorPanel* p = app.main->Picture1;
    QVERIFY(p->cboRetouch->isVisible());
    QCOMPARE(p->cboRetouch->currentText(), kind);
    for (QWidget* c : std::initializer_list<QWidget*>{p->Text1, p->Text2, p->txtS, p->txtP})
        QCOMPARE(c->isVisible(), stepsShown);
    QCOMPARE(w->shCircle->isVisible(), circleShown);
    QCOMPARE(w->canvasPointer(), QString("pencil"));
    // The brush of that kind is what the canvas now gets.
    QCOMPARE(w->engine()->paintSettings().retouchKind, kind);
}

void TestRetouch::eachStrokeUndoes_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("Soften") << "Soften";
    QTest::newRow("Clone") << "Clone";
    QTest::newRow("Glitter") << "Glitter";
}

void TestRetouch::eachStrokeUndoes()
{
    QFETCH(QString, kind);
    AppFixture app;
    frmImage* w = numberedPicture(app);
    chooseRetouch(app, kind);
    setWidth(app, "12");
    if (kind == "Clone") QTest::mouseClick(w->picImage, Qt::RightButton, {}, QPoint(20, 20));
    const QImage before = shown(w);
    const int steps = w->undoCount();
    QTest::mousePress(w->picImage, Qt::LeftButton, {}, QPoint(100, 60));
    for (int x = 102; x <= 140; x += 3)
        QTest::mouseMove(w->picImage, QPoint(x, 60 + (x % 7)));
    QTest::mouseRelease(w->picImage, Qt::LeftButton, {}, QPoint(140, 60));
    const QImage after = shown(w);
    MORVANE_PICTURES_DIFFER(after, before, Equal);
    QCOMPARE(w->undoCount(), steps + 1);
    QTest::mouseClick(app.main->tbHorz->widgetForAction(app.command("undo")), Qt::LeftButton);
    MORVANE_COMPARE_PICTURES(shown(w), before, Compare);
    QTest::mouseClick(app.main->tbHorz->widgetForAction(app.command("redo")), Qt::LeftButton);
    MORVANE_COMPARE_PICTURES(shown(w), after, Compare);
}

QTEST_MAIN(TestRetouch)
#include "test_retouch.moc"
