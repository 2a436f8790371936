// Morvane on the desktop: files dropped from the file manager, PNG pictures, the standard
// shortcuts and the recent files, all through the real main window, toolbar and menus.

#include "app/Identity.h"
#include "app/RecentFiles.h"
#include "app/Shortcuts.h"
#include "formats/ImageReading.h"
#include "image/frmNewOptions.h"
#include "image/frmText.h"
#include "support/FilesHelpers.h"
#include "support/HookedPrompts.h"
#include "support/OnShow.h"
#include "support/PictureDiff.h"
#include "support/WhileWriting.h"

#include <QDropEvent>
#include <QFileDialog>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>
#include <QWindow>
#include <functional>

using namespace morvane;
using namespace morvane::test;

namespace
{

// Drags the URLs over target and drops them, as Qt delivers a drag from another program: the
// enter goes to the widget under the pointer and on to the first parent that takes drops.
bool dropUrls(QWidget* target, const QList<QUrl>& urls)
{
    // The events keep a pointer to this object and don't own it, so it has to outlive both of
    // them.
    QMimeData data;
    data.setUrls(urls);
    const QPoint at(target->width() / 2, target->height() / 2);
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    // A target that refuses the enter event gets no drop from Qt, so none is sent here either.
    if (!enter.isAccepted()) return false;
    QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    QCoreApplication::processEvents(); // the files open once the drop has ended
    // The event is still alive after the queue has run, so this reports how the target answered
    // the drop and not whether the files opened.
    return drop.isAccepted();
}

// Sorted so that the order of the windows doesn't matter. The expected list has to be sorted as
// well before it is compared.
QStringList captions(AppFixture& app)
{
    QStringList out;
    for (frmImage* w : app.main->imageWindows())
        out << w->caption();
    out.sort();
    return out;
}

QMenu* fileMenuOf(const QList<QAction*>& menuBarActions)
{
    // Entries without a submenu return null from menu(), hence the test before the name is read.
    for (QAction* a : menuBarActions)
        if (a->menu() && a->menu()->objectName() == "mnuFile") return a->menu();
    return nullptr;
}

// The paths the "Recent &Files" submenu of a File menu offers, in order.
QStringList recentEntries(QMenu* fileMenu)
{
    QStringList out;
    auto* recent = fileMenu ? fileMenu->findChild<QMenu*>("mnuRecentFiles") : nullptr;
    // The marker keeps a missing submenu apart from an empty one. With an empty list, a test
    // expecting no entries would pass by mistake.
    if (!recent) return {"<no submenu>"};
    // The path comes from the item's data because its visible text adds a number and doubles
    // ampersands.
    for (QAction* item : recent->actions())
        out << item->data().toString();
    return out;
}

void activate(AppFixture& app)
{
    // Qt matches window shortcuts against the active window, so tests that send keys have to wait
    // until this one is active.
    QApplication::setActiveWindow(app.main.get());
    QVERIFY(QTest::qWaitForWindowActive(app.main.get()));
}

} // namespace

class TestDesktop : public QObject
{
    Q_OBJECT
private slots:
    void drop_data();
    void drop();
    void dropWhileQuestionWaits();
    void dropOfTextIsRefused();
    void dropIsTakenAsCopy();
    void dropWhileOptionsWait();
    void dropWhileTextWaits();
    void dropDuringGifWrite_data();
    void dropDuringGifWrite();
    void pngWithAlpha();
    void shortcuts_data();
    void shortcuts();
    void shortcutsShown();
    void keysWorkAfterMenuUse();
    void hiddenCommandTakesNoKey();
    void keysDuringStroke_data();
    void keysDuringStroke();
    void recentKeepsOrderAndDropsDuplicates();
    void recentSurvivesRestart();
    void recentOpensAndDropsMissing();
    void recentFilesKeepToTheirHome();
    void dialogSettingsKeepToTheirHome();
    void waitingDialogsBelongToMainWindow_data();
    void waitingDialogsBelongToMainWindow();
    void captionNamesProgramOnce();
};

void TestDesktop::drop_data()
{
    QTest::addColumn<QString>("target"); // "area": the empty document area; "canvas": picImage
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QStringList>("opened");
    QTest::addColumn<QStringList>("messages");
    QTest::newRow("two pictures on the document area")
        << "area" << QStringList{"a.bmp", "b.png"} << QStringList{"a.bmp", "b.png"}
        << QStringList{};
    QTest::newRow("two pictures on an image window's canvas")
        << "canvas" << QStringList{"a.bmp", "b.png"} << QStringList{"a.bmp", "b.png"}
        << QStringList{};
    QTest::newRow("a text file") << "area" << QStringList{"notes.txt"} << QStringList{}
                                 << QStringList{"481 - Invalid picture"};
    // The address is refused with its own message, and the picture after it must still open: one
    // bad entry doesn't end the drop.
    QTest::newRow("a web address, then a picture")
        << "canvas" << QStringList{"http://example.org/x.png", "b.png"} << QStringList{"b.png"}
        << QStringList{"75 - Path/File access error"};
    QTest::newRow("a file gone before the drop")
        << "area" << QStringList{"gone.jpg"} << QStringList{} << QStringList{"53 - File not found"};
    // The question is recorded like any other message, so it stands in the list of expected
    // messages.
    QTest::newRow("an animated gif asks about its frames")
        << "area" << QStringList{"anim.gif"} << QStringList{"anim.gif"}
        << QStringList{"This is an anmimated gif file. Do you wish to open all frames?"};
}

