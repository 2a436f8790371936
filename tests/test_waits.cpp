// Windows closed while a command waits for a dialog shown without blocking: the options dialog
// (new picture, canvas size, picture resize) and the Draw Text dialog. The command ends with
// nothing changed, and nothing that went away under the wait is touched afterwards (the
// sanitizer build reports any such use).

#include "app/ColorPanel.h"
#include "image/frmBrightContrast.h"
#include "image/frmNewOptions.h"
#include "image/frmText.h"
#include "support/AppFixture.h"
#include "support/OnShow.h"
#include "support/PictureDiff.h"
#include "support/WhileWriting.h"

#include <QCheckBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <functional>

using namespace morvane;
using morvane::test::AppFixture;
using morvane::test::whenShown;
using morvane::test::whenWriting;

namespace
{

QAction* menuItem(QWidget* owner, const char* name)
{
    return owner->findChild<QAction*>(name);
}

// An item of the main window's own "&File" menu (image windows have items of the same names).
QAction* mainMenuItem(AppFixture& app, const char* name)
{
    return app.main->findChild<QMenu*>("mnuFile", Qt::FindDirectChildrenOnly)
        ->findChild<QAction*>(name);
}

// A left click on a canvas whose window may be gone once the press returns.
void clickCanvas(frmImage* w, QPoint p)
{
    QPointer<QWidget> canvas(w->picImage);
    QTest::mousePress(canvas, Qt::LeftButton, {}, p);
    if (canvas) QTest::mouseRelease(canvas, Qt::LeftButton, {}, p);
}

int inkPixels(const frmImage* w, Rgb24 ink)
{
    const DrawingSurface& s = w->picImage->surface();
    int n = 0;
    for (int y = 0; y < s.height(); ++y)
        for (int x = 0; x < s.width(); ++x)
            n += s.Point(x, y) == ink ? 1 : 0;
    return n;
}

void click(AppFixture& app, const QString& key)
{
    QTest::mouseClick(app.main->tbHorz->widgetForAction(app.command(key)), Qt::LeftButton);
}

// Starts a command that waits for the options dialog.
void startOptionsCommand(AppFixture& app, frmImage* w, const QString& command)
{
    if (command == "resize menu")
        menuItem(w, "mnuResizeImage")->trigger();
    else if (command == "canvas button")
        click(app, "canvas");
    else if (command == "new button")
        click(app, "new");
    else if (command == "main New")
        mainMenuItem(app, "mnuNew")->trigger();
    else if (command == "image New")
        menuItem(w, "mnuNew")->trigger();
}

// Presses Ok on the options dialog a little later, as the user would after closing a window,
// if the dialog still shows then. Given a window being closed, it waits until that window is
// gone and the wait has had its turn to end, so a slow machine cannot press Ok first.
struct LateOk {
    bool ran = false;
    bool dialogShown = false;
    void schedule(QPointer<QObject> closing = {})
    {
        QTimer::singleShot(30, [this, closing] {
            if (closing) return schedule(closing);
            QTimer::singleShot(0, [this] {
                QPointer<frmNewOptions> dlg = frmNewOptions::instance();
                dialogShown = dlg->isVisible();
                if (dialogShown) QTest::mouseClick(dlg->PushButton10, Qt::LeftButton);
                ran = true;
            });
        });
    }
};

} // namespace

class TestWaits : public QObject
{
    Q_OBJECT
private slots:
    void init() { frmNewOptions::destroyInstance(); }
    void imageWindowClosedDuringOptions_data();
    void imageWindowClosedDuringOptions();
    void programClosedDuringOptions_data();
    void programClosedDuringOptions();
    void imageWindowClosedDuringText();
    void otherPressKeepsTextAfterClose();
    void programClosedDuringText();
    void windowClosedDuringGifWrite_data();
    void windowClosedDuringGifWrite();
    void commandsDuringGifWrite_data();
    void commandsDuringGifWrite();
    void resizeImageDuringOptionsWait_data();
    void resizeImageDuringOptionsWait();
    void brightnessOkDuringGifWrite();
    void resizeOkWhileWritingSaysWhy();
    void pictureChangesRefusedDuringGifWrite_data();
    void pictureChangesRefusedDuringGifWrite();
};

