// Start-up and the main window: caption, toolbars, colour panel, pictures folder, home page.

#include "app/ColorPanel.h"
#include "app/UpDown.h"
#include "base/Twips.h"
#include "common/MainModule.h"
#include "image/frmNewOptions.h"
#include "image/frmText.h"
#include "support/AppFixture.h"
#include "support/HookedPrompts.h"

#include <QAccessible>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>
#include <unistd.h>

using namespace morvane;
using morvane::test::AppFixture;

// Drives the main window and its start-up helpers through Qt Test and compares the resulting state
// with literal expectations. Most tests build their own AppFixture, which holds the main window,
// scripted prompts and a home folder; the pictures folder, home page and skin tests arrange the
// environment themselves, because it has to be in place before the code under test runs. Global
// state such as vars(), the clipboard, the environment, the home page hooks and the application
// style sheet is shared by the whole process. The exit tests queue their answers first, close the
// window, then compare the questions recorded and the windows left.
class TestMainWindow : public QObject
{
    Q_OBJECT
private slots:
    void startupState();
    void commandToolbarLayout();
    // Qt Test pairs slots by name: it runs a slot ending in _data first, then calls the slot
    // without that ending once for each row. A renamed test has to take its data slot along, or
    // its QFETCH finds no column.
    void noImageVisibility_data();
    void noImageVisibility();
    void paletteButtons();
    void toolbarButtonsSpeak();
    void screenReaderPressesTool();
    void readoutBoxesNameTheirChannel_data();
    void readoutBoxesNameTheirChannel();
    void panelControlsSpeak_data();
    void panelControlsSpeak();
    void dialogBoxesSpeak_data();
    void dialogBoxesSpeak();
    void bottomPanelPlaces_data();
    void bottomPanelPlaces();
    void bottomPanelStartStates();
    void drawWidthDot();
    void picturesFolder_data();
    void picturesFolder();
    void homePage_data();
    void homePage();
    void skinAppliedOnlyWhenPresent();
    void lastWindowReturnsToolbarToNoImageState();
    void exitAsksEveryChangedWindow_data();
    void exitAsksEveryChangedWindow();
    void exitClosesFrontFirst();
    void exitShowsTheWindowItAsksAbout();
    void exitSurvivesWindowsClosedMeanwhile();
    void exitChosenAgainWhileExiting();
};

// Reads the state just after construction, before any image window has existed, so the values are
// those set by start-up alone.
void TestMainWindow::startupState()
{
    AppFixture app;
    QCOMPARE(app.main->windowTitle(), QString("Morvane"));
    QVERIFY(app.main->isMaximized());
    QVERIFY(app.main->imageWindows().isEmpty());
    QCOMPARE(app.main->panelText(1), QString("Shows X,Y coordinates"));
    QCOMPARE(app.main->panelText(2), QString());
    QCOMPARE(app.main->panelText(3), QString("Size WxH"));
    QVERIFY(!app.main->PB->isVisible());
    QCOMPARE(app.main->findChild<QStatusBar*>("StatusBar1"), app.main->StatusBar1);
    const Variables& v = vars();
    QVERIFY(v.OptionsDone);
    QCOMPARE(v.JumpOlder, QString("1"));
    QCOMPARE(v.JumpNewer, QString("4"));
    auto* retouch = app.main->findChild<QComboBox*>("cboRetouch");
    QStringList items;
    // The texts are gathered into one list so that a single comparison covers the number of
    // entries as well as their order.
    for (int i = 0; i < retouch->count(); ++i)
        items << retouch->itemText(i);
    QCOMPARE(items, QStringList({"Soften", "Clone", "Glitter", "Brightness", "Contrast"}));
    QCOMPARE(retouch->currentText(), QString("Soften"));
    QVERIFY(!retouch->isVisible());
    // The main window's own menu while no image window is active.
    const auto menus = app.main->menuBar()->actions();
    QCOMPARE(menus.size(), 1);
    QCOMPARE(menus.first()->text(), QString("&File"));
    // Start-up must not create the shared image window as a side effect. Other code makes it
    // through frmImage::shared(), as noImageVisibility does.
    QVERIFY(!frmImage::sharedExists());
}

