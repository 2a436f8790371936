// The magnifier together with the history and saving: whatever order the user zooms, paints,
// undoes, redoes and saves in, the picture keeps every pixel that was not painted, the steps hold
// the picture at its true size, and the magnified view always shows the step it stands on.

#include "app/ColorPanel.h"
#include "image/frmNewOptions.h"
#include "support/FilesHelpers.h"
#include "support/OnShow.h"
#include "support/PictureDiff.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>

using namespace morvane;
using namespace morvane::test;

namespace
{

constexpr Rgb24 kWhite = rgb24(255, 255, 255);
constexpr Rgb24 kBlack = 0;
constexpr Rgb24 kFore = rgb24(200, 0, 0);
constexpr QRgb kForeRgb = qRgb(200, 0, 0);

void choose(AppFixture& app, const QString& key)
{
    QTest::mouseClick(app.main->tbVert->widgetForAction(app.tool(key)), Qt::LeftButton);
}

void command(AppFixture& app, const QString& key)
{
    QTest::mouseClick(app.main->tbHorz->widgetForAction(app.command(key)), Qt::LeftButton);
}

void zoom(AppFixture& app, frmImage* w, Qt::MouseButton button)
{
    choose(app, "magnify");
    QTest::mouseClick(w->picImage, button, {}, QPoint(5, 5));
}

// A press, moves through the points and a release, with the tool chosen on the palette.
void drag(AppFixture& app, frmImage* w, const QString& tool, const QList<QPoint>& points)
{
    choose(app, tool);
    QTest::mousePress(w->picImage, Qt::LeftButton, {}, points.first());
    for (const QPoint& p : points.mid(1))
        QTest::mouseMove(w->picImage, p);
    QTest::mouseRelease(w->picImage, Qt::LeftButton, {}, points.last());
}

// The picture as the canvas shows it at a whole factor.
QImage enlarged(const QImage& picture, int factor)
{
    QImage out(picture.width() * factor, picture.height() * factor, QImage::Format_RGB32);
    for (int y = 0; y < out.height(); ++y)
        for (int x = 0; x < out.width(); ++x)
            out.setPixel(x, y, picture.pixel(x / factor, y / factor));
    return out;
}

QImage shown(frmImage* w)
{
    return w->picImage->surface().image();
}

// Left half black, a white right half with one pixel of the fore colour in its far corner: a
// view folded back at the wrong scale or from the wrong place moves these.
QImage halfBlack(int width, int height)
{
    QImage img = solid(width, height, qRgb(255, 255, 255));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width / 2; ++x)
            img.setPixel(x, y, qRgb(0, 0, 0));
    img.setPixel(width - 1, height - 1, kForeRgb);
    return img;
}

// The window is as it was fitted to the canvas: fitting it again changes nothing.
bool windowFitsCanvas(frmImage* w)
{
    const QSize before = w->subWindow()->size();
    w->FitToImage();
    QCoreApplication::processEvents();
    return w->subWindow()->size() == before;
}

frmImage* paintingWindow(AppFixture& app, const QImage& picture)
{
    frmImage* w = windowWithPicture(app, picture, "Image 1");
    app.main->Picture1->mseFore->setBackColor(kFore);
    app.main->Picture1->txtDrawWidth->setText("1");
    return w;
}

// Save through the toolbar; a window without a file is saved as a BMP at path.
void save(AppFixture& app, frmImage* w, const QString& path)
{
    if (w->caption().startsWith("Image")) app.prompts.fileAnswers.enqueue({true, path, 2});
    command(app, "save");
}

// What the user expects of the history, in true-size pictures: a new step goes on top of the
// undo list and leaves the redo list as it was.
struct HistoryModel {
    QList<QImage> undo;
    QList<QImage> redo;
    QImage current() const { return undo.last(); }
};

// The k-th painting of a script: a filled 3 x 2 block at its own place on the true picture.
QRect scriptBlock(int k)
{
    return QRect(2 + 6 * k, 3 + 4 * k, 3, 2);
}

QImage withBlock(QImage picture, const QRect& block)
{
    for (int y = block.top(); y <= block.bottom(); ++y)
        for (int x = block.left(); x <= block.right(); ++x)
            picture.setPixel(x, y, kForeRgb);
    return picture;
}

} // namespace

class TestZoomHistory : public QObject
{
    Q_OBJECT
private slots:
    void cleanup() { frmNewOptions::destroyInstance(); }

