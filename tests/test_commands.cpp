// The command toolbar: which buttons show for the active window, selection and clipboard, and
// the commands that exist so far ("new", "pastenew", "canvas", "undo", "redo").

#include "image/frmNewOptions.h"
#include "support/AppFixture.h"
#include "support/OnShow.h"

#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QScrollBar>

using namespace morvane;
using morvane::test::AppFixture;
using morvane::test::whenShown;

namespace
{

// Presses buttons of the command toolbar and checks which ones show, what the commands do to the
// windows and undo steps, and how the buttons look while a dialog waits. visibleKeys lists the
// shown buttons in toolbar order, putPicture fills the clipboard and click presses a button by its
// key. A command that opens frmNewOptions doesn't return until the dialog closes. Tests of such
// commands therefore hand their dialog steps to whenShown first and start the command afterwards.
QStringList visibleKeys(QToolBar* tb)
{
    QStringList keys;
    for (QAction* a : tb->actions())
        if (a->isVisible() && !a->isSeparator()) keys << buttonKey(a);
    return keys;
}

// The corner pixel differs from the rest, so a paste can be checked for position as well as
// colour.
void putPicture(const QSize& size)
{
    QImage img(size, QImage::Format_RGB32);
    img.fill(qRgb(10, 20, 30));
    img.setPixel(0, 0, qRgb(200, 100, 50));
    QGuiApplication::clipboard()->setImage(img);
}

void click(AppFixture& app, const QString& key)
{
    QTest::mouseClick(app.main->tbHorz->widgetForAction(app.command(key)), Qt::LeftButton);
}

} // namespace

class TestCommands : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test calls init before each test function and each data row. Dropping the dialog there
    // keeps sizes typed in one run out of the next.
    void init() { frmNewOptions::destroyInstance(); }
    void visibilityWithImage_data();
    void visibilityWithImage();
    void pasteNewWithoutPicture();
    void pasteNewWithPicture();
    void newButtonOpensWindow();
    void waitingDialogBlocksCommands();
    void startingButtonStaysPressed_data();
    void startingButtonStaysPressed();
    void canvasCancelStillRecords();
};

void TestCommands::visibilityWithImage_data()
{
    QTest::addColumn<bool>("selection");
    QTest::addColumn<bool>("clipboardPicture");
    QTest::addColumn<QStringList>("visible");
    const QStringList base = {"new", "open", "save", "saveas", "browse", "print", "undo", "redo"};
    const QStringList tail = {"canvas", "selectall", "selectnone"};
    QTest::newRow("plain") << false << false << base + tail;
    QTest::newRow("clipboard") << false << true << base + QStringList{"paste", "pastenew"} + tail;
    // The cut, copy and crop buttons appear with a selection. Crop stands between canvas and
    // selectall, so tail can't be reused here.
    QTest::newRow("selection") << true << false
                               << base + QStringList{"cut",  "copy",      "canvas",
                                                     "crop", "selectall", "selectnone"};
}

void TestCommands::visibilityWithImage()
{
    QFETCH(bool, selection);
    QFETCH(bool, clipboardPicture);
    QFETCH(QStringList, visible);
    AppFixture app;
    // The clipboard is filled before the window opens, so the picture is already there when the
    // buttons are worked out.
    if (clipboardPicture) putPicture(QSize(4, 4));
    frmImage* w = app.newImage(40, 30);
    if (selection) {
        // The selection is the visible shRect. It is set directly here, so setHorzButtons has to
        // be called to bring the toolbar up to date.
        w->shRect->setRect(QRect(2, 2, 10, 10));
        w->shRect->setVisible(true);
    }
    w->setHorzButtons();
    QCOMPARE(visibleKeys(app.main->tbHorz), visible);
}

void TestCommands::pasteNewWithoutPicture()
{
    AppFixture app;
    app.newImage(40, 30);
    // The button shows from an earlier clipboard state; the picture has gone since.
    app.command("pastenew")->setVisible(true);
    click(app, "pastenew");
    QCOMPARE(app.prompts.texts(), QStringList{"No Image on Clipboard."});
    // The failed paste also corrects the toolbar: the stale button disappears and isn't left
    // pressed.
    QVERIFY(!app.command("pastenew")->isVisible());
    QVERIFY(!app.command("pastenew")->isChecked());
    QCOMPARE(app.main->imageWindows().size(), 1);
}