// Walks the toolbar and the commandButtons() table side by side, so the table's order is also the
// order on screen. An entry inserted in the table moves the later buttons, and the positions
// checked after the loop have to move with them.
void TestMainWindow::commandToolbarLayout()
{
    AppFixture app;
    const auto actions = app.main->tbHorz->actions();
    QCOMPARE(actions.size(), 20);
    // p counts from 1 while both lists count from 0, hence the p - 1 in the two lookups.
    for (int p = 1; p <= actions.size(); ++p) {
        const CommandButtonInfo& info = commandButtons().at(p - 1);
        QAction* a = actions.at(p - 1);
        QCOMPARE(buttonKey(a), QString(info.key));
        // A table entry whose key is an empty string stands for a separator; its first character
        // is then the terminating zero.
        QCOMPARE(a->isSeparator(), *info.key == 0);
        if (!a->isSeparator()) {
            // A button with a standard shortcut names it after its tooltip: "Undo (Ctrl+Z)".
            const QString keys = a->shortcut().toString(QKeySequence::NativeText);
            QCOMPARE(a->toolTip(), keys.isEmpty() ? QString(info.tooltip)
                                                  : QString(info.tooltip) + " (" + keys + ")");
            QVERIFY2(!a->icon().isNull(), info.key);
        }
    }
    QCOMPARE(vars().HorzButtonKey.toInt(), 15);
    QCOMPARE(vars().UndoButtonKey.toInt(), 9);
    QCOMPARE(vars().RedoButtonKey.toInt(), 10);
    // Without an image both buttons stay on the toolbar, as noImageVisibility shows, but they are
    // disabled.
    QVERIFY(!app.command("undo")->isEnabled());
    QVERIFY(!app.command("redo")->isEnabled());
    QVERIFY(!app.command("selectall")->isCheckable());
    QVERIFY(app.command("new")->isCheckable());
}

void TestMainWindow::noImageVisibility_data()
{
    QTest::addColumn<bool>("clipboardPicture");
    QTest::newRow("empty clipboard") << false;
    QTest::newRow("picture on clipboard") << true;
}

// Puts the toolbar into its state for no open image and lists what can be seen. A picture on the
// clipboard adds exactly one button, since it can be pasted as a new image without any window
// being open.
void TestMainWindow::noImageVisibility()
{
    QFETCH(bool, clipboardPicture);
    AppFixture app;
    if (clipboardPicture) {
        // The picture goes onto the clipboard before setHorzButtons() is called, so that the call
        // can take it into account.
        QImage img(4, 4, QImage::Format_RGB32);
        img.fill(Qt::red);
        QGuiApplication::clipboard()->setImage(img);
    }
    // setHorzButtons() is a member of the image window, so the shared instance is borrowed for the
    // call and closed again before the toolbar is read.
    frmImage::shared()->setHorzButtons();
    frmImage::closeShared();
    QStringList visible;
    for (QAction* a : app.main->tbHorz->actions())
        if (a->isVisible() && !a->isSeparator()) visible << buttonKey(a);
    // The comparison depends on order: these are the keys from left to right, with pastenew to the
    // right of redo.
    QStringList expected = {"new", "open", "browse", "undo", "redo"};
    if (clipboardPicture) expected << "pastenew";
    QCOMPARE(visible, expected);
}

void TestMainWindow::paletteButtons()
{
    AppFixture app;
    // Fifteen entries, one for each action in order. The empty key at index 13 is the spacer
    // between retouch and ants.
    const QStringList keys = {"magnify",     "brush",   "erase",   "flood",     "spray",
                              "text",        "line",    "rect",    "rectempty", "circle",
                              "circleempty", "dropper", "retouch", "",          "ants"};
    const auto actions = app.main->tbVert->actions();
    QCOMPARE(actions.size(), keys.size());
    for (int i = 0; i < keys.size(); ++i) {
        QCOMPARE(buttonKey(actions.at(i)), keys.at(i));
        // Works in both directions: an action with a key must have an icon, and the spacer must
        // have none.
        QCOMPARE(actions.at(i)->icon().isNull(), keys.at(i).isEmpty());
    }
    QAction* inert = actions.at(13);
    QVERIFY(!inert->isEnabled());
    QCOMPARE(app.tool("ants")->toolTip(), QString("Select Area"));
    QCOMPARE(app.main->toolBarArea(app.main->tbVert), Qt::LeftToolBarArea);
}

// Screen readers hear every command and tool button as a button named by its tooltip; those that
// stay pressed also say whether they are.
void TestMainWindow::toolbarButtonsSpeak()
{
    AppFixture app;
    // Expected names by button key, merged from both toolbars' tables. The spoken name is the bare
    // table tooltip, without the shortcut that commandToolbarLayout finds added to the visible
    // one, so undo is heard as its tooltip and not with the keys behind it.
    QHash<QString, QString> tooltips;
    for (const CommandButtonInfo& b : commandButtons())
        tooltips.insert(b.key, b.tooltip);
    // The namespace is needed here: inside this class a plain paletteButtons would name the test
    // slot and not the table function.
    for (const PaletteButtonInfo& b : morvane::paletteButtons())
        tooltips.insert(b.key, b.tooltip);
    // Counts the buttons really checked, so that empty toolbars, or toolbars whose keys are all
    // empty, cannot let the test pass without testing anything.
    int heard = 0;
    for (QToolBar* bar : {app.main->tbHorz, app.main->tbVert}) {
        for (QAction* a : bar->actions()) {
            const QString key = buttonKey(a);
            if (key.isEmpty()) continue; // separators and the inert spacer
            const QString where = QString("%1 button \"%2\"").arg(bar->objectName(), key);
            // An action has no accessible interface of its own; the widget the toolbar made for it
            // has, so that widget is queried.
            QAccessibleInterface* button =
                QAccessible::queryAccessibleInterface(bar->widgetForAction(a));
            QVERIFY2(button, qPrintable(where + " has no accessible interface"));
            const QString name = button->text(QAccessible::Name);
            QVERIFY2(name == tooltips.value(key),
                     qPrintable(QString("%1 is named \"%2\", not \"%3\"")
                                    .arg(where, name, tooltips.value(key))));
            QVERIFY2(button->role() == QAccessible::Button,
                     qPrintable(QString("%1 has the role 0x%2, not a button's")
                                    .arg(where)
                                    .arg(int(button->role()), 0, 16)));
            // Compares with the action itself, so one loop serves both the buttons that stay
            // pressed and those that do not.
            QVERIFY2(button->state().checkable == a->isCheckable(), qPrintable(where));
            ++heard;
        }
    }
    QVERIFY(heard > 0);
}