void TestWaits::imageWindowClosedDuringOptions_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<bool>("changed"); // the window has changes: its close asks, answered No
    QTest::newRow("Resize Image") << "resize menu" << false;
    QTest::newRow("Resize Image, changed window") << "resize menu" << true;
    QTest::newRow("canvas button") << "canvas button" << false;
    QTest::newRow("canvas button, changed window") << "canvas button" << true;
}

// The user closes the picture's window with its close box while the dialog waits, then would
// press Ok: the command ends, the dialog goes away as on Cancel, and the window is not touched.
void TestWaits::imageWindowClosedDuringOptions()
{
    QFETCH(QString, command);
    QFETCH(bool, changed);
    AppFixture app;
    frmImage* w = app.newImage(64, 48);
    w->UpdateUndo();
    if (changed) w->setDirty();
    app.prompts.answers.enqueue(MsgAnswer::No);
    QPointer<QMdiSubWindow> sw = w->subWindow();
    LateOk ok;
    whenShown(frmNewOptions::instance(), [&] {
        sw->close();
        ok.schedule(sw.data());
    });
    startOptionsCommand(app, w, command);
    QTRY_VERIFY(ok.ran);
    QVERIFY(sw.isNull());
    QVERIFY(!ok.dialogShown); // the wait ended with the window, not with Ok
    QVERIFY(app.main->imageWindows().isEmpty());
    QVERIFY(vars().OptionsDone);
    QVERIFY(vars().OptionsCancelled);
    QCOMPARE(frmNewOptions::instance()->Check1->text(), frmNewOptions::kFillCaption);
    QVERIFY(!app.command("canvas")->isChecked());
    QCOMPARE(app.prompts.messages.size(), changed ? 1 : 0);
}

void TestWaits::programClosedDuringOptions_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("closing"); // "Exit", "close box", "image Exit"
    QTest::addColumn<bool>("imageWindow");
    QTest::addColumn<MsgAnswer>("answer"); // to a changed image window's save question
    QTest::newRow("File New, Exit") << "main New"
                                    << "Exit" << false << MsgAnswer::No;
    QTest::newRow("File New, close box") << "main New"
                                         << "close box" << false << MsgAnswer::No;
    QTest::newRow("new button, Exit") << "new button"
                                      << "Exit" << false << MsgAnswer::No;
    QTest::newRow("new button, close box") << "new button"
                                           << "close box" << true << MsgAnswer::No;
    QTest::newRow("image window's New, its Exit") << "image New"
                                                  << "image Exit" << true << MsgAnswer::No;
    QTest::newRow("Resize Image, close box") << "resize menu"
                                             << "close box" << true << MsgAnswer::No;
    QTest::newRow("canvas button, close box") << "canvas button"
                                              << "close box" << true << MsgAnswer::No;
    // The program stays, but the dialog has gone: the wait still ends as a Cancel.
    QTest::newRow("new button, close box, Cancel") << "new button"
                                                   << "close box" << true << MsgAnswer::Cancel;
    QTest::newRow("Resize Image, close box, Cancel") << "resize menu"
                                                     << "close box" << true << MsgAnswer::Cancel;
}

// The user quits while the dialog waits: closing the program destroys the dialog, and a dialog
// destroyed under the wait counts as Cancel; no window is made or changed.
void TestWaits::programClosedDuringOptions()
{
    QFETCH(QString, command);
    QFETCH(QString, closing);
    QFETCH(bool, imageWindow);
    QFETCH(MsgAnswer, answer);
    AppFixture app;
    QPointer<frmImage> w = imageWindow ? app.newImage(64, 48) : nullptr;
    if (w) {
        w->UpdateUndo();
        w->setDirty();
        app.prompts.answers.enqueue(answer);
    }
    const int windowsBefore = int(app.main->imageWindows().size());
    QPointer<frmNewOptions> dlg = frmNewOptions::instance();
    LateOk ok;
    QObject scope;
    // Closing destroys the dialog, and the script's holder with it: the script only sets the
    // quitting off.
    whenShown(dlg, [&] {
        QTimer::singleShot(0, &scope, [&] {
            if (closing == "Exit")
                mainMenuItem(app, "mnuExit")->trigger();
            else if (closing == "image Exit")
                menuItem(w, "mnuExit")->trigger();
            else
                app.main->close();
            ok.schedule();
        });
    });
    startOptionsCommand(app, w, command);
    QTRY_VERIFY(ok.ran);
    QVERIFY(dlg.isNull());
    QVERIFY(vars().OptionsDone);
    QVERIFY(vars().OptionsCancelled);
    const bool stays = answer == MsgAnswer::Cancel;
    QCOMPARE(app.main->isVisible(), stays);
    QTRY_COMPARE(int(app.main->imageWindows().size()), stays ? windowsBefore : 0);
    if (stays) {
        QVERIFY(w);
        QCOMPARE(w->picImage->size(), QSize(64, 48));
        QVERIFY(!w->isMagnified());
    }
}

