// The canvas tools and the pointer engine without a window: a small environment of plain surfaces
// and overlays stands in for the image window, and the tests drive the engine as the canvas's
// pointer does. Linked against the core alone.

#include "base/PictureLimits.h"
#include "document/DrawingSurface.h"
#include "document/SelectionPixels.h"
#include "support/PictureDiff.h"
#include "tools/CanvasEngine.h"
#include "tools/Overlays.h"
#include "tools/ToolEnvironment.h"
#include "tools/ToolTable.h"

#include <QSignalSpy>
#include <QTest>
#include <new>
#include <stdexcept>

using namespace morvane;

namespace
{

constexpr Rgb24 kWhite = rgb24(255, 255, 255);
constexpr Rgb24 kRed = rgb24(255, 0, 0);
constexpr Rgb24 kBlue = rgb24(0, 0, 255);
constexpr Rgb24 kBlack = rgb24(0, 0, 0);
constexpr int kWidth = 40, kHeight = 30;

// What the image window gives its tools, on plain surfaces; the selection buffer and the delete
// work as the window's do, so a selection's pixels take the same way.
class FakeEnvironment : public ToolEnvironment
{
public:
    FakeEnvironment()
    {
        for (DrawingSurface* s : {&canvas_, &buffer_, &orig_})
            s->setBackColor(kWhite);
        canvas_.Cls();
        canvas_.commit();
    }

    ToolStateRecord record;
    int undoSteps = 0;
    bool dirty = false;
    QStringList errors;
    QString pointer;
    TextAnswer textAnswer;
    // canvas() throws this while set, for the move handler's error rule.
    enum class Failure { None, Memory, Other } failing = Failure::None;

    ToolStateRecord& toolState() override { return record; }
    DrawingSurface& canvas() override
    {
        if (failing == Failure::Memory) throw std::bad_alloc();
        if (failing == Failure::Other) throw std::runtime_error("broken");
        return canvas_;
    }
    void setDirty() override { dirty = true; }
    void UpdateUndo() override
    {
        canvas_.commit();
        ++undoSteps;
    }
    void repaintCanvas() override {}
    QString fileSizeText() const override { return "0 KB"; }

    DrawingSurface& trueSizePicture() override { return orig_; }
    bool isMagnified() const override { return magnified_; }
    double magnifyFactor() const override { return factor_; }
    void setMagnifiedState(bool magnified, double factor) override
    {
        magnified_ = magnified;
        factor_ = factor;
    }
    void FitToImage() override {}
    bool canHoldPicture(long long width, long long height) override
    {
        return withinCanvasLimits(width, height);
    }
    void sayTooLarge(long long, long long) override { errors << "too large"; }

    bool selectionVisible() const override { return shRect_.isVisible(); }
    QRect selectionFrame() const override { return shRect_.rect(); }
    void showSelectionFrame(const QRect& frame) override
    {
        shRect_.setRect(frame);
        shRect_.setVisible(true);
    }
    void hideSelectionFrame() override { shRect_.setVisible(false); }
    ClipArea& picClip() override { return clip_; }
    void takeClipFromCanvas() override { clip_.set(canvas_.picture(), shRect_.rect()); }
    bool floatSelection() const override { return false; }
    FloatingPicture& floating() override { return floating_; }
    void mnuDelete() override
    {
        fillCommitted(canvas_, shRect_.rect(), kWhite);
        ++undoSteps;
        hideSelectionFrame();
        record.SelectionActive = false;
    }
    void setHorzButtons() override {}
    void showSelectionMenu() override {}
    bool setupSelect() override
    {
        const QRect frame = shRect_.rect();
        loadSelectionBuffer(buffer_, clipPicture(canvas_.image(), frame), frame.size());
        origin_ = frame.topLeft();
        return true;
    }
    void finishSelect() override
    {
        storeSelectionBuffer(buffer_, canvas_, origin_);
        takeClipFromCanvas();
    }
    DrawingSurface& selectionBuffer() override { return buffer_; }
    QPoint bufferOrigin() const override { return origin_; }

    OverlayShape& shRect() override { return shRect_; }
    OverlayShape& shCircle() override { return shCircle_; }
    OverlayShape& shSquare() override { return shSquare_; }
    OverlayShape& shRed() override { return shRed_; }
    OverlayShape& Shape1() override { return shape1_; }
    OverlayLine& Line1() override { return line1_; }