void TestDesktop::drop()
{
    QFETCH(QString, target);
    QFETCH(QStringList, files);
    QFETCH(QStringList, opened);
    QFETCH(QStringList, messages);
    AppFixture app;
    QVERIFY(cubePicture(32, 16).save(app.home.filePath("a.bmp"), "BMP"));
    QVERIFY(cubePicture(16, 32).save(app.home.filePath("b.png"), "PNG"));
    writeFile(app.home.filePath("notes.txt"), "shopping list\n");
    writeFile(app.home.filePath("anim.gif"),
              animation({solid(8, 8, qRgb(255, 0, 0)), solid(8, 8, qRgb(0, 0, 255))}, true));
    app.prompts.answers.enqueue(MsgAnswer::No); // the frames question

    QStringList expected;
    QWidget* onto = app.main->mdiArea()->viewport();
    if (target == "canvas") {
        onto = app.newImage(40, 30, "Image 1")->picImage;
        expected << "Image 1";
    }
    QList<QUrl> urls;
    for (const QString& f : files)
        urls << (f.contains(':') ? QUrl(f) : QUrl::fromLocalFile(app.home.filePath(f)));
    QVERIFY(dropUrls(onto, urls));

    QCOMPARE(app.prompts.texts(), messages);
    QVERIFY(app.prompts.fileRequests.isEmpty()); // no dialog: the drop chose the files
    for (const QString& f : opened)
        expected << app.home.filePath(f);
    expected.sort();
    QCOMPARE(captions(app), expected);
    if (!opened.isEmpty()) {
        // Opened as Open opens: the last file's window is active and fitted, its folder is
        // where the next Open starts.
        frmImage* last = app.main->activeImage();
        QCOMPARE(last->caption(), app.home.filePath(opened.last()));
        MORVANE_COMPARE_PICTURES(canvas(last), ReadPicture(last->caption()).image, Compare);
        QCOMPARE(vars().LastOpenFolder, app.home.path() + "/");
        QVERIFY(app.command("save")->isVisible());
    }
}

// A second drop lands while the first one's animated GIF still asks about its frames: both
// pictures open, and the question is asked once.
void TestDesktop::dropWhileQuestionWaits()
{
    AppFixture app;
    QVERIFY(cubePicture(16, 32).save(app.home.filePath("b.png"), "PNG"));
    writeFile(app.home.filePath("anim.gif"),
              animation({solid(8, 8, qRgb(255, 0, 0)), solid(8, 8, qRgb(0, 0, 255))}, true));
    HookedPrompts hooked(app.prompts);
    bool dropped = false;
    hooked.beforeMessage = [&] {
        if (dropped) return;
        dropped = true;
        QVERIFY(dropUrls(app.main->mdiArea()->viewport(),
                         {QUrl::fromLocalFile(app.home.filePath("b.png"))}));
        letClosedWindowsGo();
    };
    app.prompts.answers.enqueue(MsgAnswer::No);
    QVERIFY(dropUrls(app.main->mdiArea()->viewport(),
                     {QUrl::fromLocalFile(app.home.filePath("anim.gif"))}));
    letClosedWindowsGo();
    QCOMPARE(app.prompts.texts(),
             QStringList{"This is an anmimated gif file. Do you wish to open all frames?"});
    QCOMPARE(captions(app),
             (QStringList{app.home.filePath("anim.gif"), app.home.filePath("b.png")}));
    QVERIFY(!frmImage::sharedExists());
}

void TestDesktop::dropOfTextIsRefused()
{
    AppFixture app;
    QMimeData data;
    // Text without any URL has nothing to open, so the refusal must come at the enter event,
    // before a drop is possible.
    data.setText("just words");
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(app.main->mdiArea()->viewport(), &enter);
    QVERIFY(!enter.isAccepted());
}

// A file manager offers a move when Shift is held; Morvane only opens the file, so it takes the
// drop as a copy and the file manager keeps the file.
void TestDesktop::dropIsTakenAsCopy()
{
    AppFixture app;
    const QString file = app.home.filePath("b.png");
    QVERIFY(cubePicture(16, 32).save(file, "PNG"));
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(file)});
    QWidget* onto = app.main->mdiArea()->viewport();
    const QPoint at(10, 10);
    const Qt::DropActions offered = Qt::CopyAction | Qt::MoveAction;
    QDragEnterEvent enter(at, offered, &data, Qt::LeftButton, Qt::ShiftModifier);
    QCOMPARE(enter.proposedAction(), Qt::MoveAction);
    QApplication::sendEvent(onto, &enter);
    QVERIFY(enter.isAccepted());
    QCOMPARE(enter.dropAction(), Qt::CopyAction);
    QDropEvent drop(QPointF(at), offered, &data, Qt::LeftButton, Qt::ShiftModifier);
    QApplication::sendEvent(onto, &drop);
    QVERIFY(drop.isAccepted());
    QCOMPARE(drop.dropAction(), Qt::CopyAction);
    QCoreApplication::processEvents();
    QCOMPARE(captions(app), QStringList{file});
    // A source that allows only a move is refused: nothing Morvane does could honour it.
    QDragEnterEvent moveOnly(at, Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(onto, &moveOnly);
    QVERIFY(!moveOnly.isAccepted());
}