// A screen reader presses a tool as a click does, hears it pressed, and hears a command's keys.
void TestMainWindow::screenReaderPressesTool()
{
    AppFixture app;
    app.newImage(40, 30);
    QAccessibleInterface* brush =
        QAccessible::queryAccessibleInterface(app.main->tbVert->widgetForAction(app.tool("brush")));
    QVERIFY(brush && brush->actionInterface());
    // Checked before the press so that the later check proves a change. If brush were already the
    // active tool, the press would prove nothing.
    QVERIFY(!brush->state().checked);
    // Goes through the accessibility action and not through QAction::trigger(), because the path
    // from the screen reader to the tool is what is being tested.
    brush->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    QCOMPARE(vars().ToolState.ActiveTool, QString("brush"));
    QVERIFY(brush->state().checked);
    QAccessibleInterface* undo = QAccessible::queryAccessibleInterface(
        app.main->tbHorz->widgetForAction(app.command("undo")));
    QVERIFY(undo && undo->actionInterface());
    // The expected keys are built with NativeText, the platform's own spelling of the shortcut, so
    // the test does not depend on one platform's wording.
    QCOMPARE(
        undo->actionInterface()->keyBindingsForAction(QAccessibleActionInterface::pressAction()),
        QStringList{QKeySequence(Qt::CTRL | Qt::Key_Z).toString(QKeySequence::NativeText)});
}

void TestMainWindow::readoutBoxesNameTheirChannel_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("channel");
    QTest::newRow("red") << "lblR"
                         << "Red";
    QTest::newRow("green") << "lblG"
                           << "Green";
    QTest::newRow("blue") << "lblB"
                          << "Blue";
}

void TestMainWindow::readoutBoxesNameTheirChannel()
{
    QFETCH(QString, box);
    QFETCH(QString, channel);
    AppFixture app;
    // The search is by object name and type together. Despite their lbl names these boxes are line
    // edits, and a label of the same name would not be found.
    auto* edit = app.main->Picture1->findChild<QLineEdit*>(box);
    QVERIFY(edit);
    QAccessibleInterface* readout = QAccessible::queryAccessibleInterface(edit);
    QVERIFY(readout);
    QCOMPARE(readout->text(QAccessible::Name), channel);
}

// The colour panel's controls that show no words (colour boxes, the swap button, the palette,
// the number boxes and their spinners) still tell a screen reader what they are.
void TestMainWindow::panelControlsSpeak_data()
{
    QTest::addColumn<QString>("control"); // "spinner/button" for a spinner's arrow
    QTest::addColumn<QString>("name");
    QTest::newRow("fore colour") << "mseFore"
                                 << "Fore Color";
    QTest::newRow("back colour") << "mseBack"
                                 << "Back Color";
    QTest::newRow("swap") << "Command2"
                          << "Swap Colors";
    QTest::newRow("palette") << "mseColor"
                             << "Palette";
    QTest::newRow("draw width") << "txtDrawWidth"
                                << "Draw Width";
    QTest::newRow("draw width spinner") << "UpDown1"
                                        << "Draw Width";
    QTest::newRow("spinner up") << "UpDown1/up"
                                << "Up";
    QTest::newRow("spinner down") << "UpDownS/down"
                                  << "Down";
    QTest::newRow("steps") << "txtS"
                           << "Steps";
    QTest::newRow("pressure") << "txtP"
                              << "Pressure";
    QTest::newRow("pressure spinner") << "UpDownP"
                                      << "Pressure";
}

