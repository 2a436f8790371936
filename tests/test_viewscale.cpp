// The view scale of an image window: tools, history, saving and the status bar keep to picture
// pixels at every scale, the zoom keys and the wheel, and what the canvas shows zoomed out and in.

#include "app/ColorPanel.h"
#include "common/Artwork.h"
#include "image/frmText.h"
#include "support/AppFixture.h"
#include "support/OnShow.h"
#include "support/PictureWords.h"
#include "support/ViewScaleSetup.h"
#include "tools/CanvasEngine.h"
#include "tools/Overlays.h"
#include "tools/ToolStateRecord.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSpontaneKeyEvent>
#include <QWheelEvent>

using namespace morvane;
using morvane::test::activate;
using morvane::test::AppFixture;
using morvane::test::framedPicture;
using morvane::test::randomPicture;
using morvane::test::shown;
using morvane::test::whenShown;

Q_DECLARE_METATYPE(morvane::ViewScale)

namespace
{

constexpr Rgb24 kBlack = 0;
constexpr Rgb24 kWhite = rgb24(255, 255, 255);
constexpr Rgb24 kRed = rgb24(255, 0, 0);

void choose(AppFixture& app, const QString& key)
{
    QTest::mouseClick(app.main->tbVert->widgetForAction(app.tool(key)), Qt::LeftButton);
}

// Pointer events straight to the canvas: parts of a zoomed-in canvas lie outside the window.
void send(PictureBox* box, QEvent::Type type, QPoint at, Qt::MouseButton button)
{
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : button;
    QMouseEvent e(type, at, box->mapToGlobal(at), button, held, Qt::NoModifier);
    QApplication::sendEvent(box, &e);
}

void press(PictureBox* box, QPoint at, Qt::MouseButton button = Qt::LeftButton)
{
    send(box, QEvent::MouseButtonPress, at, button);
}

void move(PictureBox* box, QPoint at)
{
    send(box, QEvent::MouseMove, at, Qt::NoButton);
}

void release(PictureBox* box, QPoint at, Qt::MouseButton button = Qt::LeftButton)
{
    send(box, QEvent::MouseButtonRelease, at, button);
}

void click(PictureBox* box, QPoint at, Qt::MouseButton button = Qt::LeftButton)
{
    press(box, at, button);
    release(box, at, button);
}

// Where a picture point lies on the canvas widget at the window's scale.
QPoint onCanvas(frmImage* w, QPoint picture)
{
    return w->viewScale().toView(picture);
}

// A press at the first picture point, moves through the others, the release at the last; each
// through the canvas widget at the window's scale. The status bar must report each point.
void stroke(AppFixture& app, frmImage* w, const QList<QPoint>& points, int button = 1)
{
    activate(app, w);
    const Qt::MouseButton b = button == 1 ? Qt::LeftButton : Qt::RightButton;
    press(w->picImage, onCanvas(w, points.first()), b);
    for (const QPoint& p : points) {
        move(w->picImage, onCanvas(w, p));
        const QString xy = QString("%1,%2").arg(p.x()).arg(p.y());
        const QString panel = app.main->panelText(1);
        QVERIFY2(panel == xy || panel.contains("=> (" + xy + ")"), qPrintable(panel));
    }
    release(w->picImage, onCanvas(w, points.last()), b);
}

QFont testFont()
{
    QFont f("DejaVu Sans Mono");
    f.setPixelSize(14);
    return f;
}

} // namespace

class TestViewScale : public QObject
{
    Q_OBJECT
private slots:
    void cleanup() { frmText::destroyInstance(); }
    void toolsDrawTheSamePixelsAtEveryScale_data();
    void toolsDrawTheSamePixelsAtEveryScale();
    void textAtScale();
    void pickAtScale();
    void statusCoordinates_data();
    void statusCoordinates();
    void magnifierWhileZoomedOut();
    void scaleSurvivesUndoEffectsAndSave_data();
    void scaleSurvivesUndoEffectsAndSave();
    void keysWheelAndPanel();
    void zoomedOutPictureIsCentred();
    void wheelKeepsThePointAcrossSteps();
    void centredPictureStaysPut_data();
    void centredPictureStaysPut();
    void zoomedOutViewFollowsPainting();
    void zoomedOutTilesMadeSideBySide();
    void zoomedInShowsSquaresAndGrid();
    void selectionAtScale_data();
    void selectionAtScale();
    void rubberBandAtScale_data();
    void rubberBandAtScale();
};

