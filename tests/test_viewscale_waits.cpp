// Zooming while Morvane waits: in the middle of every kind of drag, while the options and text
// dialogs wait for an answer, and while a GIF is written. The picture gets the pixels it would
// get at 100 %, and what shows over the canvas follows the new scale.

#include "app/ColorPanel.h"
#include "image/frmNewOptions.h"
#include "image/frmText.h"
#include "support/AppFixture.h"
#include "support/OnShow.h"
#include "support/PictureWords.h"
#include "support/ViewScaleSetup.h"
#include "support/WhileWriting.h"
#include "tools/Overlays.h"
#include "tools/ToolStateRecord.h"

#include <QCheckBox>
#include <QClipboard>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QWheelEvent>
#include <functional>

using namespace morvane;
using morvane::test::activate;
using morvane::test::AppFixture;
using morvane::test::expectedView;
using morvane::test::framedPicture;
using morvane::test::randomPicture;
using morvane::test::shown;
using morvane::test::whenShown;
using morvane::test::whenWriting;

Q_DECLARE_METATYPE(morvane::ViewScale)

namespace
{

constexpr Rgb24 kRed = rgb24(255, 0, 0);

QAction* item(QWidget* owner, const char* name)
{
    return owner->findChild<QAction*>(name);
}

void choose(AppFixture& app, const QString& key)
{
    QTest::mouseClick(app.main->tbVert->widgetForAction(app.tool(key)), Qt::LeftButton);
}

void click(AppFixture& app, const QString& key)
{
    QTest::mouseClick(app.main->tbHorz->widgetForAction(app.command(key)), Qt::LeftButton);
}

// Pointer events straight to the canvas at the picture point's place at the window's scale.
void send(frmImage* w, QEvent::Type type, QPoint picture)
{
    PictureBox* box = w->picImage;
    const QPoint at = w->viewScale().toView(picture);
    const Qt::MouseButtons held =
        type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent e(type, at, box->mapToGlobal(at), Qt::LeftButton, held, Qt::NoModifier);
    QApplication::sendEvent(box, &e);
}

// Ctrl with the wheel over the middle of the view, as a hand on the mouse would mid-drag.
void wheel(frmImage* w, int delta)
{
    const QPoint at = w->picHolder->mapTo(w, w->picHolder->rect().center());
    QWheelEvent e(at, w->mapToGlobal(at), {}, {0, delta}, Qt::LeftButton, Qt::ControlModifier,
                  Qt::NoScrollPhase, false);
    QApplication::sendEvent(w, &e);
}

void zoom(frmImage* w, const QString& how)
{
    if (how == "keys in") {
        item(w, "actZoomIn")->trigger();
        item(w, "actZoomIn")->trigger();
    } else if (how == "keys out") {
        item(w, "actZoomOut")->trigger();
        item(w, "actZoomOut")->trigger();
    } else if (how == "wheel out") {
        wheel(w, -120);
        wheel(w, -120);
    }
}

} // namespace

class TestViewScaleWaits : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        frmNewOptions::destroyInstance();
        frmText::destroyInstance();
    }
    void zoomDuringDrag_data();
    void zoomDuringDrag();
    void zoomDuringTextWait();
    void zoomDuringOptionsWait_data();
    void zoomDuringOptionsWait();
    void zoomDuringGifWrite_data();
    void zoomDuringGifWrite();
    void closedAfterZoomMidDrag_data();
    void closedAfterZoomMidDrag();
};

void TestViewScaleWaits::zoomDuringDrag_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("how");
    // Two zoom steps out from 100 % end at 50 %, where odd picture points are ones a pointer
    // reaches; two in end at 300 %.
    for (const char* kind : {"brush", "line", "rectempty", "ants", "brush in frame", "paste"})
        for (const char* how : {"keys in", "keys out", "wheel out"})
            QTest::addRow("%s, %s", kind, how) << QString(kind) << QString(how);
}