void TestMainWindow::panelControlsSpeak()
{
    QFETCH(QString, control);
    QFETCH(QString, name);
    AppFixture app;
    // Follows the path one name at a time. For "UpDownS/down" it finds UpDownS below the panel,
    // then down below UpDownS, so the arrow of another spinner cannot be taken by mistake. Once a
    // part is missing the pointer stays null through the remaining parts, and the check after the
    // loop reports the control by its path.
    QWidget* widget = app.main->Picture1;
    for (const QString& part : control.split('/'))
        widget = widget ? widget->findChild<QWidget*>(part) : nullptr;
    QVERIFY2(widget, qPrintable(control));
    QAccessibleInterface* spoken = QAccessible::queryAccessibleInterface(widget);
    QVERIFY(spoken);
    QCOMPARE(spoken->text(QAccessible::Name), name);
}

// The boxes of the dialogs a command waits on are named by the label beside them, or for the
// text to draw, by what it holds.
void TestMainWindow::dialogBoxesSpeak_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("name");
    QTest::newRow("width") << "txtWidth"
                           << "Width in Pixels";
    QTest::newRow("height") << "txtHeight"
                            << "Height in Pixels";
    QTest::newRow("text to draw") << "Text1"
                                  << "Text";
}

void TestMainWindow::dialogBoxesSpeak()
{
    QFETCH(QString, box);
    QFETCH(QString, name);
    AppFixture app;
    // Text1 is looked up in the text dialog and the other boxes in the new image options. The
    // casts give both branches of the conditional the same type.
    QWidget* dialog = box == "Text1" ? static_cast<QWidget*>(frmText::instance())
                                     : static_cast<QWidget*>(frmNewOptions::instance());
    auto* widget = dialog->findChild<QWidget*>(box);
    QVERIFY(widget);
    QAccessibleInterface* spoken = QAccessible::queryAccessibleInterface(widget);
    QVERIFY(spoken);
    QCOMPARE(spoken->text(QAccessible::Name), name);
}

// Places are x, y, width and height in twips, relative to the control's own parent. A control
// nested inside another therefore gives its place within that one, not within the panel.
void TestMainWindow::bottomPanelPlaces_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("twips");
    QTest::newRow("mseFore") << "mseFore" << QRect(135, 345, 375, 390);
    QTest::newRow("mseBack") << "mseBack" << QRect(390, 495, 360, 360);
    QTest::newRow("Command2") << "Command2" << QRect(555, 180, 375, 240);
    QTest::newRow("Command1") << "Command1" << QRect(2925, 90, 1590, 300);
    QTest::newRow("FrColor") << "FrColor" << QRect(2925, 405, 3675, 585);
    QTest::newRow("cboRetouch") << "cboRetouch" << QRect(4635, 90, 1950, 345);
    QTest::newRow("PicDrawWidth") << "PicDrawWidth" << QRect(6705, 135, 810, 810);
    QTest::newRow("cmdJump") << "cmdJump" << QRect(7650, 135, 645, 285);
    QTest::newRow("txtDrawWidth") << "txtDrawWidth" << QRect(7650, 450, 420, 330);
    QTest::newRow("UpDown1") << "UpDown1" << QRect(8055, 450, 255, 330);
    QTest::newRow("Text1") << "Text1" << QRect(8745, 180, 525, 285);
    QTest::newRow("txtS") << "txtS" << QRect(9375, 180, 450, 285);
    QTest::newRow("UpDownS") << "UpDownS" << QRect(9810, 180, 240, 285);
    QTest::newRow("Text2") << "Text2" << QRect(8460, 578, 855, 285);
    QTest::newRow("txtP") << "txtP" << QRect(9375, 555, 450, 330);
    QTest::newRow("UpDownP") << "UpDownP" << QRect(9810, 570, 255, 285);
    QTest::newRow("lblR") << "lblR" << QRect(495, 225, 510, 285);
    QTest::newRow("lblB") << "lblB" << QRect(2940, 225, 600, 285);
}

void TestMainWindow::bottomPanelPlaces()
{
    QFETCH(QString, name);
    QFETCH(QRect, twips);
    AppFixture app;
    auto* w = app.main->Picture1->findChild<QWidget*>(name);
    QVERIFY2(w, qPrintable(name));
    // Each of the four numbers is converted by itself, so rounding applies to width and height and
    // not to the right and bottom edges. At 96 dots per inch a pixel is 15 twips, which would turn
    // mseFore's 135, 345, 375, 390 into 9, 23, 25, 26. The 578 of Text2 does not divide evenly, so
    // the expected place must be rounded by the same function.
    const QRect px(twipsToPixels(twips.x()), twipsToPixels(twips.y()), twipsToPixels(twips.width()),
                   twipsToPixels(twips.height()));
    QCOMPARE(w->geometry(), px);
    QCOMPARE(app.main->Picture1->height(), twipsToPixels(1050));
}