    void setCanvasPointer(const QString& key) override { pointer = key; }
    void scrollAtEdges(QPoint, bool) override {}
    void showBusy(bool) override {}
    bool letEventsRun(Events) override { return true; }
    void reportError(const QString& message) override { errors << message; }
    TextAnswer askForText(Rgb24) override { return textAnswer; }

    DrawingSurface canvas_{kWidth, kHeight};

private:
    static void repaint(const QRect&) {}
    DrawingSurface buffer_;
    DrawingSurface orig_;
    OverlayShape shRect_{"shRect", ShapeKind::Rectangle, repaint};
    OverlayShape shCircle_{"shCircle", ShapeKind::Circle, repaint};
    OverlayShape shSquare_{"shSquare", ShapeKind::Square, repaint};
    OverlayShape shRed_{"shRed", ShapeKind::Square, repaint};
    OverlayShape shape1_{"Shape1", ShapeKind::Square, repaint};
    OverlayLine line1_{"Line1", repaint};
    ClipArea clip_;
    FloatingPicture floating_;
    QPoint origin_;
    bool magnified_ = false;
    double factor_ = 0;
};

// An environment, its engine and the paint settings, with the pointer's three events.
struct Canvas {
    explicit Canvas(const QString& tool)
    {
        env.record.ActiveTool = tool;
        settings.fore = kRed;
        settings.back = kBlue;
        engine.setPaintSettings(settings);
    }
    void press(int x, int y, int button = 1) { engine.mouseDown(button, 0, x, y); }
    void move(int x, int y, int buttons = 1) { engine.mouseMove(buttons, 0, x, y); }
    void release(int x, int y, int button = 1) { engine.mouseUp(button, 0, x, y); }
    void drag(QPoint from, QPoint to)
    {
        press(from.x(), from.y());
        move(to.x(), to.y());
        release(to.x(), to.y());
    }
    Rgb24 at(int x, int y) const { return env.canvas_.Point(x, y); }

    FakeEnvironment env;
    PaintSettings settings;
    CanvasEngine engine{env};
};

QImage whiteWith(const QRect& area, Rgb24 color)
{
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    image.fill(toQRgb(kWhite));
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            image.setPixel(x, y, toQRgb(color));
    return image;
}

int paintedPixels(const QImage& image)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += (image.pixel(x, y) & 0xFFFFFF) != kWhite;
    return n;
}

} // namespace

class TestToolsCore : public QObject
{
    Q_OBJECT
private slots:
    void tableToolsHoldTheirFlagForTheDrag_data();
    void tableToolsHoldTheirFlagForTheDrag();
    void dragStatus_data();
    void dragStatus();
    void brushStroke_data();
    void brushStroke();
    void figures_data();
    void figures();
    void floodFill_data();
    void floodFill();
    void selectionDragMovesItsPixels();
    void textAnswer_data();
    void textAnswer();
    void moveErrorsGoToTheEnvironment_data();
    void moveErrorsGoToTheEnvironment();
};

// The engine raises the flag the table gives a tool at the press and lowers it at the release;
// a tool without one holds none.
void TestToolsCore::tableToolsHoldTheirFlagForTheDrag_data()
{
    QTest::addColumn<QString>("key");
    for (const ToolInfo& tool : toolTable())
        if (tool.make && tool.dragFlag) QTest::newRow(tool.key) << QString(tool.key);
}

void TestToolsCore::tableToolsHoldTheirFlagForTheDrag()
{
    QFETCH(QString, key);
    Canvas c(key);
    const Tool::DragFlag flag = toolInfo(key)->dragFlag;
    c.press(5, 5);
    QVERIFY(c.env.record.*flag);
    c.move(8, 8);
    QVERIFY(c.env.record.*flag);
    c.release(8, 8);
    QVERIFY(!(c.env.record.*flag));
}