void TestViewScale::toolsDrawTheSamePixelsAtEveryScale_data()
{
    QTest::addColumn<QString>("tool");
    QTest::addColumn<ViewScale>("scale");
    // Points 2 or 6 past a multiple of 12 are ones a pointer reaches at 25 % and at 67 %.
    const QList<std::pair<const char*, ViewScale>> scales = {
        {"25 %", ViewScale(1, 4)}, {"400 %", ViewScale(4, 1)}, {"67 %", ViewScale(2, 3)}};
    for (const char* tool : {"brush", "erase", "line", "rect", "circleempty", "flood"})
        for (const auto& [name, scale] : scales)
            QTest::addRow("%s at %s", tool, name) << QString(tool) << scale;
}

// The same stroke over the same picture points, drawn at 100 % in one window and at another
// scale in a second, gives identical pictures and history.
void TestViewScale::toolsDrawTheSamePixelsAtEveryScale()
{
    QFETCH(QString, tool);
    QFETCH(ViewScale, scale);
    AppFixture app;
    frmImage* actual = framedPicture(app, "Image 1");
    frmImage* scaled = framedPicture(app, "Image 2");
    scaled->setViewScale(scale);
    QCOMPARE(scaled->viewScale(), scale);
    QCOMPARE(scaled->picImage->size(), scale.viewSize(QSize(160, 120)));
    const QImage before = scaled->picImage->surface().image();
    const QList<QPoint> points = {{42, 30}, {54, 42}, {90, 50}, {74, 78}, {26, 102}};
    choose(app, tool);
    for (frmImage* w : {actual, scaled})
        stroke(app, w, points);
    MORVANE_COMPARE_PICTURES(scaled->picImage->surface().image(),
                             actual->picImage->surface().image(), Compare);
    QCOMPARE(scaled->undoCount(), actual->undoCount());
    MORVANE_PICTURES_DIFFER(scaled->picImage->surface().image(), before, Equal);
}

void TestViewScale::textAtScale()
{
    AppFixture app;
    frmImage* actual = framedPicture(app, "Image 1");
    frmImage* scaled = framedPicture(app, "Image 2");
    scaled->setViewScale(ViewScale(3, 1));
    choose(app, "text");
    for (frmImage* w : {actual, scaled}) {
        whenShown(frmText::instance(), [] {
            frmText* dlg = frmText::instance();
            dlg->Text1->setPlainText("Ab\r\ncd");
            dlg->Text1->setFont(testFont());
            QTest::mouseClick(dlg->PushButton10, Qt::LeftButton);
        });
        activate(app, w);
        click(w->picImage, onCanvas(w, QPoint(30, 25)));
        QTRY_VERIFY(!vars().ToolState.TextWaiting);
    }
    MORVANE_COMPARE_PICTURES(scaled->picImage->surface().image(),
                             actual->picImage->surface().image(), Compare);
    QVERIFY(scaled->isDirty());
}

void TestViewScale::pickAtScale()
{
    AppFixture app;
    frmImage* w = framedPicture(app, "Image 1");
    w->picImage->surface().PSet(101, 57, rgb24(10, 200, 30));
    w->picImage->surface().PSet(22, 50, rgb24(1, 2, 3));
    w->setViewScale(ViewScale(8, 1));
    choose(app, "dropper");
    // Any view pixel of the square picks that one picture pixel.
    click(w->picImage, QPoint(101 * 8 + 7, 57 * 8 + 1));
    QCOMPARE(app.main->Picture1->mseFore->backColor(), rgb24(10, 200, 30));
    w->setViewScale(ViewScale(1, 4));
    click(w->picImage, onCanvas(w, QPoint(22, 50)), Qt::RightButton);
    QCOMPARE(app.main->Picture1->mseBack->backColor(), rgb24(1, 2, 3));
}