    void undoWhileMagnifiedKeepsUnpaintedPixels();
    void newPictureZoomStrokeUndoRedoSave();
    void script_data();
    void script();
    void canvasSizeWhileMagnified_data();
    void canvasSizeWhileMagnified();
    void cropAndResizeWhileMagnified_data();
    void cropAndResizeWhileMagnified();
};

// 40 x 30, left half black; zoom 2x, draw, Undo, zoom again: the picture is the one opened.
void TestZoomHistory::undoWhileMagnifiedKeepsUnpaintedPixels()
{
    AppFixture app;
    const QImage picture = halfBlack(40, 30);
    frmImage* w = paintingWindow(app, picture);
    zoom(app, w, Qt::LeftButton);
    drag(app, w, "brush", {{50, 10}, {70, 40}});
    QCOMPARE(w->undoCount(), 2);
    QCOMPARE(w->history().current().size(), QSize(40, 30)); // the step at its true size
    command(app, "undo");
    MORVANE_COMPARE_PICTURES(shown(w), enlarged(picture, 2), Compare);
    zoom(app, w, Qt::LeftButton);
    QCOMPARE(w->magnifyFactor(), 3.0);
    const DrawingSurface& orig = w->picOrig->surface();
    QCOMPARE(orig.Point(15, 20), kBlack);
    MORVANE_COMPARE_PICTURES(orig.picture(), picture, Compare);
    MORVANE_COMPARE_PICTURES(shown(w), enlarged(picture, 3), Compare);
}

// A new user's session: New 300 x 200, a filled rectangle, zoom in, a brush stroke, zoom out,
// Undo twice and Redo twice; the picture is the one painted, and Save writes it.
void TestZoomHistory::newPictureZoomStrokeUndoRedoSave()
{
    AppFixture app;
    app.main->Picture1->mseFore->setBackColor(kFore);
    app.main->Picture1->txtDrawWidth->setText("4");
    whenShown(frmNewOptions::instance(), [] {
        frmNewOptions* dlg = frmNewOptions::instance();
        dlg->txtWidth->setText("300");
        dlg->txtHeight->setText("200");
        QTest::mouseClick(dlg->PushButton10, Qt::LeftButton);
    });
    command(app, "new");
    frmImage* w = app.main->activeImage();
    QVERIFY(w);
    QCOMPARE(shown(w).size(), QSize(300, 200));
    drag(app, w, "rect", {{20, 20}, {119, 79}});
    zoom(app, w, Qt::LeftButton);
    QCOMPARE(shown(w).size(), QSize(600, 400));
    drag(app, w, "brush", {{400, 300}, {500, 300}});
    zoom(app, w, Qt::RightButton);
    QCOMPARE(w->magnifyFactor(), 1.0);
    const QImage painted = shown(w).copy();
    QCOMPARE(painted.size(), QSize(300, 200));
    QCOMPARE(painted.pixel(20, 20), kForeRgb);
    QCOMPARE(painted.pixel(119, 79), kForeRgb);
    QCOMPARE(painted.pixel(225, 150), kForeRgb); // the stroke at half its canvas place
    QCOMPARE(painted.pixel(150, 100), qRgb(255, 255, 255));
    QCOMPARE(painted.pixel(299, 199), qRgb(255, 255, 255));

    command(app, "undo");
    command(app, "undo");
    MORVANE_COMPARE_PICTURES(shown(w), solid(300, 200, qRgb(255, 255, 255)), Compare);
    command(app, "redo");
    command(app, "redo");
    MORVANE_COMPARE_PICTURES(shown(w), painted, Compare);

    const QString path = app.home.filePath("session.bmp");
    save(app, w, path);
    QVERIFY2(app.prompts.messages.isEmpty(), qPrintable(app.prompts.texts().join('|')));
    MORVANE_COMPARE_PICTURES(QImage(path).convertToFormat(QImage::Format_RGB32), painted, Compare);
    MORVANE_COMPARE_PICTURES(shown(w), painted, Compare);
    QVERIFY(!w->isMagnified());
}