// The status bar shows the band's corners and size while a rectangle or a selection is dragged,
// the pointer alone for every other drag: the flag each tool holds decides it.
void TestToolsCore::dragStatus_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("status");
    const QString band = "(5,5) => (8,10) [4 X 6]", point = "8,10";
    QTest::newRow("rect") << "rect" << band;
    QTest::newRow("rectempty") << "rectempty" << band;
    QTest::newRow("ants") << "ants" << band;
    for (const char* key : {"brush", "erase", "spray", "line", "circle", "circleempty", "retouch"})
        QTest::newRow(key) << key << point;
}

void TestToolsCore::dragStatus()
{
    QFETCH(QString, key);
    QFETCH(QString, status);
    Canvas c(key);
    QStringList shown;
    connect(&c.engine, &CanvasEngine::statusText, this, [&](int panel, const QString& text) {
        if (panel == 1) shown << text;
    });
    c.press(5, 5);
    c.move(8, 10);
    QVERIFY(!shown.isEmpty());
    QCOMPARE(shown.last(), status);
    c.release(8, 10);
}

void TestToolsCore::brushStroke_data()
{
    QTest::addColumn<QRect>("frame"); // empty: no selection shown
    QTest::newRow("free") << QRect();
    QTest::newRow("inside a frame") << QRect(10, 0, 10, kHeight);
}

// A stroke along y = 5 paints the press colour along its way, one history step; a shown frame
// keeps it inside.
void TestToolsCore::brushStroke()
{
    QFETCH(QRect, frame);
    Canvas c("brush");
    if (!frame.isEmpty()) c.env.showSelectionFrame(frame);
    c.press(5, 5);
    c.move(15, 5);
    c.move(25, 5);
    c.release(25, 5);
    QCOMPARE(c.at(15, 5), kRed);
    QCOMPARE(c.at(5, 5), frame.isEmpty() ? kRed : kWhite);
    QCOMPARE(c.at(25, 5), frame.isEmpty() ? kRed : kWhite);
    QCOMPARE(c.at(15, 15), kWhite); // away from the stroke
    QCOMPARE(c.env.undoSteps, 1);
    QVERIFY(c.env.dirty);
}

void TestToolsCore::figures_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("filled");
    QTest::addColumn<bool>("box");
    QTest::addColumn<QPoint>("start");
    // Each figure spans (10, 8) to (30, 22): a box from corner to corner, an ellipse about its
    // centre.
    const QPoint corner(10, 8), centre(20, 15);
    QTest::newRow("rect") << "rect" << true << true << corner;
    QTest::newRow("rectempty") << "rectempty" << false << true << corner;
    QTest::newRow("circle") << "circle" << true << false << centre;
    QTest::newRow("circleempty") << "circleempty" << false << false << centre;
}

// The drag shows the rubber band; the release draws the figure in the press colour (the back
// colour for the right button) and hides the band.
void TestToolsCore::figures()
{
    QFETCH(QString, key);
    QFETCH(bool, filled);
    QFETCH(bool, box);
    QFETCH(QPoint, start);
    Canvas c(key);
    c.press(start.x(), start.y(), 2);
    c.move(30, 22, 2);
    QVERIFY(c.env.Shape1().isVisible());
    c.release(30, 22, 2);
    QVERIFY(!c.env.Shape1().isVisible());
    QCOMPARE(c.at(20, 15), filled ? kBlue : kWhite);
    QCOMPARE(c.at(20, 8), kBlue);                // on the top side of either figure
    QCOMPARE(c.at(11, 9), box ? kBlue : kWhite); // a box's corner, outside an ellipse
    QCOMPARE(c.at(2, 2), kWhite);                // outside both
    QCOMPARE(c.env.undoSteps, 1);
}

void TestToolsCore::floodFill_data()
{
    QTest::addColumn<QRect>("frame");
    QTest::addColumn<QRect>("filled");
    QTest::newRow("whole area") << QRect() << QRect(0, 0, 20, kHeight);
    QTest::newRow("inside a frame") << QRect(5, 5, 10, 10) << QRect(5, 5, 10, 10);
}