// The text tool's press waits for the Draw Text dialog; closing the window it was pressed on
// ends the press at once, with the dialog put away as on Cancel.
void TestWaits::imageWindowClosedDuringText()
{
    AppFixture app;
    frmImage* w = app.newImage(80, 40);
    w->UpdateUndo();
    QPointer<QMdiSubWindow> sw = w->subWindow();
    QTest::mouseClick(app.main->tbVert->widgetForAction(app.tool("text")), Qt::LeftButton);
    bool fallback = false;
    QObject scope;
    whenShown(frmText::instance(), [&] {
        sw->close();
        // Never hang: a wait that outlives its window is ended here, and the test fails.
        QTimer::singleShot(3000, &scope, [&] {
            if (!frmText::instance()->isVisible()) return;
            fallback = true;
            QTest::mouseClick(frmText::instance()->PushButton10, Qt::LeftButton);
        });
    });
    QElapsedTimer clock;
    clock.start();
    clickCanvas(w, QPoint(5, 5));
    QVERIFY(clock.elapsed() < 2500);
    QVERIFY(!fallback);
    QVERIFY(sw.isNull());
    QVERIFY(!frmText::instance()->isVisible());
    QVERIFY(!vars().ToolState.TextWaiting);
    QVERIFY(vars().ToolState.TextCancelled);
}

// Two presses wait for one dialog; the first press's window closes. The dialog stays for the
// second press, whose Ok still prints its text.
void TestWaits::otherPressKeepsTextAfterClose()
{
    AppFixture app;
    frmImage* a = app.newImage(80, 40, "Image 1");
    a->UpdateUndo();
    frmImage* b = app.newImage(80, 40, "Image 2");
    b->UpdateUndo();
    app.main->Picture1->mseFore->setBackColor(0);
    QPointer<QMdiSubWindow> swA = a->subWindow();
    QTest::mouseClick(app.main->tbVert->widgetForAction(app.tool("text")), Qt::LeftButton);
    bool shownAfterClose = false;
    whenShown(frmText::instance(), [&] {
        frmText* dlg = frmText::instance();
        dlg->Text1->setPlainText("HH");
        QTimer::singleShot(0, [&] { swA->close(); });
        QTimer::singleShot(50, [&, dlg] {
            shownAfterClose = dlg->isVisible();
            QTest::mouseClick(dlg->PushButton10, Qt::LeftButton);
        });
        clickCanvas(b, QPoint(5, 5)); // waits too
    });
    clickCanvas(a, QPoint(5, 5));
    QTRY_VERIFY(swA.isNull());
    QVERIFY(shownAfterClose);
    QVERIFY(!vars().ToolState.TextWaiting);
    QVERIFY(!vars().ToolState.TextCancelled);
    QCOMPARE(b->undoCount(), 2);
    QVERIFY(b->isDirty());
    QVERIFY(inkPixels(b, 0) > 0);
}

// Quitting while the text press waits: the dialog's Cancel ends the press, nothing is drawn.
void TestWaits::programClosedDuringText()
{
    AppFixture app;
    QPointer<frmImage> w = app.newImage(80, 40);
    w->UpdateUndo();
    QTest::mouseClick(app.main->tbVert->widgetForAction(app.tool("text")), Qt::LeftButton);
    whenShown(frmText::instance(), [&] { app.main->close(); });
    clickCanvas(w, QPoint(5, 5));
    QVERIFY(!app.main->isVisible());
    QVERIFY(!frmText::instance()->isVisible());
    QVERIFY(vars().ToolState.TextCancelled);
    if (w) QCOMPARE(inkPixels(w, 0), 0);
    QTRY_VERIFY(w.isNull());
}