// The same drag in two windows, one of them zoomed between its second and third point: the
// pictures and frames match, and the buffer of a stroke inside a frame shows over the frame's
// place at the new scale.
void TestViewScaleWaits::zoomDuringDrag()
{
    QFETCH(QString, kind);
    QFETCH(QString, how);
    AppFixture app;
    frmImage* still = framedPicture(app, "Image 1");
    frmImage* zoomed = framedPicture(app, "Image 2");
    QList<QPoint> points = {{41, 31}, {55, 43}, {91, 51}, {75, 79}};
    const QRect frame(QPoint(43, 31), QPoint(103, 91));
    if (kind == "paste") {
        QGuiApplication::clipboard()->setImage(randomPicture(30, 20, 5));
        points = {{11, 11}, {21, 15}, {41, 31}, {61, 51}};
    }
    for (frmImage* w : {still, zoomed}) {
        activate(app, w);
        if (kind == "brush in frame") {
            choose(app, "ants");
            send(w, QEvent::MouseButtonPress, frame.topLeft());
            send(w, QEvent::MouseMove, frame.bottomRight());
            send(w, QEvent::MouseButtonRelease, frame.bottomRight());
            QVERIFY(vars().ToolState.SelectionActive);
        } else if (kind == "paste") {
            // Chosen before the paste: choosing a tool puts a floating paste away.
            choose(app, "brush");
            w->setHorzButtons();
            item(w, "mnuPasteNewSelection")->trigger();
            QVERIFY(vars().ToolState.PasteFloating);
        }
        if (kind != "paste") choose(app, kind == "brush in frame" ? "brush" : kind);
        send(w, QEvent::MouseButtonPress, points[0]);
        send(w, QEvent::MouseMove, points[1]);
        if (w == zoomed) {
            zoom(w, how);
            QCOMPARE(w->viewScale(), how == "keys in" ? ViewScale(3, 1) : ViewScale(1, 2));
            QCOMPARE(w->picImage->size(), w->viewScale().viewSize(QSize(160, 120)));
        }
        send(w, QEvent::MouseMove, points[2]);
        if (kind == "brush in frame") {
            QVERIFY(w->picTemp->isVisible());
            const ViewScale view = w->viewScale();
            QCOMPARE(w->picTemp->viewScale(), view);
            QCOMPARE(w->picTemp->pos(), w->picImage->pos() + QPoint(view.viewEdge(frame.left()),
                                                                    view.viewEdge(frame.top())));
            QCOMPARE(w->picTemp->size(), view.viewSize(w->picTemp->surface().size()));
            // The frame's outline shows all round, outside the buffer that covers the canvas.
            const QRect outline = view.edgesInView(w->shFr->rect());
            const QRect buffer(w->picTemp->pos() - w->picImage->pos(), w->picTemp->size());
            QVERIFY(outline.left() < buffer.left() && outline.top() < buffer.top());
            QVERIFY(outline.right() > buffer.right() && outline.bottom() > buffer.bottom());
        }
        send(w, QEvent::MouseMove, points[3]);
        send(w, QEvent::MouseButtonRelease, points[3]);
    }
    MORVANE_COMPARE_PICTURES(zoomed->picImage->surface().image(),
                             still->picImage->surface().image(), Words);
    QCOMPARE(zoomed->undoCount(), still->undoCount());
    QCOMPARE(zoomed->shRect->isVisible(), still->shRect->isVisible());
    if (still->shRect->isVisible()) QCOMPARE(zoomed->shRect->rect(), still->shRect->rect());
    if (kind == "paste") QVERIFY(!vars().ToolState.PasteFloating && !zoomed->shRect->isVisible());
    QVERIFY(!zoomed->picTemp->isVisible());
    // The frame's ants aside, the canvas shows the picture at its new scale.
    if (!zoomed->shRect->isVisible())
        MORVANE_COMPARE_PICTURES(shown(zoomed->picImage), expectedView(zoomed), Words);
}