void TestMainWindow::bottomPanelStartStates()
{
    AppFixture app;
    ColorPanel* p = app.main->Picture1;
    QCOMPARE(p->mseFore->backColor(), rgb24(0, 0, 0));
    QCOMPARE(p->mseBack->backColor(), rgb24(255, 255, 255));
    QCOMPARE(p->Command1->text(), QString("More Colors..."));
    QCOMPARE(p->Command1->toolTip(), QString("Left or Right Click for Back Color"));
    QCOMPARE(p->mseColor->toolTip(), QString("Left or Right Click to Pick Color"));
    QCOMPARE(p->FrColor->title(), QString("Color"));
    QCOMPARE(p->cmdJump->text(), QString("Go to"));
    QCOMPARE(p->cmdJump->toolTip(), QString("Last Used Setting"));
    QCOMPARE(p->txtDrawWidth->text(), QString("4"));
    QCOMPARE(p->txtS->text(), QString("10"));
    QCOMPARE(p->txtP->text(), QString("100"));
    QCOMPARE(p->Text1->text(), QString("Steps"));
    QCOMPARE(p->Text2->text(), QString("Pressure"));
    // Three characters are just enough for 100, the largest value of the spinner beside this box.
    QCOMPARE(p->txtS->maxLength(), 3);
    QCOMPARE(p->UpDown1->maximum(), 50);
    QCOMPARE(p->UpDownS->maximum(), 100);
    // The casts give the list one element type, which the loop needs because the controls are of
    // different classes.
    for (QWidget* hidden : {static_cast<QWidget*>(p->Text1), static_cast<QWidget*>(p->txtS),
                            static_cast<QWidget*>(p->UpDownS), static_cast<QWidget*>(p->Text2),
                            static_cast<QWidget*>(p->txtP), static_cast<QWidget*>(p->UpDownP)})
        QVERIFY2(!hidden->isVisible(), qPrintable(hidden->objectName()));
    // isVisible() is true only if the parents are shown as well, so this also requires the panel
    // and the main window to be on screen.
    for (QWidget* shown :
         {static_cast<QWidget*>(p->mseFore), static_cast<QWidget*>(p->mseColor),
          static_cast<QWidget*>(p->PicDrawWidth), static_cast<QWidget*>(p->txtDrawWidth)})
        QVERIFY2(shown->isVisible(), qPrintable(shown->objectName()));
    // The palette picture fills its box exactly.
    QCOMPARE(p->mseColor->size(), p->mseColor->surface().size());
}

void TestMainWindow::drawWidthDot()
{
    AppFixture app;
    const DrawingSurface& s = app.main->Picture1->PicDrawWidth->surface();
    // A 4-pixel round dot centred on (25, 25), white around it.
    QCOMPARE(s.Point(25, 25), rgb24(0, 0, 0));
    // One pixel off the centre diagonally is about 1.4 away, inside a radius of 2. The white
    // points at x = 20 and x = 30 are 5 away, so a dot drawn clearly too wide fails there.
    QCOMPARE(s.Point(24, 24), rgb24(0, 0, 0));
    QCOMPARE(s.Point(20, 25), rgb24(255, 255, 255));
    QCOMPARE(s.Point(30, 25), rgb24(255, 255, 255));
    QCOMPARE(s.Point(0, 0), rgb24(255, 255, 255));
}

// Each row names what lies at the pictures path, or how its parent folder is protected, before the
// main window is created.
void TestMainWindow::picturesFolder_data()
{
    QTest::addColumn<QString>("before");
    QTest::newRow("missing") << "missing";
    QTest::newRow("folder present") << "folder";
    QTest::newRow("file of that name") << "file";
    QTest::newRow("read-only base") << "readonly";
}