// While the new picture's options wait for their answer nothing would open, as for Open: the
// drop is refused instead of taken and forgotten.
void TestDesktop::dropWhileOptionsWait()
{
    AppFixture app;
    const QString file = app.home.filePath("b.png");
    QVERIFY(cubePicture(16, 32).save(file, "PNG"));
    bool taken = true;
    whenShown(frmNewOptions::instance(), [&] {
        taken = dropUrls(app.main->mdiArea()->viewport(), {QUrl::fromLocalFile(file)});
        frmNewOptions::instance()->cancelClicked();
    });
    app.command("new")->trigger();
    QVERIFY(!taken);
    QCoreApplication::processEvents();
    QVERIFY(captions(app).isEmpty());
    // Afterwards drops open again.
    QVERIFY(dropUrls(app.main->mdiArea()->viewport(), {QUrl::fromLocalFile(file)}));
    QCOMPARE(captions(app), QStringList{file});
}

// Draw Text waits for its text while Open still works: a dropped picture opens in its own
// window, and the text then lands in the window that was pressed.
void TestDesktop::dropWhileTextWaits()
{
    AppFixture app;
    const QString file = app.home.filePath("b.png");
    QVERIFY(cubePicture(16, 32).save(file, "PNG"));
    frmImage* w = app.newImage(80, 40, "Image 1");
    w->UpdateUndo();
    const QImage blank = canvas(w).copy();
    QTest::mouseClick(app.main->tbVert->widgetForAction(app.tool("text")), Qt::LeftButton);
    bool taken = false;
    whenShown(frmText::instance(), [&] {
        taken = dropUrls(app.main->mdiArea()->viewport(), {QUrl::fromLocalFile(file)});
        frmText::instance()->Text1->setPlainText("Hi");
        QTest::mouseClick(frmText::instance()->PushButton10, Qt::LeftButton);
    });
    QTest::mouseClick(w->picImage, Qt::LeftButton, {}, QPoint(5, 5));
    QCoreApplication::processEvents();
    QVERIFY(taken);
    QCOMPARE(captions(app), (QStringList{app.home.filePath("b.png"), "Image 1"}));
    MORVANE_PICTURES_DIFFER(canvas(w), blank, Equal);
    for (frmImage* opened : app.main->imageWindows())
        if (opened != w) MORVANE_COMPARE_PICTURES(canvas(opened), ReadPicture(file).image, Compare);
}

void TestDesktop::dropDuringGifWrite_data()
{
    QTest::addColumn<QString>("target");
    QTest::newRow("on the document area") << "area";
    QTest::newRow("on the canvas being written") << "canvas";
}

// Pictures dropped while a window's picture is written as GIF open in their own windows; the
// file being written is complete.
void TestDesktop::dropDuringGifWrite()
{
    QFETCH(QString, target);
    AppFixture app;
    QVERIFY(cubePicture(16, 32).save(app.home.filePath("b.png"), "PNG"));
    QPointer<frmImage> w = app.newImage(64, 400);
    w->UpdateUndo();
    const QString path = app.home.filePath("busy.gif");
    QObject scope;
    bool dropped = false;
    whenWriting(&scope, w, [&] {
        if (!w) return;
        dropped = true;
        QWidget* onto = target == "canvas" ? static_cast<QWidget*>(w->picImage)
                                           : app.main->mdiArea()->viewport();
        dropUrls(onto, {QUrl::fromLocalFile(app.home.filePath("b.png"))});
    });
    app.prompts.fileAnswers.enqueue({true, path, 3});
    w->FileSaveAs();
    QVERIFY(dropped);
    letClosedWindowsGo();
    QCOMPARE(QImage(path).size(), QSize(64, 400));
    QVERIFY(w->picImage->isEnabled());
    QCOMPARE(w->caption(), path);
    QVERIFY(app.prompts.messages.isEmpty());
    QCOMPARE(captions(app), (QStringList{app.home.filePath("b.png"), path}));
}