// Zoomed while the Draw Text dialog waits: the text goes where the press was in the picture.
void TestViewScaleWaits::zoomDuringTextWait()
{
    AppFixture app;
    frmImage* still = framedPicture(app, "Image 1");
    frmImage* zoomed = framedPicture(app, "Image 2");
    const QImage before = zoomed->picImage->surface().image();
    zoomed->setViewScale(ViewScale(1, 4));
    choose(app, "text");
    for (frmImage* w : {still, zoomed}) {
        whenShown(frmText::instance(), [w, zoomed] {
            frmText* dlg = frmText::instance();
            if (w == zoomed) {
                item(w, "actZoomIn")->trigger();
                wheel(w, 120);
            }
            QFont f("DejaVu Sans Mono");
            f.setPixelSize(14);
            dlg->Text1->setFont(f);
            dlg->Text1->setPlainText("Zoom");
            QTest::mouseClick(dlg->PushButton10, Qt::LeftButton);
        });
        activate(app, w);
        send(w, QEvent::MouseButtonPress, QPoint(30, 26));
        send(w, QEvent::MouseButtonRelease, QPoint(30, 26));
        QTRY_VERIFY(!vars().ToolState.TextWaiting);
    }
    QCOMPARE(zoomed->viewScale(), ViewScale(1, 2));
    MORVANE_COMPARE_PICTURES(zoomed->picImage->surface().image(),
                             still->picImage->surface().image(), Words);
    MORVANE_PICTURES_DIFFER(zoomed->picImage->surface().image(), before, Equal);
    MORVANE_COMPARE_PICTURES(shown(zoomed->picImage), expectedView(zoomed), Words);
}

void TestViewScaleWaits::zoomDuringOptionsWait_data()
{
    QTest::addColumn<QString>("command");
    QTest::newRow("canvas size") << "canvas";
    QTest::newRow("resize image") << "resize";
}

// Zoomed while the options dialog waits, then Ok: the picture takes the size typed, the view
// keeps the scale chosen meanwhile, and the panel says it.
void TestViewScaleWaits::zoomDuringOptionsWait()
{
    QFETCH(QString, command);
    AppFixture app;
    frmImage* w = framedPicture(app, "Image 1");
    w->setViewScale(ViewScale(1, 3));
    activate(app, w);
    whenShown(frmNewOptions::instance(), [w] {
        item(w, "actZoomOut")->trigger();
        frmNewOptions* dlg = frmNewOptions::instance();
        dlg->Check1->setChecked(false);
        dlg->txtWidth->setText("200");
        dlg->txtHeight->setText("100");
        QTest::mouseClick(dlg->PushButton10, Qt::LeftButton);
    });
    if (command == "canvas")
        click(app, "canvas");
    else
        item(w, "mnuResizeImage")->trigger();
    QTRY_VERIFY(vars().OptionsDone);
    QCOMPARE(w->picImage->surface().size(), QSize(200, 100));
    QCOMPARE(w->viewScale(), ViewScale(1, 4));
    QCOMPARE(w->picImage->size(), QSize(50, 25));
    QCOMPARE(app.main->viewScaleText(), QString("25 %"));
    MORVANE_COMPARE_PICTURES(shown(w->picImage), expectedView(w), Words);
}

void TestViewScaleWaits::zoomDuringGifWrite_data()
{
    QTest::addColumn<bool>("magnified");
    QTest::newRow("plain") << false;
    QTest::newRow("magnified") << true;
}