// Builds Form1 directly and not through the fixture, because the base folder has to be prepared
// before the constructor runs. Whatever it finds there, start-up must neither fail nor show a
// message.
void TestMainWindow::picturesFolder()
{
    QFETCH(QString, before);
    QTemporaryDir home;
    const QString pics = QDir(home.path()).filePath("KelbrinPics");
    if (before == "folder") {
        // The inner folder is a marker: if it is still there afterwards, the existing pictures
        // folder was left in place and not replaced by an empty one.
        QDir().mkpath(pics + "/keep");
    } else if (before == "file") {
        QFile f(pics);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("x");
    } else if (before == "readonly") {
        // Without write permission for the owner no entry can be created in the folder, so making
        // the pictures folder fails.
        QFile::setPermissions(home.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    }
    // Both the environment and the variables are set before Form1 exists, so that it starts up
    // against this temporary folder and with fresh values.
    qputenv("MORVANE_HOME", home.path().toLocal8Bit());
    ScriptedPrompts prompts;
    resetVariables();
    {
        // The inner block destroys the window before the folder is examined, so the checks see
        // what is left after a complete start and end.
        Form1 main; // must come up whatever the base folder allows
        QCOMPARE(main.windowTitle(), QString("Morvane"));
    }
    QVERIFY(prompts.messages.isEmpty());
    const QFileInfo info(pics);
    if (before == "missing") QVERIFY(info.isDir());
    if (before == "folder") QVERIFY(QFileInfo(pics + "/keep").isDir());
    if (before == "file") QVERIFY(info.isFile());
    if (before == "readonly") {
        // Write permission comes back before the check, which may leave the function early, so
        // that the temporary folder can still be cleaned out.
        QFile::setPermissions(home.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                               QFileDevice::ExeOwner);
        if (getuid() != 0) // root writes anywhere
            QVERIFY(!info.exists());
    }
}

// The rows fit n = floor(random * 100) + 1: 0.065 gives 6 + 1 = 7, 0.0599 gives 5 + 1 = 6, and the
// ends 0.0 and 0.9999 give 1 and 100. Of these only 7 opens the page.
void TestMainWindow::homePage_data()
{
    QTest::addColumn<double>("random");
    QTest::addColumn<int>("n");
    QTest::addColumn<bool>("opens");
    QTest::newRow("n = 7") << 0.065 << 7 << true;
    QTest::newRow("n = 6") << 0.0599 << 6 << false;
    QTest::newRow("n = 1") << 0.0 << 1 << false;
    QTest::newRow("n = 100") << 0.9999 << 100 << false;
}

// Replaces the random source and the opener with hooks, so the draw is fixed by the row and no
// browser is started; the address that would be opened is collected in a list.
void TestMainWindow::homePage()
{
    QFETCH(double, random);
    QFETCH(int, n);
    QFETCH(bool, opens);
    qputenv("MORVANE_HOME_PAGE", "https://home.example/");
    // This is a copy, not a reference, so it keeps the original hooks while homePageSeams() is
    // being changed.
    const HomePageSeams saved = homePageSeams();
    QStringList opened;
    homePageSeams().random = [random] { return random; };
    homePageSeams().open = [&opened](const QString& a) { opened << a; };
    QCOMPARE(OpenHomePage(), n);
    // The open hook refers to the local list opened, which ends with this function, so the hook
    // must not stay installed after it.
    homePageSeams() = saved;
    QCOMPARE(opened.size(), opens ? 1 : 0);
    if (opens) QCOMPARE(opened.first(), QString("https://home.example/"));
    // An empty setting switches the home page off.
    qputenv("MORVANE_HOME_PAGE", "");
    homePageSeams().random = [random] { return random; };
    homePageSeams().open = [&opened](const QString& a) { opened << a; };
    opened.clear();
    // Only the row with n = 7 opens a page in the first half, so it is the row in which this call
    // could open one and fail the check.
    OpenHomePage();
    homePageSeams() = saved;
    QVERIFY(opened.isEmpty());
}

void TestMainWindow::skinAppliedOnlyWhenPresent()
{
    QTemporaryDir home;
    qputenv("MORVANE_HOME", home.path().toLocal8Bit());
    // Passing null works here because the missing file is noticed before the window is used. A
    // change that touches the window first would crash on this line.
    QVERIFY(!ApplySkin(nullptr)); // no file: plain look, the window is not even touched
    QDir().mkpath(home.path() + "/x");
    QFile skin(home.path() + "/x/o.cjs");
    QVERIFY(skin.open(QIODevice::WriteOnly));
    skin.write("QToolBar { spacing: 2px; }");
    // Closing writes out the buffered text; without it ApplySkin might read an empty or partial
    // file.
    skin.close();
    QWidget w;
    QVERIFY(ApplySkin(&w));
    // The sheet is set on the application although a single widget was passed in, so it affects
    // every window.
    QCOMPARE(qApp->styleSheet(), QString("QToolBar { spacing: 2px; }"));
    // The application object outlives this test, so a sheet left on it would also style the
    // windows of the tests that follow.
    qApp->setStyleSheet(QString());
}

void TestMainWindow::lastWindowReturnsToolbarToNoImageState()
{
    AppFixture app;
    frmImage* image = app.newImage(50, 40);
    QVERIFY(app.command("save")->isVisible());
    QCOMPARE(app.main->menuBar()->actions().first()->text(), QString("&File"));
    QVERIFY(app.main->menuBar()->actions().size() > 1); // the image window's menus
    // The subwindow that frames the image is closed, as its close box would do, and not the image
    // widget inside it.
    image->subWindow()->close();
    // Closing is completed by the event loop, so these two checks poll until the state arrives or
    // the time limit is reached.
    QTRY_VERIFY(app.main->imageWindows().isEmpty());
    QTRY_VERIFY(!app.command("save")->isVisible());
    // The tag decides visibility: with no image open, exactly the actions tagged all remain.
    // Separators are included in the comparison.
    for (QAction* a : app.main->tbHorz->actions())
        QCOMPARE(a->isVisible(), buttonTag(a) == "all");
    // Both menu bars begin with File, so the number of menus is what shows that the main window's
    // own bar is back.
    QCOMPARE(app.main->menuBar()->actions().size(), 1);
}

// The cancel first row has a single answer for two changed windows, because Cancel ends the
// questions and the second window is never asked about.
void TestMainWindow::exitAsksEveryChangedWindow_data()
{
    QTest::addColumn<QList<int>>("answers"); // MsgAnswer per changed window, in order
    QTest::addColumn<bool>("quits");
    QTest::newRow("no, no") << QList<int>{int(MsgAnswer::No), int(MsgAnswer::No)} << true;
    QTest::newRow("no, cancel") << QList<int>{int(MsgAnswer::No), int(MsgAnswer::Cancel)} << false;
    QTest::newRow("cancel first") << QList<int>{int(MsgAnswer::Cancel)} << false;
}

void TestMainWindow::exitAsksEveryChangedWindow()
{
    QFETCH(QList<int>, answers);
    QFETCH(bool, quits);
    AppFixture app;
    app.newImage(30, 30, "Image 1")->setDirty();
    app.newImage(30, 30, "Image 2")->setDirty();
    for (int a : answers)
        app.prompts.answers.enqueue(MsgAnswer(a));
    app.main->close();
    // One question for each answer: fewer means a changed window was skipped, more means the
    // questions went on after a Cancel.
    QCOMPARE(app.prompts.messages.size(), answers.size());
    for (const RecordedMessage& m : app.prompts.messages) {
        QVERIFY(m.text.startsWith("Do you wish to save changes to: Image "));
        QCOMPARE(m.buttons, MsgButtons::YesNoCancel);
    }
    QTRY_COMPARE(app.main->imageWindows().isEmpty(), quits);
}

// Exit closes the windows from the front without activating any on the way: a window closed
// from under the others has all of them redrawn, and each activation passes over every window,
// which with many windows made Exit take minutes. The front window is asked first.
void TestMainWindow::exitClosesFrontFirst()
{
    AppFixture app;
    QList<frmImage*> windows;
    for (int i = 1; i <= 4; ++i) {
        windows << app.newImage(20, 20, QString("Image %1").arg(i));
        windows.last()->setDirty();
    }
    // The windows were made in the order 1, 2, 3, 4, so bringing 2 forward gives 2, 4, 3, 1 from
    // front to back. That is the order the questions must follow.
    app.main->mdiArea()->setActiveSubWindow(windows[1]->subWindow()); // Image 2 to the front
    int activations = 0;
    // Connected only after the set-up, so creating and arranging the windows is not counted. The
    // signal also arrives with a null pointer when no window is active, and that adds nothing.
    connect(app.main->mdiArea(), &QMdiArea::subWindowActivated, this,
            [&activations](QMdiSubWindow* sw) { activations += sw != nullptr; });
    app.prompts.answers << MsgAnswer::No << MsgAnswer::No << MsgAnswer::Cancel;
    // The third answer is Cancel, so close() is refused. Images 2 and 4 have been closed by then,
    // while 3 and 1 stay.
    QVERIFY(!app.main->close());
    QCOMPARE(app.prompts.texts(), (QStringList{"Do you wish to save changes to: Image 2",
                                               "Do you wish to save changes to: Image 4",
                                               "Do you wish to save changes to: Image 3"}));
    // Closed windows are freed by deferred deletion, which normally waits for the event loop. No
    // loop runs here, so the events are delivered by hand before the windows are counted.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const QList<frmImage*> left = app.main->imageWindows();
    QCOMPARE(left.size(), 2);
    // The window whose question was cancelled is the one active afterwards. Windows are
    // activated only for their questions (each closing active window has the area activate
    // another once).
    QCOMPARE(app.main->activeImage()->caption(), QString("Image 3"));
    // With three questions at most 6 activations are allowed, two for each question.
    QVERIFY2(activations <= 2 * app.prompts.messages.size(),
             qPrintable(QString::number(activations)));
}

// While Exit asks about a window's changes that window is the active one, so the user sees the
// picture the question is about.
void TestMainWindow::exitShowsTheWindowItAsksAbout()
{
    AppFixture app;
    QList<frmImage*> windows;
    for (int i = 1; i <= 4; ++i)
        windows << app.newImage(20, 20, QString("Image %1").arg(i));
    // Images 1 and 3 are changed and the clean Image 4 is in front. From the front Exit passes 4
    // silently, asks about 3, passes 2 and asks about 1, so it has to activate a window that was
    // not active before.
    windows[0]->setDirty();
    windows[2]->setDirty();
    app.main->mdiArea()->setActiveSubWindow(windows[3]->subWindow());
    morvane::test::HookedPrompts hooked(app.prompts);
    QStringList activeWhenAsked;
    // The hook runs before the question is recorded and answered, which is the moment the user
    // would be looking at the picture.
    hooked.beforeMessage = [&] {
        frmImage* active = app.main->activeImage();
        activeWhenAsked << (active ? active->caption() : QString("none"));
    };
    int activations = 0;
    connect(app.main->mdiArea(), &QMdiArea::subWindowActivated, this,
            [&activations](QMdiSubWindow* sw) { activations += sw != nullptr; });
    app.prompts.answers << MsgAnswer::No << MsgAnswer::No;
    QVERIFY(app.main->close());
    QCOMPARE(app.prompts.texts(), (QStringList{"Do you wish to save changes to: Image 3",
                                               "Do you wish to save changes to: Image 1"}));
    QCOMPARE(activeWhenAsked, (QStringList{"Image 3", "Image 1"}));
}

// A picture saved on the way out lets events run: a window the user closes meanwhile is gone
// by the time Exit would come to it, and Exit goes on with the others.
void TestMainWindow::exitSurvivesWindowsClosedMeanwhile()
{
    AppFixture app;
    morvane::test::HookedPrompts hooked(app.prompts);
    frmImage* clean = app.newImage(20, 20, "Image 1");
    frmImage* last = app.newImage(20, 20, "Image 2");
    frmImage* front = app.newImage(20, 20, "Image 3");
    last->setDirty();
    front->setDirty();
    // A QPointer becomes null when its object is destroyed, so it can be tested after the window
    // has gone, where a plain pointer would dangle.
    QPointer<QMdiSubWindow> cleanWindow = clean->subWindow();
    // For the first question nothing is recorded yet, so the close of Image 1 is put on a timer
    // that fires once the save lets events run. Before the second question the closed window is
    // really deleted, so Exit comes to the rest of its list with one window already destroyed.
    hooked.beforeMessage = [&] {
        // While the front picture is written, the clean window's close box; the next question's
        // own event loop lets the closed window go.
        if (app.prompts.messages.isEmpty())
            QTimer::singleShot(0, cleanWindow, [&] { cleanWindow->close(); });
        else
            morvane::test::letClosedWindowsGo();
    };
    // Yes saves Image 3 and No discards Image 2, so one file answer is enough. Image 1 is
    // unchanged and never leads to a question.
    app.prompts.answers << MsgAnswer::Yes << MsgAnswer::No;
    app.prompts.fileAnswers.enqueue({true, app.home.filePath("front.bmp"), 2});
    QVERIFY(app.main->close());
    QCOMPARE(app.prompts.texts(), (QStringList{"Do you wish to save changes to: Image 3",
                                               "Do you wish to save changes to: Image 2"}));
    // Shows that the window was really destroyed; otherwise the test would not have reached the
    // case it is about.
    QVERIFY(!cleanWindow);
    QVERIFY(QFileInfo::exists(app.home.filePath("front.bmp")));
}

// Exit chosen again from the menu while Exit saves a picture on the way out (the save lets
// events run) leaves it to the Exit under way: a Cancel there still keeps the program running.
void TestMainWindow::exitChosenAgainWhileExiting()
{
    AppFixture app;
    frmImage* back = app.newImage(20, 20, "Image 1");
    frmImage* front = app.newImage(20, 20, "Image 2");
    back->setDirty();
    front->setDirty();
    app.main->mdiArea()->setActiveSubWindow(front->subWindow());
    QAction* exit = nullptr; // the main window's own, not an image window's
    // Several actions share this object name. The one whose grandparent is the main window is its
    // own; it is held directly because it is triggered while image windows are open.
    for (QAction* a : app.main->findChildren<QAction*>("mnuExit"))
        if (a->parent()->parent() == app.main.get()) exit = a;
    QVERIFY(exit);
    morvane::test::HookedPrompts hooked(app.prompts);
    // Only the first question starts the timer. Without that condition the second question would
    // trigger Exit yet again.
    hooked.beforeMessage = [&] {
        // Answered Yes: the second Exit arrives while the front picture is written.
        if (app.prompts.messages.isEmpty()) QTimer::singleShot(0, exit, &QAction::trigger);
    };
    app.prompts.answers << MsgAnswer::Yes << MsgAnswer::Cancel;
    app.prompts.fileAnswers.enqueue({true, app.home.filePath("front.bmp"), 2});
    // The Exit under way starts from the event loop, which then stops only if the program ends.
    QTimer::singleShot(0, app.main.get(), [&] {
        // trigger() returns only when this Exit has finished, with both questions and the nested
        // second Exit behind it. The exit code 7 is requested after that.
        exit->trigger();
        QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(7); });
    });
    // Getting 7 back means the loop was ended by the timer above and not by the program quitting,
    // so the Cancel was respected.
    QCOMPARE(QCoreApplication::exec(), 7);
    // Exactly two questions: had the second Exit run on its own, it would have asked about the
    // changed windows again.
    QCOMPARE(app.prompts.texts(), (QStringList{"Do you wish to save changes to: Image 2",
                                               "Do you wish to save changes to: Image 1"}));
    // Image 2 was saved and closed before the Cancel, so only the window whose question was
    // cancelled remains.
    QCOMPARE(app.main->imageWindows(), QList<frmImage*>{back});
}

// Supplies main() with a QApplication, which widgets need. The moc include after it is required
// because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_MAIN(TestMainWindow)
#include "test_mainwindow.moc"