void TestWaits::windowClosedDuringGifWrite_data()
{
    QTest::addColumn<bool>("program"); // the program closed, or only the window
    QTest::newRow("close box") << false;
    QTest::newRow("program closed") << true;
}

// The GIF writer lets events run while it works: a window closed then is gone when the writer
// returns, and nothing of it is touched; the file is still written whole.
void TestWaits::windowClosedDuringGifWrite()
{
    QFETCH(bool, program);
    AppFixture app;
    QPointer<frmImage> w = app.newImage(64, 400);
    w->UpdateUndo();
    const QString path = app.home.filePath("closing.gif");
    QObject scope;
    bool closedWhileWriting = false;
    whenWriting(&scope, w, [&] {
        closedWhileWriting = w && !w->picImage->isEnabled();
        if (program)
            app.main->close();
        else if (w)
            w->subWindow()->close();
    });
    app.prompts.fileAnswers.enqueue({true, path, 3});
    w->FileSaveAs();
    QVERIFY(closedWhileWriting);
    QVERIFY(w.isNull()); // gone before the save returned
    QVERIFY(app.prompts.messages.isEmpty());
    const QImage written(path);
    QCOMPARE(written.size(), QSize(64, 400));
}

void TestWaits::resizeImageDuringOptionsWait_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<bool>("sameWindow"); // Resize Image chosen on the waiting window itself
    QTest::newRow("Resize Image, another window's") << "resize menu" << false;
    QTest::newRow("Resize Image, its own again") << "resize menu" << true;
    QTest::newRow("canvas button, another window's") << "canvas button" << false;
    QTest::newRow("canvas button, its own") << "canvas button" << true;
    QTest::newRow("New, a window's") << "main New" << false;
}

// Edit > Resize Image while the options dialog already waits starts no second wait on the same
// dialog: one Ok would otherwise resize a picture the user never answered for.
void TestWaits::resizeImageDuringOptionsWait()
{
    QFETCH(QString, command);
    QFETCH(bool, sameWindow);
    AppFixture app;
    frmImage* other = app.newImage(30, 20, "Image 2");
    other->UpdateUndo();
    frmImage* w = app.newImage(64, 48, "Image 1");
    w->UpdateUndo();
    frmImage* chosen = sameWindow ? w : other;
    const int windowsBefore = int(app.main->imageWindows().size());
    QObject scope;
    whenShown(frmNewOptions::instance(), [&] {
        // A second wait, if one starts, runs inside the first timer; the answer comes later.
        QTimer::singleShot(0, &scope, [&] { menuItem(chosen, "mnuResizeImage")->trigger(); });
        QTimer::singleShot(30, &scope, [&] {
            frmNewOptions* dlg = frmNewOptions::instance();
            dlg->Check1->setChecked(false);
            dlg->txtWidth->setText("100");
            dlg->txtHeight->setText("80");
            QTest::mouseClick(dlg->PushButton10, Qt::LeftButton);
        });
    });
    startOptionsCommand(app, w, command);
    QTRY_VERIFY(vars().OptionsDone);
    if (!sameWindow) {
        QCOMPARE(other->picImage->surface().size(), QSize(30, 20));
        QCOMPARE(other->undoCount(), 1);
    }
    if (command == "main New") {
        QCOMPARE(int(app.main->imageWindows().size()), windowsBefore + 1);
        QCOMPARE(app.main->activeImage()->picImage->surface().size(), QSize(100, 80));
    } else {
        QCOMPARE(w->picImage->surface().size(), QSize(100, 80));
        // One command, one step: the canvas button records even a step that changed nothing.
        QCOMPARE(w->undoCount(), 2);
    }
}

void TestWaits::commandsDuringGifWrite_data()
{
    QTest::addColumn<QString>("action");
    QTest::newRow("undo") << "undo";
    QTest::newRow("Save As again") << "saveas";
    QTest::newRow("canvas button, Ok") << "canvas";
    QTest::newRow("Resize Image, Ok") << "resize";
    QTest::newRow("Close All, answered Yes") << "close all";
    QTest::newRow("text press on the canvas") << "text";
}