void TestViewScale::statusCoordinates_data()
{
    QTest::addColumn<ViewScale>("scale");
    QTest::addColumn<QPoint>("onView");
    QTest::addColumn<QString>("panel");
    QTest::newRow("25 %") << ViewScale(1, 4) << QPoint(10, 5) << "42,22";
    QTest::newRow("33 %") << ViewScale(1, 3) << QPoint(10, 5) << "31,16";
    QTest::newRow("800 %") << ViewScale(8, 1) << QPoint(17, 9) << "2,1";
    QTest::newRow("100 %") << ViewScale() << QPoint(17, 9) << "17,9";
}

void TestViewScale::statusCoordinates()
{
    QFETCH(ViewScale, scale);
    QFETCH(QPoint, onView);
    QFETCH(QString, panel);
    AppFixture app;
    frmImage* w = framedPicture(app, "Image 1");
    w->setViewScale(scale);
    choose(app, "brush");
    move(w->picImage, onView);
    QCOMPARE(app.main->panelText(1), panel);
    // The picture's size, not the view's.
    QCOMPARE(app.main->panelText(3), QString("Image 160 X 120"));
}

void TestViewScale::magnifierWhileZoomedOut()
{
    AppFixture app;
    frmImage* w = framedPicture(app, "Image 1");
    const QImage before = w->picImage->surface().image();
    w->setViewScale(ViewScale(1, 4));
    choose(app, "magnify");
    click(w->picImage, QPoint(5, 5));
    QVERIFY(w->isMagnified());
    QCOMPARE(w->magnifyFactor(), 2.0);
    // The canvas holds the picture enlarged; the view shows it at 25 %.
    QCOMPARE(w->picImage->surface().size(), QSize(320, 240));
    QCOMPARE(w->picImage->size(), QSize(80, 60));
    QCOMPARE(w->viewScale(), ViewScale(1, 4));
    MORVANE_COMPARE_PICTURES(w->picOrig->surface().picture(), before, Compare);
    QCOMPARE(w->picImage->surface().Point(41, 41), kBlack); // picture (20, 20) at twice the size
    QCOMPARE(app.main->viewScaleText(), QString("25 %"));
    click(w->picImage, QPoint(5, 5), Qt::RightButton);
    QCOMPARE(w->magnifyFactor(), 1.0);
    MORVANE_COMPARE_PICTURES(w->picImage->surface().image(), before, Compare);
    QCOMPARE(w->undoCount(), 1);
}

void TestViewScale::scaleSurvivesUndoEffectsAndSave_data()
{
    QTest::addColumn<ViewScale>("scale");
    QTest::newRow("33 %") << ViewScale(1, 3);
    QTest::newRow("300 %") << ViewScale(3, 1);
}

void TestViewScale::scaleSurvivesUndoEffectsAndSave()
{
    QFETCH(ViewScale, scale);
    AppFixture app;
    frmImage* w = framedPicture(app, "Image 1");
    w->setViewScale(scale);
    choose(app, "brush");
    stroke(app, w, {{43, 31}, {91, 52}}); // points a pointer reaches at 33 %
    w->findChild<QAction*>("mnu90")->trigger();
    QCOMPARE(w->picImage->surface().size(), QSize(120, 160));
    QCOMPARE(w->picImage->size(), scale.viewSize(QSize(120, 160)));
    w->DoUnDo();
    w->DoUnDo();
    // Undo gives the canvas the step's size, a tool chosen or not; the view follows the canvas.
    QCOMPARE(w->picImage->surface().size(), QSize(160, 120));
    QCOMPARE(w->picImage->surface().Point(60, 38), kWhite);
    QCOMPARE(w->viewScale(), scale);
    QCOMPARE(w->picImage->size(), scale.viewSize(w->picImage->surface().size()));
    w->DoReDo();
    QCOMPARE(w->picImage->surface().Point(60, 38), kRed);
    // A window made smaller keeps its scale, and so does a save that reads the file back.
    w->subWindow()->resize(w->subWindow()->size() - QSize(40, 30));
    QCOMPARE(w->viewScale(), scale);
    const QString path = app.home.filePath("scaled.bmp");
    w->setCaption(path);
    w->FileSave();
    QVERIFY(QFile::exists(path));
    QVERIFY(!w->isDirty());
    QCOMPARE(w->viewScale(), scale);
    QCOMPARE(w->picImage->size(), scale.viewSize(w->picImage->surface().size()));
    QCOMPARE(QImage(path).pixel(60, 38), qRgb(255, 0, 0));
}