// Zoom keys and the wheel while the GIF writer lets events run: the file holds the picture, and
// the canvas ends at the scale chosen, showing the picture read back.
void TestViewScaleWaits::zoomDuringGifWrite()
{
    QFETCH(bool, magnified);
    AppFixture app;
    QPointer<frmImage> w = framedPicture(app, "Image 1", 64, 400);
    const QImage picture = w->picImage->surface().picture();
    w->setViewScale(ViewScale(1, 2));
    if (magnified) {
        choose(app, "magnify");
        activate(app, w);
        send(w, QEvent::MouseButtonPress, QPoint(3, 3));
        send(w, QEvent::MouseButtonRelease, QPoint(3, 3));
        QVERIFY(w->isMagnified());
    }
    const QString path = app.home.filePath("zoomed.gif");
    QObject scope;
    bool zoomedWhileWriting = false;
    whenWriting(&scope, w, [&] {
        if (!w) return;
        zoomedWhileWriting = !w->picImage->isEnabled();
        item(w, "actZoomFit")->trigger();
        wheel(w, 120);
        item(w, "actZoomOut")->trigger();
    });
    app.prompts.fileAnswers.enqueue({true, path, 3});
    w->FileSaveAs();
    QVERIFY(zoomedWhileWriting);
    QVERIFY(w);
    MORVANE_COMPARE_PICTURES(QImage(path).convertToFormat(QImage::Format_RGB32), picture, Words);
    QVERIFY(!w->isMagnified());
    QCOMPARE(w->picImage->surface().size(), QSize(64, 400));
    QCOMPARE(w->picImage->size(), w->viewScale().viewSize(QSize(64, 400)));
    QCOMPARE(app.main->viewScaleText(), w->viewScale().percentText());
    MORVANE_COMPARE_PICTURES(shown(w->picImage), expectedView(w), Words);
}

void TestViewScaleWaits::closedAfterZoomMidDrag_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("program"); // the program closed, or only the window
    for (const char* kind : {"brush", "rectempty", "brush in frame"}) {
        QTest::addRow("%s, window closed", kind) << QString(kind) << false;
        QTest::addRow("%s, program closed", kind) << QString(kind) << true;
    }
}

// Zoomed in the middle of a drag and closed before the release, the window goes with nothing
// of it touched afterwards; the other window keeps its scale and takes a stroke.
void TestViewScaleWaits::closedAfterZoomMidDrag()
{
    QFETCH(QString, kind);
    QFETCH(bool, program);
    AppFixture app;
    frmImage* other = framedPicture(app, "Image 2");
    other->setViewScale(ViewScale(1, 2));
    QPointer<frmImage> w = framedPicture(app, "Image 1");
    activate(app, w);
    if (kind == "brush in frame") {
        choose(app, "ants");
        send(w, QEvent::MouseButtonPress, QPoint(43, 31));
        send(w, QEvent::MouseMove, QPoint(103, 91));
        send(w, QEvent::MouseButtonRelease, QPoint(103, 91));
    }
    choose(app, kind == "brush in frame" ? "brush" : kind);
    QPointer<PictureBox> canvas = w->picImage;
    send(w, QEvent::MouseButtonPress, QPoint(55, 43));
    send(w, QEvent::MouseMove, QPoint(61, 51));
    zoom(w, "wheel out");
    send(w, QEvent::MouseMove, QPoint(91, 51));
    app.prompts.answers.enqueue(MsgAnswer::No);
    if (program) {
        app.main->close();
        QCoreApplication::processEvents();
        return; // nothing of the program is left to use
    }
    w->subWindow()->close();
    QTRY_VERIFY(w.isNull());
    QVERIFY(canvas.isNull());
    QCOMPARE(other->viewScale(), ViewScale(1, 2));
    activate(app, other);
    choose(app, "brush");
    send(other, QEvent::MouseButtonPress, QPoint(41, 31));
    send(other, QEvent::MouseMove, QPoint(91, 31));
    send(other, QEvent::MouseButtonRelease, QPoint(91, 31));
    QCOMPARE(other->picImage->surface().Point(61, 31), kRed);
    MORVANE_COMPARE_PICTURES(shown(other->picImage), expectedView(other), Words);
}

QTEST_MAIN(TestViewScaleWaits)
#include "test_viewscale_waits.moc"