void TestDesktop::pngWithAlpha()
{
    AppFixture app;
    // Clear, half-covered and solid pixels, in a picture with an alpha channel.
    QImage source(6, 4, QImage::Format_ARGB32);
    source.fill(qRgba(0, 0, 0, 0));
    source.setPixel(1, 1, qRgba(0, 0, 255, 128));
    source.setPixel(2, 1, qRgba(200, 40, 10, 255));
    const QString path = app.home.filePath("alpha.png");
    QVERIFY(source.save(path, "PNG"));
    openThroughToolbar(app, path);
    QVERIFY2(app.prompts.messages.isEmpty(), qPrintable(app.prompts.texts().join('|')));
    frmImage* w = app.main->activeImage();
    QVERIFY(w);
    const QImage shown = canvas(w);
    QCOMPARE(shown.size(), source.size());
    QCOMPARE(shown.pixel(0, 0), qRgb(255, 255, 255));
    QCOMPARE(shown.pixel(5, 3), qRgb(255, 255, 255));
    const QRgb half = shown.pixel(1, 1); // blue over white
    QVERIFY(qAbs(qRed(half) - 127) <= 2 && qAbs(qGreen(half) - 127) <= 2 && qBlue(half) == 255);
    QCOMPARE(shown.pixel(2, 1), qRgb(200, 40, 10));

    // Save As PNG, the fifth entry, and the file opened again holds what the window showed.
    paintDot(w, 4, 2);
    const QImage painted = canvas(w);
    const QString copy = app.home.filePath("copy.png");
    app.prompts.fileAnswers.enqueue({true, copy, 5});
    app.command("saveas")->trigger();
    QVERIFY2(app.prompts.messages.isEmpty(), qPrintable(app.prompts.texts().join('|')));
    QCOMPARE(app.prompts.fileRequests.last().filters.last(), QString("PNG (*.png)"));
    QCOMPARE(w->caption(), copy);
    QImage written;
    QVERIFY(written.load(copy, "PNG"));
    QVERIFY(!written.hasAlphaChannel());
    MORVANE_COMPARE_PICTURES(written.convertToFormat(QImage::Format_RGB32), painted, Compare);
    closeAllWindows(app);
    openThroughToolbar(app, copy);
    QVERIFY(app.main->activeImage());
    MORVANE_COMPARE_PICTURES(canvas(app.main->activeImage()), painted, Compare);
}

void TestDesktop::shortcuts_data()
{
    QTest::addColumn<QKeySequence>("keys");
    QTest::addColumn<QString>("command");
    QTest::newRow("Ctrl+N") << QKeySequence("Ctrl+N") << "new";
    QTest::newRow("Ctrl+O") << QKeySequence("Ctrl+O") << "open";
    QTest::newRow("Ctrl+S") << QKeySequence("Ctrl+S") << "save";
    QTest::newRow("Ctrl+Shift+S") << QKeySequence("Ctrl+Shift+S") << "saveas";
    QTest::newRow("Ctrl+Z") << QKeySequence("Ctrl+Z") << "undo";
    QTest::newRow("Ctrl+Y") << QKeySequence("Ctrl+Y") << "redo";
    // Redo answers to two key combinations. Its tooltip names Ctrl+Y alone, so this row covers the
    // second.
    QTest::newRow("Ctrl+Shift+Z") << QKeySequence("Ctrl+Shift+Z") << "redo";
    QTest::newRow("Ctrl+P") << QKeySequence("Ctrl+P") << "print";
    QTest::newRow("Ctrl+A") << QKeySequence("Ctrl+A") << "selectall";
}

// Each key runs its toolbar button's command on the active image window, with its effect.
void TestDesktop::shortcuts()
{
    QFETCH(QKeySequence, keys);
    QFETCH(QString, command);
    AppFixture app;
    const QString path = app.home.filePath("photo.bmp");
    frmImage* w = windowWithPicture(app, cubePicture(24, 16), path);
    paintDot(w, 1, 1);
    paintDot(w, 2, 1);
    w->DoUnDo(); // both undo and redo have a step
    activate(app);
    // The key press won't return until the dialog closes, so the cancel has to be arranged
    // beforehand.
    if (command == "new")
        whenShown(frmNewOptions::instance(), [] { frmNewOptions::instance()->cancelClicked(); });
    // Listening to the toolbar shows that the key went through the button's action. The spy starts
    // after the preparations, so it counts nothing but the key.
    QSignalSpy pressed(app.main->tbHorz, &QToolBar::actionTriggered);

    QTest::keySequence(w->picImage, keys);

    // One signal exactly: two actions sharing the key would make it ambiguous and Qt would trigger
    // neither.
    QCOMPARE(pressed.size(), 1);
    QCOMPARE(buttonKey(pressed.first().first().value<QAction*>()), command);
    // The two dots brought the count to 3 and DoUnDo took it back to 2. Undo therefore ends at 1
    // and redo at 3.
    if (command == "undo") QCOMPARE(w->undoCount(), 1);
    if (command == "redo") QCOMPARE(w->undoCount(), 3);
    // BMP files begin with the letters BM, so this shows that a picture was written.
    if (command == "save") QVERIFY(readFile(path).startsWith("BM"));
    if (command == "open" || command == "saveas") QCOMPARE(app.prompts.fileRequests.size(), 1);
    if (command == "print") {
        // The preview is a window of its own, so it is searched among the top-level widgets. It is
        // closed at the end so that it doesn't stay open into later rows.
        QWidget* preview = nullptr;
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->objectName() == "frmPrint" && top->isVisible()) preview = top;
        QVERIFY(preview);
        preview->close();
    }
    if (command == "new") QVERIFY(vars().OptionsCancelled);
}