void TestViewScale::keysWheelAndPanel()
{
    AppFixture app;
    frmImage* w = framedPicture(app, "Image 1");
    QCOMPARE(app.main->viewScaleText(), QString("100 %"));
    auto press = [&](const char* action) { w->findChild<QAction*>(action)->trigger(); };
    QStringList seen;
    for (const char* a : {"actZoomIn", "actZoomIn", "actZoomOut", "actZoomOut", "actZoomOut"}) {
        press(a);
        seen << app.main->viewScaleText();
    }
    QCOMPARE(seen, QStringList({"200 %", "300 %", "200 %", "100 %", "67 %"}));
    QVERIFY(w->findChild<QAction*>("actZoomIn")->shortcuts().contains(QKeySequence("Ctrl+=")));
    QCOMPARE(w->findChild<QAction*>("actZoomFit")->shortcut(), QKeySequence("Ctrl+0"));

    // Fit: the whole picture inside the view, touching it on one side.
    press("actZoomFit");
    const QSize holder = w->picHolder->size(), canvas = w->picImage->size();
    QVERIFY(canvas.width() <= holder.width() && canvas.height() <= holder.height());
    QVERIFY(canvas.width() == holder.width() || canvas.height() == holder.height());
    QCOMPARE(app.main->viewScaleText(), w->viewScale().percentText());
    press("actZoomActual");
    QCOMPARE(w->viewScale(), ViewScale());

    // Ctrl with the wheel keeps the picture point under the pointer where it was.
    w->setViewScale(ViewScale(2, 1));
    const QPoint pointer(150, 100); // in picHolder
    auto pictureUnder = [&] {
        return w->viewScale().toPicture(QPointF(pointer - w->picImage->pos())).toPoint();
    };
    const QPoint before = pictureUnder();
    // Sent to the window, where the canvas's wheel events arrive when it leaves them.
    const QPoint onWindow = w->picHolder->mapTo(w, pointer);
    QWheelEvent wheel(onWindow, w->mapToGlobal(onWindow), {}, {0, 120}, Qt::NoButton,
                      Qt::ControlModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(w, &wheel);
    QCOMPARE(w->viewScale(), ViewScale(3, 1));
    QVERIFY((pictureUnder() - before).manhattanLength() <= 1);
    QCOMPARE(w->hbarScroller->offset(), w->picImage->x());
    // Without Ctrl the wheel does not zoom.
    QWheelEvent plain(onWindow, w->mapToGlobal(onWindow), {}, {0, -120}, Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(w, &plain);
    QCOMPARE(w->viewScale(), ViewScale(3, 1));

    // A second window has its own scale; the panel follows the active one, and empties with none.
    frmImage* other = framedPicture(app, "Image 2");
    QCOMPARE(app.main->viewScaleText(), QString("100 %"));
    activate(app, w);
    QCOMPARE(app.main->viewScaleText(), QString("300 %"));
    for (frmImage* img : app.main->imageWindows()) {
        img->setDirtyFlag(false);
        img->subWindow()->close();
    }
    QTRY_VERIFY(app.main->imageWindows().isEmpty());
    QCOMPARE(app.main->viewScaleText(), QString());
    Q_UNUSED(other);
}

// A picture scrolled to its far corner and then zoomed out until it is smaller than the view
// shows in the middle of the view, as any picture smaller than its view does.
void TestViewScale::zoomedOutPictureIsCentred()
{
    AppFixture app;
    frmImage* w = framedPicture(app, "Image 1", 1600, 1200);
    const QSize holder = w->picHolder->size();
    w->hbarScroller->setOffset(w->hbarScroller->offsetMaximum());
    w->vbarScroller->setOffset(w->vbarScroller->offsetMaximum());
    QVERIFY(w->picImage->x() < 0 && w->picImage->y() < 0);
    w->setViewScale(ViewScale(1, 8));
    const QSize canvas = w->picImage->size();
    QVERIFY(canvas.width() < holder.width() && canvas.height() < holder.height());
    QCOMPARE(w->picImage->pos(), QPoint((holder.width() - canvas.width()) / 2,
                                        (holder.height() - canvas.height()) / 2));
    // Zooming back in starts from there.
    w->findChild<QAction*>("actZoomActual")->trigger();
    QVERIFY(w->picImage->x() <= 0 && w->picImage->y() <= 0);
    QCOMPARE(w->hbarScroller->offset(), w->picImage->x());
    QCOMPARE(w->vbarScroller->offset(), w->picImage->y());
    // Fitted from its top-left corner, it fills the view one way and sits in the middle the
    // other way.
    w->hbarScroller->setOffset(0);
    w->vbarScroller->setOffset(0);
    w->findChild<QAction*>("actZoomFit")->trigger();
    const QSize fitted = w->picImage->size();
    QVERIFY(fitted.width() == holder.width() || fitted.height() == holder.height());
    QCOMPARE(w->picImage->pos(), QPoint((holder.width() - fitted.width()) / 2,
                                        (holder.height() - fitted.height()) / 2));
}

// Ctrl with the wheel from 25 % up to 800 %, through steps at which the canvas is wider than the
// view but not as high, and the other way: the picture point under the pointer stays under it.
void TestViewScale::wheelKeepsThePointAcrossSteps()
{
    AppFixture app;
    frmImage* w = framedPicture(app, "Image 1", 4000, 3000);
    w->subWindow()->resize(1400, 850);
    w->setViewScale(ViewScale(1, 4));
    const QSize holder = w->picHolder->size(), canvas = w->picImage->size();
    QVERIFY(canvas.width() < holder.width() && canvas.height() < holder.height());
    // Over picture point (2000, 1500), which can stay in place at 33 % too.
    const QPoint pointer = w->picImage->pos() + QPoint(500, 375); // in picHolder
    auto pictureUnder = [&] {
        return w->viewScale().toPicture(QPointF(pointer - w->picImage->pos())).toPoint();
    };
    const QPoint before = pictureUnder();
    for (int i = 0; i < 8; ++i) {
        // To the canvas under the pointer as the window system delivers it, so that it goes up
        // to the window through the canvas's parents.
        const QPoint onCanvas = pointer - w->picImage->pos();
        QWheelEvent wheel(onCanvas, w->picImage->mapToGlobal(onCanvas), {}, {0, 120}, Qt::NoButton,
                          Qt::ControlModifier, Qt::NoScrollPhase, false);
        QSpontaneKeyEvent::setSpontaneous(&wheel);
        qApp->notify(w->picImage, &wheel); // sendEvent would make it the program's own again
        const QPoint now = pictureUnder();
        QVERIFY2((now - before).manhattanLength() <= 4,
                 qPrintable(w->viewScale().percentText() +
                            QString(": %1,%2").arg(now.x()).arg(now.y())));
        QCOMPARE(w->hbarScroller->offset(), w->picImage->x());
        QCOMPARE(w->vbarScroller->offset(), w->picImage->y());
    }
    QCOMPARE(w->viewScale(), ViewScale(8, 1));
}

void TestViewScale::centredPictureStaysPut_data()
{
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<ViewScale>("scale");
    QTest::newRow("small picture at 100 %") << QSize(120, 90) << ViewScale();
    QTest::newRow("large picture at 12.5 %") << QSize(1600, 1200) << ViewScale(1, 8);
}

// A picture smaller than its view both ways sits in the middle; strokes and hovering over its
// left and top parts leave it there, as nothing is scrolled away to bring back.
void TestViewScale::centredPictureStaysPut()
{
    QFETCH(QSize, picture);
    QFETCH(ViewScale, scale);
    AppFixture app;
    frmImage* w = framedPicture(app, "Image 1", picture.width(), picture.height());
    w->subWindow()->resize(picture * scale.factor() + QSize(200, 200));
    w->setViewScale(scale);
    const QPoint centred = w->picImage->pos();
    QVERIFY(centred.x() > 10 && centred.y() > 10);
    choose(app, "brush");
    stroke(app, w, {{4, 4}, {12, 36}, {52, 4}}); // points a pointer reaches at 12.5 %
    for (const QPoint& p : {QPoint(0, 0), QPoint(1, 60), QPoint(60, 1)})
        move(w->picImage, onCanvas(w, p));
    QCOMPARE(w->picImage->pos(), centred);
    QCOMPARE(w->picImage->surface().Point(12, 36), kRed);
}

void TestViewScale::zoomedOutViewFollowsPainting()
{
    AppFixture app;
    frmImage* w = framedPicture(app, "Image 1", 400, 300);
    w->setViewScale(ViewScale(1, 4));
    auto expected = [&] {
        const QImage& picture = w->picImage->surface().image();
        QImage view(w->viewScale().viewSize(picture.size()), QImage::Format_RGB32);
        scaleDownArea(picture, w->viewScale(), view, view.rect());
        return view;
    };
    MORVANE_COMPARE_PICTURES(shown(w->picImage), expected(), Compare);
    choose(app, "brush");
    activate(app, w);
    press(w->picImage, QPoint(10, 10));
    w->picImage->repaint();
    w->picImage->resetPaintedPixels();
    move(w->picImage, QPoint(14, 12));
    QCoreApplication::processEvents();
    // One brush move repaints only around the segment, not the view.
    QVERIFY(w->picImage->paintedPixels() > 0);
    QVERIFY(w->picImage->paintedPixels() < 200);
    release(w->picImage, QPoint(14, 12));
    // What shows is the area average of the picture as it now is, smooth at the stroke's edges.
    MORVANE_COMPARE_PICTURES(shown(w->picImage), expected(), Compare);
    w->DoUnDo();
    MORVANE_COMPARE_PICTURES(shown(w->picImage), expected(), Compare);
}

// A view large enough that its tiles are averaged on several threads at once shows the same
// averages, before and after a stroke and after the picture changes size.
void TestViewScale::zoomedOutTilesMadeSideBySide()
{
    AppFixture app;
    frmImage* w = framedPicture(app, "Image 1", 1300, 1000);
    w->picImage->surface().setPicture(randomPicture(1300, 1000, 4));
    w->picImage->surface().commit();
    auto expected = [&] {
        const QImage& picture = w->picImage->surface().image();
        QImage view(w->viewScale().viewSize(picture.size()), QImage::Format_RGB32);
        scaleDownArea(picture, w->viewScale(), view, view.rect());
        return view;
    };
    for (const ViewScale& scale : {ViewScale(1, 3), ViewScale(2, 3)}) {
        w->setViewScale(scale);
        MORVANE_COMPARE_PICTURES(shown(w->picImage), expected(), Compare);
    }
    choose(app, "brush");
    stroke(app, w, {{101, 101}, {1001, 800}});
    MORVANE_COMPARE_PICTURES(shown(w->picImage), expected(), Compare);
    w->picImage->surface().resize(1000, 1300);
    MORVANE_COMPARE_PICTURES(shown(w->picImage), expected(), Compare);
}

void TestViewScale::zoomedInShowsSquaresAndGrid()
{
    AppFixture app;
    frmImage* w = framedPicture(app, "Image 1", 40, 30);
    w->picImage->surface().PSet(3, 2, kRed);
    w->setViewScale(ViewScale(8, 1));
    QImage view = shown(w->picImage);
    for (int y = 16; y < 24; ++y)
        for (int x = 24; x < 32; ++x)
            QCOMPARE(fromQRgb(view.pixel(x, y)), kRed);
    QCOMPARE(fromQRgb(view.pixel(23, 16)), kWhite);
    w->findChild<QAction*>("actGrid")->trigger();
    QVERIFY(w->picImage->gridShown());
    view = shown(w->picImage);
    QVERIFY(fromQRgb(view.pixel(24, 20)) != kRed); // the grid line at the square's edge
    QCOMPARE(fromQRgb(view.pixel(27, 20)), kRed);
    // At 400 % and below no grid is drawn, switched on or not.
    w->setViewScale(ViewScale(4, 1));
    view = shown(w->picImage);
    QCOMPARE(fromQRgb(view.pixel(12, 10)), kRed);
}

void TestViewScale::rubberBandAtScale_data()
{
    QTest::addColumn<ViewScale>("scale");
    QTest::newRow("25 %") << ViewScale(1, 4);
    QTest::newRow("300 %") << ViewScale(3, 1);
}

// The outline of a rectangle being dragged shows at the view scale, on the view pixels of the
// picture rect it will draw, however far out the view is.
void TestViewScale::rubberBandAtScale()
{
    QFETCH(ViewScale, scale);
    AppFixture app;
    frmImage* w = framedPicture(app, "Image 1");
    w->setViewScale(scale);
    app.main->Picture1->txtDrawWidth->setText("1");
    choose(app, "rectempty");
    activate(app, w);
    press(w->picImage, onCanvas(w, QPoint(42, 30)));
    move(w->picImage, onCanvas(w, QPoint(102, 90)));
    const QImage view = shown(w->picImage);
    const QRect band = scale.edgesInView(QRect(QPoint(42, 30), QPoint(102, 90)));
    int inverted = 0;
    for (int x = band.left(); x <= band.right(); ++x)
        inverted += fromQRgb(view.pixel(x, band.top())) != kWhite;
    QVERIFY2(inverted >= band.width() / 3, qPrintable(QString::number(inverted)));
    QCOMPARE(fromQRgb(view.pixel(band.center())), kWhite);
    release(w->picImage, onCanvas(w, QPoint(102, 90)));
    QCOMPARE(w->picImage->surface().Point(42, 60), rgb24(255, 0, 0));
    QCOMPARE(w->picImage->surface().Point(41, 60), kWhite);
}

void TestViewScale::selectionAtScale_data()
{
    QTest::addColumn<ViewScale>("scale");
    QTest::newRow("25 %") << ViewScale(1, 4);
    QTest::newRow("300 %") << ViewScale(3, 1);
}

// A frame dragged out at another scale selects the same picture pixels, its marching ants show
// on the view, and a brush inside it paints through the buffer shown over the frame's place at
// the view scale, with the pixels the same stroke paints at 100 %.
void TestViewScale::selectionAtScale()
{
    QFETCH(ViewScale, scale);
    AppFixture app;
    frmImage* actual = framedPicture(app, "Image 1");
    frmImage* scaled = framedPicture(app, "Image 2");
    scaled->setViewScale(scale);
    const QRect frame(QPoint(42, 30), QPoint(102, 90));
    for (frmImage* w : {actual, scaled}) {
        choose(app, "ants");
        stroke(app, w, {frame.topLeft(), {70, 50}, frame.bottomRight()});
        QCOMPARE(w->shRect->rect().normalized(), QRect(QPoint(42, 30), QPoint(101, 89)));
    }
    const QImage view = shown(scaled->picImage);
    const QRect band = scale.edgesInView(scaled->shRect->rect());
    int marked = 0;
    for (int x = band.left(); x <= band.right(); ++x)
        marked += fromQRgb(view.pixel(x, band.top())) != kWhite;
    QVERIFY2(marked >= band.width() / 3, qPrintable(QString::number(marked)));

    choose(app, "brush");
    for (frmImage* w : {actual, scaled}) {
        activate(app, w);
        press(w->picImage, onCanvas(w, QPoint(54, 42)));
        move(w->picImage, onCanvas(w, QPoint(90, 66)));
        QVERIFY(w->picTemp->isVisible());
        QCOMPARE(w->picTemp->viewScale(), w->viewScale());
        const QRect f = w->shRect->rect().normalized();
        QCOMPARE(w->picTemp->pos(), w->picImage->pos() + QPoint(w->viewScale().viewEdge(f.left()),
                                                                w->viewScale().viewEdge(f.top())));
        release(w->picImage, onCanvas(w, QPoint(90, 66)));
        QVERIFY(!w->picTemp->isVisible());
    }
    MORVANE_COMPARE_PICTURES(scaled->picImage->surface().image(),
                             actual->picImage->surface().image(), Compare);
    QCOMPARE(scaled->picImage->surface().Point(70, 54), kRed);
}

QTEST_MAIN(TestViewScale)
#include "test_viewscale.moc"