// Each word of a script is one thing the user does: "in" and "out" are magnifier presses,
// "paint" a filled block with the rectangle tool, "undo" and "redo" the toolbar buttons, "save"
// the toolbar's Save. After every word the window shows the expected picture at its factor.
void TestZoomHistory::script_data()
{
    QTest::addColumn<QString>("words");
    QTest::newRow("factor 2, undo and redo magnified")
        << "in paint paint undo redo undo undo redo redo save";
    QTest::newRow("factor 3, undo and redo magnified")
        << "in in paint undo paint redo undo undo redo save";
    QTest::newRow("painted before zooming, redone magnified")
        << "paint paint undo undo in redo in redo save";
    QTest::newRow("painted magnified, undone at factor 1")
        << "in paint in paint out out undo undo redo save";
    QTest::newRow("undone past the zoom, zoomed again") << "in paint undo in paint undo redo in";
    QTest::newRow("saved magnified, then undone") << "in paint save undo paint undo redo out save";
    QTest::newRow("zoom out and in between undo and redo")
        << "in in paint out undo in redo out undo redo";
    QTest::newRow("saved at factor 3 twice") << "in in paint save in paint undo save redo";
}

void TestZoomHistory::script()
{
    QFETCH(QString, words);
    AppFixture app;
    const QImage base = halfBlack(40, 30);
    frmImage* w = paintingWindow(app, base);
    const QString path = app.home.filePath("script.bmp");
    HistoryModel model{{base}, {}};
    int painted = 0;
    for (const QString& word : words.split(' ')) {
        const int factor = w->isMagnified() ? int(w->magnifyFactor()) : 1;
        if (word == "in" || word == "out") {
            zoom(app, w, word == "in" ? Qt::LeftButton : Qt::RightButton);
        } else if (word == "paint") {
            const QRect block = scriptBlock(painted++);
            drag(app, w, "rect",
                 {block.topLeft() * factor,
                  (block.bottomRight() + QPoint(1, 1)) * factor - QPoint(1, 1)});
            model.undo.append(withBlock(model.current(), block));
        } else if (word == "undo") {
            command(app, "undo");
            if (model.undo.size() > 1) model.redo.append(model.undo.takeLast());
        } else if (word == "redo") {
            command(app, "redo");
            if (!model.redo.isEmpty()) model.undo.append(model.redo.takeLast());
        } else if (word == "save") {
            const bool restarts = w->isMagnified() || w->caption().startsWith("Image");
            save(app, w, path);
            MORVANE_COMPARE_PICTURES(QImage(path).convertToFormat(QImage::Format_RGB32),
                                     model.current(), Compare);
            if (restarts) model = HistoryModel{{model.current()}, {}};
        }
        const QString where = word + " in \"" + words + "\"";
        const int now = w->isMagnified() ? int(w->magnifyFactor()) : 1;
        MORVANE_COMPARE_PICTURES(shown(w), enlarged(model.current(), now), Equal, where);
        MORVANE_COMPARE_PICTURES(w->history().current().toImage(), model.current(), Equal, where);
        QCOMPARE(w->undoCount(), int(model.undo.size()));
        QCOMPARE(w->redoCount(), int(model.redo.size()));
        if (w->isMagnified())
            MORVANE_COMPARE_PICTURES(w->picOrig->surface().picture(), model.current(), Equal,
                                     where);
    }
    QVERIFY2(app.prompts.messages.isEmpty(), qPrintable(app.prompts.texts().join('|')));
}

void TestZoomHistory::canvasSizeWhileMagnified_data()
{
    QTest::addColumn<int>("factor");
    QTest::addColumn<QSize>("typed"); // in the view's pixels, as the dialog shows them
    QTest::newRow("2x, larger, even") << 2 << QSize(100, 70);
    QTest::newRow("2x, larger, odd") << 2 << QSize(81, 61);
    QTest::newRow("2x, odd, halves up") << 2 << QSize(83, 63);
    QTest::newRow("2x, smaller, odd") << 2 << QSize(51, 41);
    QTest::newRow("3x, larger") << 3 << QSize(130, 100);
    QTest::newRow("3x, not a multiple") << 3 << QSize(124, 92);
    QTest::newRow("3x, smaller, not a multiple") << 3 << QSize(86, 64);
}