void TestDesktop::shortcutsShown()
{
    AppFixture app;
    // These commands have no key, so their tooltips must equal the bare captions. An added key in
    // brackets would not be found in the list.
    const QStringList plain = {"Browse Directory", "Paste in New Image", "Resize Canvas"};
    QCOMPARE(app.command("undo")->toolTip(), QString("Undo (Ctrl+Z)"));
    QCOMPARE(app.command("redo")->toolTip(), QString("Redo (Ctrl+Y)"));
    QCOMPARE(app.command("saveas")->toolTip(), QString("Save As (Ctrl+Shift+S)"));
    QCOMPARE(app.command("selectall")->toolTip(), QString("Select All (Ctrl+A)"));
    for (const char* key : {"browse", "pastenew", "canvas"})
        QVERIFY(plain.contains(app.command(key)->toolTip()));

    // Beside the File menu items of the same commands, their captions unchanged.
    frmImage* w = app.newImage(10, 10);
    QMenu* file = fileMenuOf(w->menuBarActions());
    // The items' keys are read while the menu is on screen, which is when the user sees them.
    file->popup(QPoint(0, 0));
    QVERIFY(QTest::qWaitForWindowExposed(file));
    struct Item {
        const char* name;
        const char* caption;
        const char* keys;
    };
    const Item items[] = {{"mnuNew", "&New", "Ctrl+N"},
                          {"mnuOpen", "&Open", "Ctrl+O"},
                          {"mnuSave", "&Save", "Ctrl+S"},
                          {"mnuSaveAs", "Save &As", "Ctrl+Shift+S"}};
    for (const Item& item : items) {
        QAction* a = fileMenuItem(w, item.name);
        QVERIFY2(a, item.name);
        // The caption and the key are checked apart, so a key written into the caption text would
        // fail here.
        QCOMPARE(a->text(), QString(item.caption));
        QCOMPARE(a->shortcut(), QKeySequence(item.keys));
    }
    file->hide();
    // The main window has a File menu of its own, separate from the one the image window supplies,
    // and it must show the key too.
    QMenu* own = app.main->findChild<QMenu*>("mnuFile");
    own->popup(QPoint(0, 0));
    QVERIFY(QTest::qWaitForWindowExposed(own));
    QCOMPARE(own->findChild<QAction*>("mnuOpen")->shortcut(), QKeySequence("Ctrl+O"));
    own->hide();
}

// After the menus were used from the keyboard the menu bar keeps the focus; the File menu's
// items must not then compete with the toolbar's buttons for their keys.
void TestDesktop::keysWorkAfterMenuUse()
{
    AppFixture app;
    frmImage* w = windowWithPicture(app, cubePicture(8, 8), app.home.filePath("k.bmp"));
    paintDot(w, 1, 1);
    activate(app);
    QMenu* file = fileMenuOf(w->menuBarActions());
    file->popup(QPoint(0, 0));
    QVERIFY(QTest::qWaitForWindowExposed(file));
    // While the menu is open its item has the same key as the toolbar's save button, which is the
    // setting for a possible clash.
    QCOMPARE(fileMenuItem(w, "mnuSave")->shortcut(), QKeySequence("Ctrl+S"));
    file->hide();
    app.main->menuBar()->setFocus();
    // If the hidden menu still held Ctrl+O, the key would be ambiguous and no file dialog would be
    // requested.
    QTest::keySequence(app.main->menuBar(), QKeySequence("Ctrl+O"));
    QCOMPARE(app.prompts.fileRequests.size(), 1);
    QTest::keySequence(app.main->menuBar(), QKeySequence("Ctrl+Z"));
    // The one dot made a second undo step, so a working Ctrl+Z brings the count back to 1.
    QCOMPARE(w->undoCount(), 1);
}

// A command the toolbar does not show takes no key either.
void TestDesktop::hiddenCommandTakesNoKey()
{
    AppFixture app;
    activate(app);
    // No image window is open here, so the save and undo buttons are hidden, and their keys must
    // reach neither the toolbar nor a file dialog.
    QSignalSpy pressed(app.main->tbHorz, &QToolBar::actionTriggered);
    QTest::keySequence(app.main.get(), QKeySequence("Ctrl+S"));
    QTest::keySequence(app.main.get(), QKeySequence("Ctrl+Z"));
    QCOMPARE(pressed.size(), 0);
    QVERIFY(app.prompts.fileRequests.isEmpty());
}

void TestDesktop::keysDuringStroke_data()
{
    QTest::addColumn<QKeySequence>("keys");
    QTest::addColumn<bool>("framed"); // the stroke paints inside a Select All frame
    for (const char* keys : {"Ctrl+Z", "Ctrl+Y", "Ctrl+S", "Ctrl+A", "Ctrl+V"})
        for (bool framed : {false, true})
            QTest::newRow(qPrintable(QString("%1%2").arg(keys, framed ? ", framed" : "")))
                << QKeySequence(keys) << framed;
}