// What the user can reach while the GIF writer lets events run: nothing touches what has gone,
// the file is written whole, and the window ends showing a picture of the file.
void TestWaits::commandsDuringGifWrite()
{
    QFETCH(QString, action);
    AppFixture app;
    QPointer<frmImage> w = app.newImage(64, 400);
    w->UpdateUndo();
    clickCanvas(w, QPoint(1, 1)); // nothing chosen: no change
    w->setDirty();
    const QString path = app.home.filePath("busy.gif");
    QObject scope;
    bool done = false;
    whenWriting(&scope, w, [&] {
        if (!w) return;
        done = true;
        if (action == "undo" || action == "saveas" || action == "canvas") {
            if (action == "canvas")
                whenShown(frmNewOptions::instance(), [] {
                    QTest::mouseClick(frmNewOptions::instance()->PushButton10, Qt::LeftButton);
                });
            click(app, action);
        } else if (action == "resize") {
            whenShown(frmNewOptions::instance(), [] {
                QTest::mouseClick(frmNewOptions::instance()->PushButton10, Qt::LeftButton);
            });
            menuItem(w, "mnuResizeImage")->trigger();
        } else if (action == "close all") {
            app.prompts.answers.enqueue(MsgAnswer::Yes);
            menuItem(w, "mnuCloseAllOpenWindows")->trigger();
        } else if (action == "text") {
            QTest::mouseClick(app.main->tbVert->widgetForAction(app.tool("text")), Qt::LeftButton);
            whenShown(frmText::instance(),
                      [] { QTest::mouseClick(frmText::instance()->PushButton10, Qt::LeftButton); });
            clickCanvas(w, QPoint(5, 5));
        }
    });
    app.prompts.fileAnswers.enqueue({true, path, 3});
    w->FileSaveAs();
    QVERIFY(done);
    const QImage written(path);
    QCOMPARE(written.size(), QSize(64, 400));
    if (w) {
        QVERIFY(w->picImage->isEnabled());
        QVERIFY(w->undoCount() >= 1);
    }
}

// Ok of the brightness dialog while the picture is written as GIF: the file read back after the
// writing would throw the result away, so Ok does nothing then and the dialog keeps its preview;
// pressed once the writing is done, it applies.
void TestWaits::brightnessOkDuringGifWrite()
{
    AppFixture app;
    QPointer<frmImage> w = app.newImage(64, 400);
    w->UpdateUndo();
    menuItem(w, "mnuBright")->trigger();
    QPointer<frmBrightContrast> dlg = frmBrightContrast::instance();
    QVERIFY(dlg->isVisible());
    dlg->HScroll1->setValue(-50);
    QTest::mouseClick(dlg->PushButton1, Qt::LeftButton);
    const QString path = app.home.filePath("bright.gif");
    QObject scope;
    bool pressed = false;
    whenWriting(&scope, w, [&] {
        if (!w || !dlg) return;
        pressed = !w->picImage->isEnabled();
        QTest::mouseClick(dlg->PushButton2, Qt::LeftButton);
    });
    app.prompts.fileAnswers.enqueue({true, path, 3});
    w->FileSaveAs();
    QVERIFY(pressed);
    QTest::qWait(20);
    QVERIFY(dlg && dlg->isVisible());
    QCOMPARE(w->undoCount(), 1);
    QVERIFY(!w->isDirty());
    QCOMPARE(QColor(w->picImage->surface().picture().pixel(10, 10)), QColor(Qt::white));

    QTest::mouseClick(dlg->PushButton2, Qt::LeftButton);
    QTRY_VERIFY(dlg.isNull());
    QCOMPARE(w->undoCount(), 2);
    QVERIFY(w->isDirty());
    QCOMPARE(QColor(w->picImage->surface().picture().pixel(10, 10)), QColor(205, 205, 205));
}