// The canvas button while magnified: the picture keeps every pixel the new canvas still holds;
// only what the canvas gained is new, in white. Undo and Redo then show the two steps.
void TestZoomHistory::canvasSizeWhileMagnified()
{
    QFETCH(int, factor);
    QFETCH(QSize, typed);
    AppFixture app;
    const QImage base = halfBlack(40, 30);
    frmImage* w = paintingWindow(app, base);
    for (int i = 1; i < factor; ++i)
        zoom(app, w, Qt::LeftButton);
    QCOMPARE(int(w->magnifyFactor()), factor);
    whenShown(frmNewOptions::instance(), [typed] {
        frmNewOptions* dlg = frmNewOptions::instance();
        dlg->Check1->setChecked(false);
        dlg->txtWidth->setText(QString::number(typed.width()));
        dlg->txtHeight->setText(QString::number(typed.height()));
        QTest::mouseClick(dlg->PushButton10, Qt::LeftButton);
    });
    command(app, "canvas");
    QTRY_VERIFY(vars().OptionsDone);
    const QImage after = w->history().current().toImage();
    QVERIFY(!after.isNull());
    const QSize kept = after.size().boundedTo(base.size());
    for (int y = 0; y < after.height(); ++y)
        for (int x = 0; x < after.width(); ++x) {
            const QRgb want =
                x < kept.width() && y < kept.height() ? base.pixel(x, y) : qRgb(255, 255, 255);
            QVERIFY2(after.pixel(x, y) == want, qPrintable(QString("pixel %1, %2 of %3 x %4")
                                                               .arg(x)
                                                               .arg(y)
                                                               .arg(after.width())
                                                               .arg(after.height())));
        }
    // The view shows the step as it is: no strip the picture cannot keep.
    MORVANE_COMPARE_PICTURES(shown(w), enlarged(after, factor), Compare);
    QVERIFY(windowFitsCanvas(w));
    command(app, "undo");
    MORVANE_COMPARE_PICTURES(w->history().current().toImage(), base, Compare);
    command(app, "redo");
    MORVANE_COMPARE_PICTURES(w->history().current().toImage(), after, Compare);
    MORVANE_COMPARE_PICTURES(shown(w), enlarged(after, factor), Compare);
}

void TestZoomHistory::cropAndResizeWhileMagnified_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QSize>("size"); // the frame cropped to, or the size typed, in view pixels
    QTest::newRow("crop, a multiple") << "crop" << QSize(60, 45);
    QTest::newRow("crop, not a multiple") << "crop" << QSize(61, 44);
    QTest::newRow("resize, a multiple") << "resize" << QSize(150, 120);
    QTest::newRow("resize, not a multiple") << "resize" << QSize(151, 118);
}

// Crop and Resize Image at factor 3 to a size the factor may not divide: the view takes the size
// of the recorded step and the window is fitted to the view it ends with.
void TestZoomHistory::cropAndResizeWhileMagnified()
{
    QFETCH(QString, command);
    QFETCH(QSize, size);
    AppFixture app;
    frmImage* w = paintingWindow(app, halfBlack(40, 30));
    zoom(app, w, Qt::LeftButton);
    zoom(app, w, Qt::LeftButton);
    QCOMPARE(w->magnifyFactor(), 3.0);
    const int steps = w->undoCount();
    if (command == "crop") {
        drag(app, w, "ants", {{9, 6}, {20, 20}, {9 + size.width(), 6 + size.height()}});
        QCOMPARE(w->selectionFrame().size(), size);
        ::command(app, "crop");
    } else {
        whenShown(frmNewOptions::instance(), [size] {
            frmNewOptions* dlg = frmNewOptions::instance();
            dlg->Check1->setChecked(false);
            dlg->txtWidth->setText(QString::number(size.width()));
            dlg->txtHeight->setText(QString::number(size.height()));
            QTest::mouseClick(dlg->PushButton10, Qt::LeftButton);
        });
        w->findChild<QAction*>("mnuResizeImage")->trigger();
        QTRY_VERIFY(vars().OptionsDone);
    }
    QVERIFY(w->undoCount() > steps);
    QVERIFY(w->isMagnified());
    const QImage step = w->history().current().toImage();
    QCOMPARE(step.size(), QSize(qRound(size.width() / 3.0), qRound(size.height() / 3.0)));
    QCOMPARE(shown(w).size(), step.size() * 3);
    // A crop from the block corner keeps whole blocks; a resize draws at the view's own pixels.
    if (command == "crop") MORVANE_COMPARE_PICTURES(shown(w), enlarged(step, 3), Compare);
    MORVANE_COMPARE_PICTURES(w->picOrig->surface().picture(), step, Compare);
    QVERIFY(windowFitsCanvas(w));
}

QTEST_MAIN(TestZoomHistory)
#include "test_zoomhistory.moc"