// A key pressed while the button is held: the stroke ends at the release with the canvas showing
// what it committed, and the steps it left undo back to the first picture.
void TestDesktop::keysDuringStroke()
{
    QFETCH(QKeySequence, keys);
    QFETCH(bool, framed);
    AppFixture app;
    const QImage first = cubePicture(64, 48);
    frmImage* w = windowWithPicture(app, first, app.home.filePath("stroke.bmp"));
    paintDot(w, 1, 1);
    paintDot(w, 2, 1);
    w->DoUnDo(); // something to undo and to redo
    QGuiApplication::clipboard()->setImage(solid(10, 8, qRgb(0, 255, 0)));
    activate(app);
    if (framed) w->FileSelectAll();
    QTest::mouseClick(app.main->tbVert->widgetForAction(app.tool("brush")), Qt::LeftButton);
    PictureBox* c = w->picImage;
    auto send = [c](QEvent::Type type, Qt::MouseButtons held, QPoint at) {
        QMouseEvent e(type, QPointF(at), QPointF(c->mapToGlobal(at)), Qt::LeftButton, held,
                      Qt::NoModifier);
        QApplication::sendEvent(c, &e);
    };
    send(QEvent::MouseButtonPress, Qt::LeftButton, QPoint(10, 20));
    send(QEvent::MouseMove, Qt::LeftButton, QPoint(20, 20));
    QSignalSpy button(app.main->tbHorz, &QToolBar::actionTriggered);
    QSignalSpy paste(w->findChild<QAction*>("mnuPasteNewSelection"), &QAction::triggered);
    QTest::keySequence(c, keys);
    QCOMPARE(button.size() + paste.size(), 1);
    send(QEvent::MouseMove, Qt::LeftButton, QPoint(30, 25));
    send(QEvent::MouseButtonRelease, Qt::NoButton, QPoint(30, 25));
    // A paste the key made floats until a click places it.
    if (vars().ToolState.PasteFloating) {
        send(QEvent::MouseButtonPress, Qt::LeftButton, QPoint(50, 40));
        send(QEvent::MouseButtonRelease, Qt::NoButton, QPoint(50, 40));
    }
    const ToolStateRecord& ts = vars().ToolState;
    QVERIFY(!ts.BrushDown && !ts.PasteFloating && !ts.PasteMoving && !ts.SelectionDragging);
    QVERIFY(!w->picTemp->isVisible());
    MORVANE_COMPARE_PICTURES(canvas(w), w->picImage->surface().picture(), Compare);
    while (w->undoCount() > 1)
        w->DoUnDo();
    MORVANE_COMPARE_PICTURES(canvas(w).convertToFormat(QImage::Format_RGB32),
                             first.convertToFormat(QImage::Format_RGB32), Compare);
}

void TestDesktop::recentKeepsOrderAndDropsDuplicates()
{
    AppFixture app;
    QStringList paths;
    // Ten files for a list of eight, so the oldest two have to fall out.
    for (int i = 1; i <= 10; ++i) {
        paths << app.home.filePath(QString("p%1.bmp").arg(i));
        QVERIFY(solid(4, 4, qRgb(i * 20, 0, 0)).save(paths.last(), "BMP"));
        openThroughToolbar(app, paths.last());
    }
    QStringList expected;
    // Newest first: from p10 down to p3, leaving out p1 and p2. The index is one less because
    // paths starts at 0.
    for (int i = 10; i >= 3; --i)
        expected << paths.at(i - 1);
    QCOMPARE(RecentFiles::instance().files(), expected);
    // The menu is compared with the same list as the store, so neither can lag behind the other.
    QCOMPARE(recentEntries(fileMenuOf(app.main->activeImage()->menuBarActions())), expected);

    // Choosing an open file again puts it first, once.
    openThroughToolbar(app, paths.at(4));
    // Index 4 is p5. It is taken out before being put in front, so the list stays at eight and p3
    // remains last.
    expected.removeAll(paths.at(4));
    expected.prepend(paths.at(4));
    QCOMPARE(RecentFiles::instance().files(), expected);

    // A save puts its file first; the list stays eight long.
    const QString saved = app.home.filePath("saved.png");
    app.prompts.fileAnswers.enqueue({true, saved, 5});
    app.command("saveas")->trigger();
    expected.prepend(saved);
    // The saved file would make nine entries, so the last one, p3, drops out.
    expected.removeLast();
    QCOMPARE(RecentFiles::instance().files(), expected);
    // Once the image windows are closed, the list is read from the main window's own File menu.
    closeAllWindows(app);
    QMenu* own = app.main->findChild<QMenu*>("mnuFile");
    QCOMPARE(recentEntries(own), expected);
    QCOMPARE(own->findChild<QMenu*>("mnuRecentFiles")->title(), QString("Recent &Files"));
    QCOMPARE(own->findChild<QAction*>("mnuRecent1")->text(), "&1 " + saved);
}