// The fill spreads over the pressed colour up to a black wall at x = 20, and no further than a
// shown frame.
void TestToolsCore::floodFill()
{
    QFETCH(QRect, frame);
    QFETCH(QRect, filled);
    Canvas c("flood");
    c.env.canvas_.Line(20, 0, 20, kHeight - 1, kBlack);
    c.env.canvas_.commit();
    if (!frame.isEmpty()) c.env.showSelectionFrame(frame);
    c.press(7, 7);
    c.release(7, 7);
    QImage expected = whiteWith(filled, kRed);
    for (int y = 0; y < kHeight; ++y)
        expected.setPixel(20, y, toQRgb(kBlack));
    MORVANE_COMPARE_PICTURES(c.env.canvas_.image(), expected, Opaque);
    QCOMPARE(c.env.undoSteps, 1);
}

// An "ants" drag selects a square; a drag from inside it moves its pixels, leaving a blank hole,
// and the release stamps them there and ends the selection.
void TestToolsCore::selectionDragMovesItsPixels()
{
    Canvas c("ants");
    const QRect square(10, 10, 9, 9);
    c.env.canvas_.PaintPicture(whiteWith(square, kRed).copy(square), square.x(), square.y());
    c.env.canvas_.commit();
    c.drag({10, 10}, {19, 19});
    QVERIFY(c.env.record.SelectionActive);
    QCOMPARE(c.env.selectionFrame(), square);

    c.press(12, 12);
    for (int x = 14; x <= 22; x += 2)
        c.move(x, 12);
    c.release(22, 12);
    MORVANE_COMPARE_PICTURES(c.env.canvas_.image(), whiteWith(square.translated(10, 0), kRed),
                             Opaque);
    QVERIFY(!c.env.record.SelectionActive);
    QVERIFY(!c.env.selectionVisible());
    QCOMPARE(c.env.pointer, QString("pencil"));
}

void TestToolsCore::textAnswer_data()
{
    QTest::addColumn<int>("end");
    QTest::addColumn<bool>("drawn");
    QTest::addColumn<bool>("cancelled");
    QTest::newRow("given") << int(TextAnswer::End::Given) << true << false;
    QTest::newRow("cancelled") << int(TextAnswer::End::Cancelled) << false << true;
    QTest::newRow("window gone") << int(TextAnswer::End::WindowGone) << false << false;
}

// Only a given answer draws, as one history step; a cancelled one says so in the tool record.
void TestToolsCore::textAnswer()
{
    QFETCH(int, end);
    QFETCH(bool, drawn);
    QFETCH(bool, cancelled);
    Canvas c("text");
    c.env.textAnswer.end = TextAnswer::End(end);
    c.env.textAnswer.text = "MW";
    c.env.textAnswer.font.setPixelSize(20);
    c.press(2, 2);
    c.release(2, 2);
    QCOMPARE(paintedPixels(c.env.canvas_.image()) > 0, drawn);
    QCOMPARE(c.env.undoSteps, drawn ? 1 : 0);
    QCOMPARE(c.env.record.TextCancelled, cancelled);
}

void TestToolsCore::moveErrorsGoToTheEnvironment_data()
{
    QTest::addColumn<int>("failure");
    QTest::addColumn<bool>("cloneSource");
    QTest::addColumn<QString>("message"); // empty: nothing said, the tool state kept
    using F = FakeEnvironment::Failure;
    QTest::newRow("memory") << int(F::Memory) << false << "In Mouse Move: Error 7  Out of memory";
    QTest::newRow("other") << int(F::Other) << false << "In Mouse Move: Error 51  Internal error";
    QTest::newRow("clone source set") << int(F::Memory) << true << "";
}

// A move that fails is reported through the environment and asks for the tool state's reset;
// with a clone source picked it ends quietly.
void TestToolsCore::moveErrorsGoToTheEnvironment()
{
    QFETCH(int, failure);
    QFETCH(bool, cloneSource);
    QFETCH(QString, message);
    Canvas c("brush");
    c.env.record.CloneSourceSet = cloneSource;
    QSignalSpy reset(&c.engine, &CanvasEngine::toolStateResetNeeded);
    c.env.failing = FakeEnvironment::Failure(failure);
    c.move(5, 5, 0);
    c.env.failing = FakeEnvironment::Failure::None;
    QCOMPARE(c.env.errors, message.isEmpty() ? QStringList() : QStringList{message});
    QCOMPARE(reset.count(), message.isEmpty() ? 0 : 1);
}

QTEST_MAIN(TestToolsCore)
#include "test_tools_core.moc"