// Ok of Resize Image while the picture is being written cannot resize it (the file read back
// would replace the result): the user hears why, as from the brightness dialog, and the dialog
// comes back with the numbers as typed; Ok once the picture is saved resizes it. A save started
// from the waiting dialog ends before the wait does, so the test marks the picture as a save
// would.
void TestWaits::resizeOkWhileWritingSaysWhy()
{
    AppFixture app;
    QPointer<frmImage> w = app.newImage(40, 30);
    w->UpdateUndo();
    bool shownAgain = false;
    QSize sizeMeanwhile;
    int stepsMeanwhile = 0;
    QStringList dialogMeanwhile;
    whenShown(frmNewOptions::instance(), [&] {
        frmNewOptions* dlg = frmNewOptions::instance();
        dlg->Check1->setChecked(false);
        dlg->txtWidth->setText("80");
        dlg->txtHeight->setText("50");
        w->document().setWriting(true);
        QTest::mouseClick(dlg->PushButton10, Qt::LeftButton);
        whenShown(dlg, [&, dlg] {
            shownAgain = true;
            sizeMeanwhile = w->picImage->surface().size();
            stepsMeanwhile = w->undoCount();
            dialogMeanwhile = {dlg->txtWidth->text(), dlg->txtHeight->text(), dlg->Check1->text()};
            w->document().setWriting(false);
            QTest::mouseClick(dlg->PushButton10, Qt::LeftButton);
        });
    });
    menuItem(w, "mnuResizeImage")->trigger();
    QTRY_VERIFY(vars().OptionsDone);
    QCOMPARE(app.prompts.texts(),
             QStringList{"Image 1 is being saved. Press Ok again when it has been saved."});
    QVERIFY(shownAgain);
    QCOMPARE(sizeMeanwhile, QSize(40, 30));
    QCOMPARE(stepsMeanwhile, 1);
    QCOMPARE(dialogMeanwhile, (QStringList{"80", "50", frmNewOptions::kAspectCaption}));
    QCOMPARE(w->picImage->surface().size(), QSize(80, 50));
    QCOMPARE(w->undoCount(), 2);
    QVERIFY(w->isDirty());
    QVERIFY(!frmNewOptions::instance()->isVisible());
}

void TestWaits::pictureChangesRefusedDuringGifWrite_data()
{
    QTest::addColumn<QString>("action");
    for (const char* action :
         {"undo button", "redo button", "canvas button", "Resize Image", "Flip Horizonally",
          "Rotate Right 90", "Grayscale", "cut button", "Delete", "crop button"})
        QTest::newRow(action) << QString(action);
}

// The picture is read back from the file once the GIF writer is done, so a change made while it
// lets events run would be shown and then silently thrown away: such commands do nothing then,
// as strokes do, and work again once the file is written.
void TestWaits::pictureChangesRefusedDuringGifWrite()
{
    QFETCH(QString, action);
    AppFixture app;
    QPointer<frmImage> w = app.newImage(64, 400);
    w->UpdateUndo();
    w->mnuHorz(); // steps for undo and redo to work on
    w->mnuHorz();
    w->DoUnDo();
    const QString path = app.home.filePath("refused.gif");
    QObject scope;
    bool acted = false;
    whenWriting(&scope, w, [&] {
        if (!w) return;
        w->FileSelectAll(); // selecting changes no pixel and stays allowed
        const int steps = w->undoCount();
        const QImage shown = w->picImage->surface().picture();
        if (action == "canvas button" || action == "Resize Image")
            whenShown(frmNewOptions::instance(), [] {
                frmNewOptions* dlg = frmNewOptions::instance();
                dlg->Check1->setChecked(false);
                dlg->txtWidth->setText("30");
                dlg->txtHeight->setText("20");
                QTest::mouseClick(dlg->PushButton10, Qt::LeftButton);
            });
        if (action.endsWith(" button"))
            click(app, action.section(' ', 0, 0));
        else if (action == "Resize Image")
            menuItem(w, "mnuResizeImage")->trigger();
        else if (action == "Flip Horizonally")
            menuItem(w, "mnuHorz")->trigger();
        else if (action == "Rotate Right 90")
            menuItem(w, "mnu90")->trigger();
        else if (action == "Grayscale")
            menuItem(w, "mnuGray")->trigger();
        else if (action == "Delete")
            menuItem(w, "mnuDelete")->trigger();
        acted = w && !w->picImage->isEnabled();
        QVERIFY(w);
        QCOMPARE(w->undoCount(), steps);
        QVERIFY(!frmNewOptions::instance()->isVisible());
        MORVANE_COMPARE_PICTURES(w->picImage->surface().picture(), shown, Compare);
    });
    app.prompts.fileAnswers.enqueue({true, path, 3});
    w->FileSaveAs();
    QVERIFY(acted);
    QVERIFY(!w->isDirty());
    QCOMPARE(w->picImage->surface().size(), QSize(64, 400));
    // Written and read back, the window takes the command again.
    QVERIFY(w->picImage->isEnabled());
    w->mnuGray();
    QCOMPARE(w->undoCount(), 2);
}

QTEST_MAIN(TestWaits)
#include "test_waits.moc"