void TestDesktop::recentSurvivesRestart()
{
    AppFixture app;
    QCOMPARE(RecentFiles::instance().files(), QStringList());
    QVERIFY(!app.main->findChild<QMenu*>("mnuRecentFiles")->menuAction()->isEnabled());
    const QString a = app.home.filePath("a.bmp"), b = app.home.filePath("b & c.png");
    QVERIFY(solid(4, 4, qRgb(0, 90, 0)).save(a, "BMP"));
    QVERIFY(solid(4, 4, qRgb(0, 0, 90)).save(b, "PNG"));
    openThroughToolbar(app, a);
    openThroughToolbar(app, b);
    closeAllWindows(app);

    // A new main window, as after a restart, offers the same list from the settings file.
    app.main.reset();
    app.main = std::make_unique<Form1>();
    app.main->start();
    QMenu* own = app.main->findChild<QMenu*>("mnuFile");
    QCOMPARE(recentEntries(own), (QStringList{b, a}));
    // An ampersand in a name is shown, not taken as the item's key.
    QCOMPARE(own->findChild<QAction*>("mnuRecent1")->text(), "&1 " + QString(b).replace("&", "&&"));
    QVERIFY(QFileInfo(app.home.filePath("config/Morvane.conf")).isFile());
}

// Two runs with their own MORVANE_HOME never see each other's recent files, nor write the
// user's settings.
void TestDesktop::recentFilesKeepToTheirHome()
{
    AppFixture app;
    const QString a = app.home.filePath("a.bmp");
    QVERIFY(solid(4, 4, qRgb(0, 90, 0)).save(a, "BMP"));
    openThroughToolbar(app, a);
    QCOMPARE(RecentFiles::instance().files(), QStringList{a});

    QTemporaryDir other;
    qputenv("MORVANE_HOME", other.path().toLocal8Bit()); // the next fixture sets its own again
    QCOMPARE(RecentFiles::instance().files(), QStringList());
    const QString b = other.filePath("b.bmp");
    RecentFiles::instance().add(b);
    QCOMPARE(RecentFiles::instance().files(), QStringList{b});
    QVERIFY(QFileInfo(other.filePath("config/Morvane.conf")).isFile());

    qputenv("MORVANE_HOME", app.home.path().toLocal8Bit());
    QCOMPARE(RecentFiles::instance().files(), QStringList{a});
    // The user's settings folder (here the fixture's stand-in for it) got nothing.
    QVERIFY(!QFileInfo::exists(app.home.filePath("settings/Morvane/Morvane.conf")));
}

// Qt's file dialog remembers its folders in a settings file of the user's own; under
// MORVANE_HOME that file stays in the run's folder too, beside the recent files.
void TestDesktop::dialogSettingsKeepToTheirHome()
{
    AppFixture app;
    {
        QFileDialog dialog(app.main.get(), "Open", app.home.path());
        dialog.setOption(QFileDialog::DontUseNativeDialog, true); // as the program's are
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    } // the dialog writes its settings as it goes
    QVERIFY(QFileInfo(app.home.filePath("config/QtProject.conf")).isFile());
    // The user's settings folder (the fixture's stand-in for it) got nothing.
    QVERIFY(QDir(app.home.filePath("settings")).isEmpty());
}

void TestDesktop::recentOpensAndDropsMissing()
{
    AppFixture app;
    const QString kept = app.home.filePath("kept.png"), gone = app.home.filePath("gone.bmp");
    QVERIFY(solid(6, 6, qRgb(9, 9, 9)).save(kept, "PNG"));
    QVERIFY(solid(6, 6, qRgb(9, 9, 9)).save(gone, "BMP"));
    RecentFiles::instance().add(kept);
    RecentFiles::instance().add(gone);
    QVERIFY(QFile::remove(gone));
    QMenu* own = app.main->findChild<QMenu*>("mnuFile");

    own->findChild<QAction*>("mnuRecent1")->trigger(); // gone.bmp
    QTRY_COMPARE(app.prompts.texts(), QStringList{"53 - File not found"});
    QVERIFY(app.main->imageWindows().isEmpty());
    QCOMPARE(recentEntries(own), QStringList{kept});

    own->findChild<QAction*>("mnuRecent1")->trigger(); // kept.png, through Open's steps
    QTRY_VERIFY(app.main->activeImage());
    QCOMPARE(app.main->activeImage()->caption(), kept);
    MORVANE_COMPARE_PICTURES(canvas(app.main->activeImage()), solid(6, 6, qRgb(9, 9, 9)), Compare);
    QCOMPARE(vars().LastOpenFolder, app.home.path() + "/");
    QCOMPARE(app.prompts.messages.size(), 1);
}

void TestDesktop::waitingDialogsBelongToMainWindow_data()
{
    QTest::addColumn<QString>("dialog");
    QTest::newRow("New Image Options") << "frmNewOptions";
    QTest::newRow("Draw Text") << "frmText";
}