void TestCommands::pasteNewWithPicture()
{
    AppFixture app;
    putPicture(QSize(640, 480));
    // The picture arrived after the window had started, so the buttons are refreshed to make
    // pastenew available for the click.
    app.main->updateCommandButtons();
    // The new caption continues this count: if it was 2, the pasted window is "Image 3".
    const int before = vars().ImageCount;
    click(app, "pastenew");
    frmImage* w = app.main->activeImage();
    QVERIFY(w);
    QCOMPARE(w->caption(), QString("Image %1").arg(before + 1));
    // A pasted picture exists in no file yet, so it counts as changed from the start, with its
    // first undo step already recorded.
    QVERIFY(w->isDirty());
    QCOMPARE(w->undoCount(), 1);
    QCOMPARE(w->picImage->size(), QSize(640, 480));
    QCOMPARE(w->picImage->surface().Point(0, 0), rgb24(200, 100, 50));
    QCOMPARE(w->picImage->surface().Point(1, 0), rgb24(10, 20, 30));
    QVERIFY(app.prompts.messages.isEmpty());
}

void TestCommands::newButtonOpensWindow()
{
    AppFixture app;
    // Registered before the click, because click won't return until these steps have closed the
    // dialog.
    whenShown(frmNewOptions::instance(), [] {
        frmNewOptions* dlg = frmNewOptions::instance();
        dlg->txtWidth->setText("120");
        dlg->txtHeight->setText("90");
        QTest::mouseClick(dlg->PushButton10, Qt::LeftButton);
    });
    click(app, "new");
    frmImage* w = app.main->activeImage();
    QVERIFY(w);
    QCOMPARE(w->picImage->size(), QSize(120, 90));
    // Fitted: the client area is the canvas plus the scroll bars.
    QCOMPARE(w->size(), QSize(120 + w->vbarScroller->width(), 90 + w->hbarScroller->height()));
    QVERIFY(app.command("save")->isVisible());
    QVERIFY(!app.command("new")->isChecked());
}

void TestCommands::waitingDialogBlocksCommands()
{
    AppFixture app;
    frmImage* w = app.newImage(40, 30);
    w->UpdateUndo();
    bool checked = false;
    // Runs while changeImageSize is still waiting below it on the stack. Captured locals are
    // therefore still alive and can carry results out.
    whenShown(frmNewOptions::instance(), [&] {
        // A second "canvas" and an "undo" while the dialog waits do nothing.
        click(app, "canvas");
        click(app, "new");
        // The click is ignored as a command, yet it still toggles the button, and that look is
        // recorded here.
        checked = app.command("new")->isChecked();
        QCOMPARE(app.main->imageWindows().size(), 1);
        QTest::mouseClick(frmNewOptions::instance()->PushButton2, Qt::LeftButton);
    });
    // Called directly and not through its button, so no toolbar button was pressed before the
    // dialog opened.
    w->changeImageSize();
    QVERIFY(checked); // left looking pressed
    QVERIFY(vars().OptionsDone);
    QCOMPARE(app.main->imageWindows().size(), 1);
}

void TestCommands::startingButtonStaysPressed_data()
{
    QTest::addColumn<QString>("key");
    QTest::newRow("canvas") << "canvas";
    QTest::newRow("new") << "new";
}

// Pressing the button that started the wait again does nothing and leaves it looking pressed;
// the command releases it when it ends.
void TestCommands::startingButtonStaysPressed()
{
    QFETCH(QString, key);
    AppFixture app;
    frmImage* w = app.newImage(40, 30);
    w->UpdateUndo();
    bool pressedBefore = false;
    bool pressedAfter = false;
    // The state is read before and after the second press, then checked once the command has ended
    // and the dialog is gone.
    whenShown(frmNewOptions::instance(), [&] {
        pressedBefore = app.command(key)->isChecked();
        click(app, key);
        pressedAfter = app.command(key)->isChecked();
        QTest::mouseClick(frmNewOptions::instance()->PushButton2, Qt::LeftButton);
    });
    click(app, key);
    QVERIFY(pressedBefore);
    QVERIFY(pressedAfter);
    // The release belongs to the command's end, so it must hold after a cancel too.
    QVERIFY(!app.command(key)->isChecked());
    QVERIFY(vars().OptionsDone);
    QCOMPARE(app.main->imageWindows().size(), 1);
    // One command ran: a cancelled "canvas" records one step, a cancelled "new" none.
    QCOMPARE(w->undoCount(), key == "canvas" ? 2 : 1);
}

void TestCommands::canvasCancelStillRecords()
{
    AppFixture app;
    frmImage* w = app.newImage(40, 30);
    w->UpdateUndo();
    whenShown(frmNewOptions::instance(),
              [] { QTest::mouseClick(frmNewOptions::instance()->PushButton2, Qt::LeftButton); });
    click(app, "canvas");
    // UpdateUndo made the first step, and canvas records its own before the answer is known.
    // Cancelling leaves that step but neither marks the picture changed nor resizes it.
    QCOMPARE(w->undoCount(), 2);
    QVERIFY(!w->isDirty());
    QCOMPARE(w->picImage->size(), QSize(40, 30));
    QVERIFY(app.command("undo")->isEnabled());
}

QTEST_MAIN(TestCommands)
#include "test_commands.moc"