// The dialogs a command waits on are the main window's own: the window system keeps them above
// it (a click on the main window must not bury a dialog the program waits for) and Qt centres
// them over it, where stay-on-top and moves are ignored too (Wayland). Also run under a Wayland
// compositor by CTest.
void TestDesktop::waitingDialogsBelongToMainWindow()
{
    QFETCH(QString, dialog);
    AppFixture app;
    const bool placesWindows = QGuiApplication::platformName() != "wayland";
    if (placesWindows) {
        // Restored and off the screen's middle, so "over the main window" and "in the middle
        // of the screen" differ.
        app.main->showNormal();
        const QRect screen = app.main->screen()->availableGeometry();
        app.main->setGeometry(screen.x() + 10, screen.y() + 20, screen.width() / 2 + 200,
                              screen.height() / 2 + 150);
        QCoreApplication::processEvents();
    }
    const bool text = dialog == "frmText";
    QDialog* dlg = text ? static_cast<QDialog*>(frmText::instance()) : frmNewOptions::instance();
    frmImage* w = text ? app.newImage(60, 40) : nullptr;
    bool checked = false;
    whenShown(dlg, [&] {
        auto finish = qScopeGuard([&] {
            if (text)
                frmText::instance()->cancelClicked();
            else
                frmNewOptions::instance()->cancelClicked();
        });
        QVERIFY(QTest::qWaitForWindowExposed(dlg));
        QCOMPARE(dlg->parentWidget(), static_cast<QWidget*>(app.main.get()));
        QCOMPARE(dlg->windowType(), Qt::Dialog);
        QVERIFY2(!(dlg->windowFlags() & Qt::WindowStaysOnTopHint), "a stay-on-top window");
        QVERIFY(dlg->windowHandle());
        QCOMPARE(dlg->windowHandle()->transientParent(), app.main->windowHandle());
        if (placesWindows) {
            const QPoint off = dlg->frameGeometry().center() - app.main->frameGeometry().center();
            QVERIFY2(off.manhattanLength() <= 2,
                     qPrintable(QString("dialog centre %1 pixels right, %2 down of the main "
                                        "window's")
                                    .arg(off.x())
                                    .arg(off.y())));
        }
        // Going back to the main window leaves the dialog shown, and it still takes typing.
        app.main->activateWindow();
        QCoreApplication::processEvents();
        QVERIFY(dlg->isVisible());
        dlg->activateWindow();
        QLineEdit* width = text ? nullptr : frmNewOptions::instance()->txtWidth;
        if (width) {
            width->clear();
            QTest::keyClicks(width, "123");
            QCOMPARE(width->text(), QString("123"));
        } else {
            frmText::instance()->Text1->clear();
            QTest::keyClicks(frmText::instance()->Text1, "Hi");
            QCOMPARE(frmText::instance()->Text1->toPlainText(), QString("Hi"));
        }
        checked = true;
    });
    if (text) {
        QTest::mouseClick(app.main->tbVert->widgetForAction(app.tool("text")), Qt::LeftButton);
        QTest::mouseClick(w->picImage, Qt::LeftButton, {}, QPoint(5, 5));
    } else {
        app.command("new")->trigger();
    }
    QVERIFY(checked);
    QVERIFY(!dlg->isVisible());
}

namespace
{

// The caption the window system shows for a window, read back from the X server.
QString shownCaption(QWidget* window)
{
    QProcess xprop;
    xprop.start("xprop", {"-id", QString::number(window->winId()), "-notype", "_NET_WM_NAME"});
    if (!xprop.waitForFinished(5000)) return "<xprop did not answer>";
    // _NET_WM_NAME = "caption"
    const QString out = QString::fromUtf8(xprop.readAllStandardOutput()).trimmed();
    const qsizetype quote = out.indexOf('"');
    return quote < 0 ? out : out.mid(quote + 1).chopped(1);
}

} // namespace

// With a picture maximized the main window's caption is "Morvane - [picture]", and the window
// system must not add the program's name again behind it. Run under X11 by CTest.
void TestDesktop::captionNamesProgramOnce()
{
    if (QGuiApplication::platformName() != "xcb")
        QSKIP("the caption the window system shows is read from an X server");
    if (QStandardPaths::findExecutable("xprop").isEmpty()) QSKIP("xprop is not installed");
    const QString name = QCoreApplication::applicationName();
    const QString desktopFile = QGuiApplication::desktopFileName();
    auto restore = qScopeGuard([&] {
        QCoreApplication::setApplicationName(name);
        QGuiApplication::setDesktopFileName(desktopFile);
        QApplication::setWindowIcon(QIcon());
    });
    setApplicationIdentity(); // as the program starts
    AppFixture app;
    QTRY_COMPARE(shownCaption(app.main.get()), QString("Morvane"));
    frmImage* w = app.newImage(40, 30, "Image 1");
    w->subWindow()->showMaximized();
    QCOMPARE(app.main->windowTitle(), QString("Morvane - [Image 1]"));
    QTRY_COMPARE(shownCaption(app.main.get()), QString("Morvane - [Image 1]"));
}

QTEST_MAIN(TestDesktop)
#include "test_desktop.moc"
