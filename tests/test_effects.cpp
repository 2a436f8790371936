// The Effects menu of the image window and the brightness and contrast dialog, driven through
// their real widgets: each change is one undo step and marks the window changed.

#include "app/ColorPanel.h"
#include "effects/EffectPicture.h"
#include "image/frmBrightContrast.h"
#include "support/AppFixture.h"
#include "support/PictureWords.h"
#include "support/WhileWriting.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QRandomGenerator>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTimer>
#include <cstring>

using namespace morvane;
using morvane::test::AppFixture;

using morvane::test::randomPicture;

namespace
{

// A window showing `picture` as a new one does: sized to it, with its base history step.
frmImage* windowWith(AppFixture& app, const QImage& picture, const QString& caption = "Image 1")
{
    // The caption is passed on because tests with two windows tell them apart by it, and the
    // message shown while a picture is being saved names it.
    frmImage* w = app.newImage(picture.width(), picture.height(), caption);
    // Automatic sizing goes on before the picture is set, so the canvas follows the picture's own
    // size. Choosing a tool later switches it off, which several tests below depend on.
    w->picImage->setAutoSize(true);
    w->picImage->surface().setPicture(picture);
    // Records the picture as the base step. undoCount() is therefore 1 before the first effect,
    // and every count checked below includes this step.
    w->UpdateUndo();
    return w;
}

// Reads the committed picture. Pixels drawn over it without a commit, such as a floating paste,
// show only in image(), so tests about what is in view read that instead.
QImage canvas(frmImage* w)
{
    return w->picImage->surface().picture();
}

// Finds the action by its object name, not its menu text, and triggers it as the menu would. If
// the name is unknown, the check fails and leaves the helper before the null action is used.
void effect(frmImage* w, const char* item)
{
    QAction* a = w->findChild<QAction*>(item);
    QVERIFY2(a, item);
    a->trigger();
}

// Clicks the real toolbar button rather than triggering the action, so a disabled or missing
// button shows up as a command that did not run.
void clickCommand(AppFixture& app, const char* key)
{
    QTest::mouseClick(app.main->tbHorz->widgetForAction(app.command(key)), Qt::LeftButton);
}

// Gives null while no dialog is loaded, so instance() is not called just to find out. Fetch the
// pointer again after a dialog has closed.
frmBrightContrast* dialog()
{
    return frmBrightContrast::isLoaded() ? frmBrightContrast::instance() : nullptr;
}

// Restores the effect seams whatever the test did with them.
struct SeamsReset {
    // Runs at the end of the scope, also when a failed check returns early, so a refused
    // allocation or a lowered limit cannot reach the next test. The tests declare it before their
    // AppFixture, so the seams are put back after the application's windows are gone.
    ~SeamsReset() { effectSeams() = EffectSeams(); }
};

} // namespace

// Each test builds its own AppFixture and windows, so no history, prompt or dialog carries over.
// Qt Test pairs a slot with the one of the same name ending in _data and runs it once per row.
class TestEffects : public QObject
{
    Q_OBJECT
private slots:
    void effectsMenu();
    void eachEffectIsOneStep_data();
    void eachEffectIsOneStep();
    void roundTripsKeepTheirSteps_data();
    void roundTripsKeepTheirSteps();
    void quarterTurnCorners();
    void undoWithAToolChosenBringsTheStepsSize_data();
    void undoWithAToolChosenBringsTheStepsSize();
    void undoKeepsAFloatingPasteInView_data();
    void undoKeepsAFloatingPasteInView();
    void onePixelPictures();
    void progressOnNarrowPictures_data();
    void progressOnNarrowPictures();
    void longTurnTakesNoOtherCommand();
    void failuresAreReported_data();
    void failuresAreReported();
    void grayscaleOfGrayStillRecords();

    void dialogOpens_data();
    void dialogOpens();
    void sliderShowsItsValue();
    void brightnessOkAndUndo();
    void brightnessThenContrastKeepsContrast();
    void contrastButtonValue();
    void closeBoxChangesNothing();
    void okGoesToActiveWindow();
    void okBringsThePreviewsSize();
    void okWithoutPreviewChangesNothing();
    void okWithoutImageWindow();
    void okWhileSavingSaysWhy();
    void panningPreviews();
    void reopeningKeepsRightPreview();
};

void TestEffects::effectsMenu()
{
    AppFixture app;
    windowWith(app, randomPicture(8, 6, 1));
    // Stays null when no top-level menu has exactly this text, mnemonic ampersand included; the
    // check after the loop then ends the test before the pointer is used.
    QMenu* effects = nullptr;
    for (QAction* a : app.main->menuBar()->actions())
        if (a->text() == "Effec&ts") effects = a->menu();
    QVERIFY(effects);
    QStringList items;
    for (QAction* a : effects->actions())
        if (!a->isSeparator()) items << a->text();
    // Compares order, spelling and ampersands exactly. Separators were left out of the list, so
    // only a change to the items themselves breaks this.
    QCOMPARE(items,
             QStringList({"Flip Horizonally (Mirror)", "Flip Vertically", "Rotate Right 90 Degrees",
                          "Rotate 180 Degrees", "Rotate Left 90 Degrees", "Adjust Brightness",
                          "Adjust Contrast", "&Soften", "&Clone", "G&litter", "&Grayscale"}));
}

// The size column is what a 7 x 5 picture must have afterwards: quarter turns swap the sides to 5
// x 7, the other effects keep them.
void TestEffects::eachEffectIsOneStep_data()
{
    QTest::addColumn<QString>("item");
    QTest::addColumn<QSize>("size");
    QTest::newRow("mirror") << "mnuHorz" << QSize(7, 5);
    QTest::newRow("vertical") << "mnuVert" << QSize(7, 5);
    QTest::newRow("right") << "mnu90" << QSize(5, 7);
    QTest::newRow("half") << "mnu180" << QSize(7, 5);
    QTest::newRow("left") << "mnu270" << QSize(5, 7);
    QTest::newRow("gray") << "mnuGray" << QSize(7, 5);
}

void TestEffects::eachEffectIsOneStep()
{
    QFETCH(QString, item);
    QFETCH(QSize, size);
    AppFixture app;
    // The sides differ so that a turn which forgets to swap them is caught, and random pixels make
    // sure that each effect visibly changes the picture.
    const QImage start = randomPicture(7, 5, 4);
    frmImage* w = windowWith(app, start);
    // Recording the base step must not mark the window changed; otherwise the check after the
    // effect would prove nothing.
    QVERIFY(!w->isDirty());
    effect(w, qPrintable(item));
    QCOMPARE(w->picImage->surface().size(), size);
    // The surface and the widget that shows it have separate sizes, and both must follow the
    // effect.
    QCOMPARE(w->picImage->size(), size);
    MORVANE_PICTURES_DIFFER(canvas(w), start, Words);
    MORVANE_COMPARE_PICTURES(w->picTemp->surface().picture(), canvas(w),
                             Words); // the work buffer holds it
    QVERIFY(w->isDirty());
    // The base step plus one for the effect, however many passes the effect needed.
    QCOMPARE(w->undoCount(), 2);
    QVERIFY(app.command("undo")->isEnabled());
    clickCommand(app, "undo");
    MORVANE_COMPARE_PICTURES(canvas(w), start, Words);
    QCOMPARE(w->picImage->size(), start.size());
    // Undo brings the pixels back but leaves the changed mark set.
    QVERIFY(w->isDirty());
    clickCommand(app, "redo");
    QCOMPARE(w->picImage->surface().size(), size);
}

void TestEffects::roundTripsKeepTheirSteps_data()
{
    QTest::addColumn<QStringList>("items");
    QTest::newRow("four right turns") << QStringList{"mnu90", "mnu90", "mnu90", "mnu90"};
    QTest::newRow("right then left") << QStringList{"mnu90", "mnu270"};
    QTest::newRow("two half turns") << QStringList{"mnu180", "mnu180"};
    QTest::newRow("two mirrors") << QStringList{"mnuHorz", "mnuHorz"};
    QTest::newRow("two vertical flips") << QStringList{"mnuVert", "mnuVert"};
}

void TestEffects::roundTripsKeepTheirSteps()
{
    QFETCH(QStringList, items);
    AppFixture app;
    const QImage start = randomPicture(9, 4, 8);
    frmImage* w = windowWith(app, start);
    // Each row is a chain of effects that cancels out. Four right turns take 9 x 4 through 4 x 9,
    // 9 x 4 and 4 x 9 back to 9 x 4, so a single lost or shifted pixel shows in the comparison.
    for (const QString& item : items)
        effect(w, qPrintable(item));
    MORVANE_COMPARE_PICTURES(canvas(w), start, Words);
    // A step is recorded even when the picture ends up equal to an earlier one: four turns give 1
    // + 4 = 5 steps, and the running step number agrees.
    QCOMPARE(w->undoCount(), 1 + int(items.size()));
    QCOMPARE(w->uniqueNum(), 1 + int(items.size()));
}

// Fixes the direction of the turns, which the round trips cannot do: swapping left and right would
// still cancel out there.
void TestEffects::quarterTurnCorners()
{
    AppFixture app;
    const QImage start = randomPicture(300, 200, 9);
    frmImage* w = windowWith(app, start);
    effect(w, "mnu90");
    // A reference to the live surface, not a copy, so the later checks through it see the state
    // after each undo and turn.
    const DrawingSurface& s = w->picImage->surface();
    QCOMPARE(s.size(), QSize(200, 300));
    // A right turn takes the pixel at (x, y) from (y, 199 - x) of the 300 x 200 start: the new top
    // left comes from the old bottom left, and the new top right from the old top left.
    QCOMPARE(s.Point(0, 0), fromQRgb(start.pixel(0, 199)));
    QCOMPARE(s.Point(199, 0), fromQRgb(start.pixel(0, 0)));
    clickCommand(app, "undo"); // automatic sizing is on: the size comes back too
    QCOMPARE(w->picImage->size(), QSize(300, 200));
    effect(w, "mnu270");
    // A left turn goes the other way: the new top left is the old top right, at x = 299.
    QCOMPARE(s.Point(0, 0), fromQRgb(start.pixel(299, 0)));
    // With a tool chosen the canvas sizes no longer follow undo, but a turn still takes its size.
    QTest::mouseClick(app.main->tbVert->widgetForAction(app.tool("brush")), Qt::LeftButton);
    QVERIFY(!w->picImage->autoSize());
    effect(w, "mnu90");
    QCOMPARE(s.size(), QSize(300, 200));
    QVERIFY(!w->picImage->autoSize());
}

// Choosing a tool switches automatic sizing off; Undo and Redo still give the canvas the size of
// the step they show, so no row or column of the picture is lost and nothing is padded. While
// magnified, the true-size picture behind the view does the same.
void TestEffects::undoWithAToolChosenBringsTheStepsSize_data()
{
    // Factor 1 stands for an unmagnified canvas with the brush chosen; factor 2 is reached by one
    // click with the magnify tool. Both leave automatic sizing off.
    QTest::addColumn<int>("factor");
    QTest::newRow("brush chosen") << 1;
    QTest::newRow("magnified") << 2;
}

void TestEffects::undoWithAToolChosenBringsTheStepsSize()
{
    QFETCH(int, factor);
    AppFixture app;
    const QImage start = randomPicture(30, 20, 12);
    frmImage* w = windowWith(app, start);
    // The turn is made while automatic sizing is still on, so the history holds two steps of
    // different sizes, 30 x 20 and 20 x 30, before a tool is chosen.
    effect(w, "mnu90");
    const QImage turned = canvas(w);
    QCOMPARE(turned.size(), QSize(20, 30));
    if (factor == 1) {
        QTest::mouseClick(app.main->tbVert->widgetForAction(app.tool("brush")), Qt::LeftButton);
    } else {
        QTest::mouseClick(app.main->tbVert->widgetForAction(app.tool("magnify")), Qt::LeftButton);
        QTest::mouseClick(w->picImage, Qt::LeftButton, {}, QPoint(5, 5));
        QCOMPARE(w->magnifyFactor(), double(factor));
    }
    QVERIFY(!w->picImage->autoSize());
    // The picture at its true size: the canvas itself, or what the view shows enlarged.
    const auto truePicture = [&] {
        // Uses image() so that the check covers what is actually in view, not only what was
        // committed.
        return factor == 1 ? w->picImage->surface().image() : w->picOrig->surface().image();
    };
    QTest::keySequence(w->picImage, QKeySequence("Ctrl+Z"));
    // At factor 2 the view of the 30 x 20 start must be 60 x 40, and after the redo the turned
    // picture must show as 40 x 60.
    QCOMPARE(w->picImage->surface().size(), start.size() * factor);
    MORVANE_COMPARE_PICTURES(truePicture(), start, Words);
    QCOMPARE(w->picImage->size(), start.size() * factor);
    QTest::keySequence(w->picImage, QKeySequence("Ctrl+Y"));
    QCOMPARE(w->picImage->surface().size(), turned.size() * factor);
    MORVANE_COMPARE_PICTURES(truePicture(), turned, Words);
    QVERIFY(!w->picImage->autoSize()); // the setting itself stays as the tool left it
    // The next step is the whole picture too.
    QTest::keySequence(w->picImage, QKeySequence("Ctrl+Z"));
    effect(w, "mnuVert");
    // The recorded step must be at true size, 30 x 20, also when the effect was chosen on the
    // magnified view; a step taken from the view would be 60 x 40.
    MORVANE_COMPARE_PICTURES(w->history().current().toImage(), start.mirrored(false, true), Words);
}

// A paste still floating when a turn is undone stays in view, magnified or not: its frame is
// still there and a drop would put it in, so the view must show it.
void TestEffects::undoKeepsAFloatingPasteInView_data()
{
    // Each click with the magnify tool raises the factor by one, so two clicks give 300 %. With no
    // click the factor reads 0, not 1.
    QTest::addColumn<int>("zoomClicks");
    QTest::newRow("100 %") << 0;
    QTest::newRow("300 %") << 2;
}

void TestEffects::undoKeepsAFloatingPasteInView()
{
    QFETCH(int, zoomClicks);
    AppFixture app;
    frmImage* w = windowWith(app, randomPicture(30, 20, 3));
    QTest::mouseClick(app.main->tbVert->widgetForAction(app.tool("magnify")), Qt::LeftButton);
    for (int i = 0; i < zoomClicks; ++i)
        QTest::mouseClick(w->picImage, Qt::LeftButton, {}, QPoint(5, 5));
    QCOMPARE(w->magnifyFactor(), zoomClicks ? 3.0 : 0.0);
    QGuiApplication::clipboard()->setImage(randomPicture(8, 6, 4));
    w->setHorzButtons();
    clickCommand(app, "paste");
    QVERIFY(vars().ToolState.PasteFloating);
    // Taken with the paste floating, through image(), because the committed picture does not
    // contain it yet.
    const QImage withPaste = w->picImage->surface().image();
    effect(w, "mnu90");
    QTest::keySequence(w->picImage, QKeySequence("Ctrl+Z"));
    // The tool state and the visible frame must both survive the turn and its undo; the picture
    // comparison then shows that the pasted pixels are inside that frame again.
    QVERIFY(vars().ToolState.PasteFloating && w->shRect->isVisible());
    MORVANE_COMPARE_PICTURES(w->picImage->surface().image(), withPaste, Words);
}

void TestEffects::onePixelPictures()
{
    AppFixture app;
    // One-pixel sides are where loops over halves, pairs or neighbouring rows have nothing to work
    // on.
    for (const QSize size : {QSize(1, 6), QSize(6, 1), QSize(1, 1)}) {
        const QImage start = randomPicture(size.width(), size.height(), 12);
        frmImage* w = windowWith(app, start, QString("Image %1").arg(size.width()));
        // The list holds one turn to the right and one to the left, so the size after all six
        // effects is the starting size again.
        for (const char* item : {"mnuHorz", "mnuVert", "mnu90", "mnu180", "mnu270", "mnuGray"})
            effect(w, item);
        QCOMPARE(w->picImage->surface().size(), size);
        // The base step plus six effects. Mirroring a picture one pixel wide changes nothing, yet
        // still counts as a step.
        QCOMPARE(w->undoCount(), 7);
        QVERIFY(app.prompts.messages.isEmpty());
    }
}

void TestEffects::progressOnNarrowPictures_data()
{
    QTest::addColumn<QString>("item");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QList<int>>("values");
    QTest::newRow("quarter turn, 4 wide") << "mnu90" << QSize(4, 30) << QList<int>{0};
    QTest::newRow("half turn, 3 high") << "mnu180" << QSize(30, 3) << QList<int>{0};
    // The expected values fit a report at every fifth column, rounded to the nearest percent: 0, 5
    // and 10 of 11 give 0, 45.45 and 90.9, so 0, 45 and 91. Pictures with fewer than six lines
    // report only 0.
    QTest::newRow("left turn, 11 wide") << "mnu270" << QSize(11, 2) << QList<int>{0, 45, 91};
}

void TestEffects::progressOnNarrowPictures()
{
    QFETCH(QString, item);
    QFETCH(QSize, size);
    QFETCH(QList<int>, values);
    AppFixture app;
    frmImage* w = windowWith(app, randomPicture(size.width(), size.height(), 2));
    // A progress bar signals only when its value changes, so it is moved off 0 first; otherwise
    // the opening 0 would go unseen. The spy is attached afterwards, so 50 is not in its list.
    app.main->PB->setValue(50);
    QSignalSpy moves(app.main->PB, &QProgressBar::valueChanged);
    effect(w, qPrintable(item));
    QList<int> seen;
    for (const auto& args : moves)
        seen << args.at(0).toInt();
    QCOMPARE(seen, values);
    QVERIFY(!app.main->PB->isVisible());
}

void TestEffects::longTurnTakesNoOtherCommand()
{
    SeamsReset reset;
    effectSeams().longWorkPixels = 1; // every picture counts as long work
    AppFixture app;
    const QImage start = randomPicture(6, 4, 3);
    frmImage* w = windowWith(app, start);
    // A QPointer turns null when the window is deleted, so it can be tested after the close
    // request without touching a dead object.
    QPointer<QMdiSubWindow> sw = w->subWindow();
    bool progressShown = false, waitPointer = false;
    connect(app.main->PB, &QProgressBar::valueChanged, this, [&] {
        // Both flags are sampled while the turn reports progress, since the bar and the wait
        // pointer are gone again by the time the effect returns.
        progressShown = app.main->PB->isVisible();
        waitPointer = QGuiApplication::overrideCursor() != nullptr;
    });
    // Commands that arrive while the turn lets events run: a close, a second turn, a gray.
    QTimer::singleShot(0, this, [&] {
        // All three requests must be refused because the window is still working. The timer is set
        // before the turn and fires only once events are run, which puts the requests in the
        // middle of it.
        if (sw) sw->close();
        effect(w, "mnu90");
        effect(w, "mnuGray");
    });
    effect(w, "mnu90");
    QVERIFY(progressShown);
    QVERIFY(waitPointer);
    // Lets pending events run, so a close that was merely put off would show as a null window
    // pointer below.
    QTest::qWait(20);
    QVERIFY(sw);                                          // still open
    QCOMPARE(w->picImage->surface().size(), QSize(4, 6)); // turned once
    QCOMPARE(w->undoCount(), 2);
    QVERIFY(!app.main->PB->isVisible());
    QVERIFY(!QGuiApplication::overrideCursor());
    QVERIFY(!w->effectRunning());
    // Afterwards the window takes commands again.
    effect(w, "mnu270");
    // A left turn undoes the single right turn. Had a nested turn or gray slipped in, the start
    // would not come back.
    MORVANE_COMPARE_PICTURES(canvas(w), start, Words);
}

void TestEffects::failuresAreReported_data()
{
    QTest::addColumn<QString>("item");
    QTest::newRow("mirror") << "mnuHorz";
    QTest::newRow("vertical") << "mnuVert";
    QTest::newRow("right") << "mnu90";
    QTest::newRow("half") << "mnu180";
    QTest::newRow("gray") << "mnuGray";
}

void TestEffects::failuresAreReported()
{
    QFETCH(QString, item);
    SeamsReset reset;
    AppFixture app;
    const QImage start = randomPicture(8, 5, 5);
    frmImage* w = windowWith(app, start);
    // Refuses every request whatever its size, so each effect fails at its first allocation that
    // goes through the seam.
    effectSeams().refuseAllocation = [](qint64) { return true; };
    effectSeams().longWorkPixels = 1; // with the wait pointer up
    effect(w, qPrintable(item));
    QCOMPARE(app.prompts.texts(), QStringList{"Error # 7 Out of memory"});
    // The failure leaves the normal path while the wait pointer is up, so the pointer and the bar
    // must be put back on that path too.
    QVERIFY(!QGuiApplication::overrideCursor());
    QVERIFY(!app.main->PB->isVisible());
    MORVANE_COMPARE_PICTURES(canvas(w), start, Words);
    // Checked besides the committed picture, because a half-finished pass could have drawn on the
    // canvas without committing.
    MORVANE_COMPARE_PICTURES(w->picImage->surface().image(), start, Words);
    QCOMPARE(w->undoCount(), 1);
    QVERIFY(!w->isDirty());
    // For the two flips the work buffer must also stay empty: it takes a result only once the
    // effect has succeeded.
    if (item.startsWith("mnuHorz") || item.startsWith("mnuVert"))
        QVERIFY(w->picTemp->surface().picture().isNull());
}

void TestEffects::grayscaleOfGrayStillRecords()
{
    AppFixture app;
    QImage start(4, 1, QImage::Format_RGB32);
    // The channels are averaged and rounded to the nearest: 61 / 3 = 20.33 gives 20, 255 / 3 gives
    // 85, 2 / 3 = 0.67 gives 1 and 4 / 3 = 1.33 gives 1. The third pixel would be 0 if the
    // fraction were cut off.
    const int channels[4][3] = {{10, 20, 31}, {255, 0, 0}, {1, 1, 0}, {2, 2, 0}};
    for (int x = 0; x < 4; ++x)
        start.setPixel(x, 0, toQRgb(rgb24(channels[x][0], channels[x][1], channels[x][2])));
    frmImage* w = windowWith(app, start);
    effect(w, "mnuGray");
    const DrawingSurface& s = w->picImage->surface();
    QCOMPARE(QList<int>({s.Point(0, 0), s.Point(1, 0), s.Point(2, 0), s.Point(3, 0)}),
             QList<int>({rgb24(20, 20, 20), rgb24(85, 85, 85), rgb24(1, 1, 1), rgb24(1, 1, 1)}));
    // A deep copy, so the second pass cannot alter what it is compared with.
    const QImage gray = canvas(w).copy();
    // Cleared so that the mark seen after the second pass can only come from that pass, although
    // it changes no pixel.
    w->setDirtyFlag(false);
    effect(w, "mnuGray");
    MORVANE_COMPARE_PICTURES(canvas(w), gray, Words);
    QVERIFY(w->isDirty());
    QCOMPARE(w->undoCount(), 3);
}

// Names starting with "mnu" are menu actions; the others are entries of the retouch list and take
// the other branch of the test.
void TestEffects::dialogOpens_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("Adjust Brightness") << "mnuBright";
    QTest::newRow("Adjust Contrast") << "mnuConstrast";
    QTest::newRow("retouch list: Brightness") << "Brightness";
    QTest::newRow("retouch list: Contrast") << "Contrast";
}

void TestEffects::dialogOpens()
{
    QFETCH(QString, how);
    AppFixture app;
    const QImage start = randomPicture(30, 20, 6);
    frmImage* w = windowWith(app, start);
    QVERIFY(!frmBrightContrast::isLoaded());
    if (how.startsWith("mnu")) {
        effect(w, qPrintable(how));
    } else {
        QTest::mouseClick(app.main->tbVert->widgetForAction(app.tool("retouch")), Qt::LeftButton);
        QComboBox* list = app.main->Picture1->cboRetouch;
        // Puts the list on the entry before the wanted one, so the key press moves onto it as a
        // user would. A combo box sends activated() for the key, not for an index set in code.
        list->setCurrentIndex(list->findText(how) - 1);
        QTest::keyClick(list, Qt::Key_Down);
        QCOMPARE(list->currentText(), how);
    }
    frmBrightContrast* d = dialog();
    QVERIFY(d);
    QVERIFY(QTest::qWaitForWindowExposed(d));
    QCOMPARE(d->windowTitle(), QString("Set Brightness or Contrast"));
    QVERIFY(!d->isModal());
    QVERIFY(d->windowFlags() & Qt::WindowStaysOnTopHint);
    QVERIFY(!(d->windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
    // Equal minimum and maximum sizes mean that the dialog cannot be resized.
    QCOMPARE(d->minimumSize(), d->maximumSize());
    MORVANE_COMPARE_PICTURES(d->Picture2->surface().picture(), start, Words);
    QCOMPARE(d->Picture2->size(), start.size());
    // Picture2 holds the untouched picture and Picture1 the result of a pass, so Picture1 stays
    // empty until one of the change buttons is used.
    QCOMPARE(d->Picture1->surface().size(), QSize(0, 0));
    QCOMPARE(d->Picture1->pos(), QPoint(0, 0));
    QCOMPARE(d->Picture2->pos(), QPoint(0, 0));
    QCOMPARE(d->HScroll1->value(), 0);
    QCOMPARE(d->HScroll1->minimum(), -100);
    QCOMPARE(d->HScroll1->maximum(), 100);
    QCOMPARE(d->HScroll1->pageStep(), 5);
    QCOMPARE(d->txtVal->text(), QString("0"));
    QCOMPARE(d->findChild<QLabel*>("Label1")->text(), QString("Less"));
    QCOMPARE(d->findChild<QLabel*>("Label2")->text(), QString("More"));
    QCOMPARE(QStringList({d->PushButton10->text(), d->PushButton1->text(), d->PushButton2->text()}),
             QStringList({"Change Contrast", "Change Brightness", "Ok"}));
    QCOMPARE(d->Picture2->cursor().shape(), Qt::BitmapCursor);
}

void TestEffects::sliderShowsItsValue()
{
    AppFixture app;
    frmImage* w = windowWith(app, randomPicture(10, 10, 1));
    effect(w, "mnuBright");
    frmBrightContrast* d = dialog();
    QTest::keyClick(d->HScroll1, Qt::Key_End);
    QCOMPARE(d->txtVal->text(), QString("100"));
    // The arrow at the left end steps by one.
    const QPoint leftArrow(2, d->HScroll1->height() / 2);
    QTest::mouseClick(d->HScroll1, Qt::LeftButton, {}, leftArrow);
    QCOMPARE(d->txtVal->text(), QString("99"));
    QTest::keyClick(d->HScroll1, Qt::Key_Home);
    QCOMPARE(d->txtVal->text(), QString("-100"));
}

void TestEffects::brightnessOkAndUndo()
{
    AppFixture app;
    QImage start(6, 3, QImage::Format_RGB32);
    start.fill(toQRgb(rgb24(100, 155, 200)));
    frmImage* w = windowWith(app, start);
    effect(w, "mnuBright");
    frmBrightContrast* d = dialog();
    QTest::keyClick(d->HScroll1, Qt::Key_End);
    QTest::mouseClick(d->PushButton1, Qt::LeftButton);
    QCOMPARE(d->Picture1->surface().size(), start.size());
    // Brightness adds the slider value to each channel and stops at 255: 100 becomes 200, 155
    // becomes 255, and 200 would be 300 and is held at 255.
    QCOMPARE(d->Picture1->surface().Point(5, 2), rgb24(200, 255, 255));
    MORVANE_COMPARE_PICTURES(canvas(w), start, Words); // nothing reaches the picture before Ok
    QVERIFY(!w->isDirty());
    QTest::mouseClick(d->PushButton2, Qt::LeftButton);
    // The dialog may go away only after events have run, so this waits instead of checking once.
    QTRY_VERIFY(!frmBrightContrast::isLoaded());
    QCOMPARE(w->picImage->surface().Point(0, 0), rgb24(200, 255, 255));
    QCOMPARE(w->undoCount(), 2);
    QVERIFY(w->isDirty());
    clickCommand(app, "undo");
    MORVANE_COMPARE_PICTURES(canvas(w), start, Words);
}

void TestEffects::brightnessThenContrastKeepsContrast()
{
    AppFixture app;
    QImage start(5, 2, QImage::Format_RGB32);
    start.fill(toQRgb(rgb24(128, 127, 250)));
    frmImage* w = windowWith(app, start);
    effect(w, "mnuConstrast");
    frmBrightContrast* d = dialog();
    QTest::keyClick(d->HScroll1, Qt::Key_End); // v = 100, s = -20
    QTest::mouseClick(d->PushButton1, Qt::LeftButton);
    QTest::mouseClick(d->PushButton10, Qt::LeftButton);
    // Contrast moves channels of 128 and more away from those below: 128 + 20 = 148, 127 - 20 =
    // 107, and 250 + 20 is held at 255. It works on the original picture; applied on top of the
    // brightness pass, the first channel would be 248.
    QCOMPARE(d->Picture1->surface().Point(0, 0), rgb24(148, 107, 255));
    QTest::mouseClick(d->PushButton2, Qt::LeftButton);
    QCOMPARE(w->picImage->surface().Point(4, 1), rgb24(148, 107, 255));
    // Two previews were made but only Ok records, so there is one step beyond the base.
    QCOMPARE(w->undoCount(), 2);
}

void TestEffects::contrastButtonValue()
{
    AppFixture app;
    QImage start(3, 3, QImage::Format_RGB32);
    start.fill(toQRgb(rgb24(130, 120, 128)));
    frmImage* w = windowWith(app, start);
    effect(w, "mnuConstrast");
    frmBrightContrast* d = dialog();
    // The shift is the slider value divided by -5, so -100 gives 20 and pulls the channels towards
    // the middle: 130 - 20 = 110, 120 + 20 = 140, 128 - 20 = 108.
    QTest::keyClick(d->HScroll1, Qt::Key_Home); // v = -100, s = 20
    // A click event whose button value does not read 1 does nothing.
    emit d->PushButton10->clicked(false);
    QVERIFY(!d->hasPreview());
    QCOMPARE(d->Picture1->surface().size(), QSize(0, 0));
    // The user's click sets the value; the handler puts it back to 0 before the pass.
    QSignalSpy value(d->PushButton10, &QPushButton::toggled);
    QTest::mouseClick(d->PushButton10, Qt::LeftButton);
    // Two changes: the click checks the button and the handler unchecks it. Without the second,
    // the next click would uncheck the button and be ignored.
    QCOMPARE(value.size(), 2);
    QVERIFY(!d->PushButton10->isChecked());
    QCOMPARE(d->Picture1->surface().Point(1, 1), rgb24(110, 140, 108));
    // Once more with the keyboard.
    QTest::keyClick(d->HScroll1, Qt::Key_End);
    d->PushButton10->setFocus();
    QTest::keyClick(d->PushButton10, Qt::Key_Space);
    // Again computed from the original 130, 120, 128 with the shift reversed. Working on from the
    // earlier preview would give 90, 160, 88.
    QCOMPARE(d->Picture1->surface().Point(1, 1), rgb24(150, 100, 148));
}

void TestEffects::closeBoxChangesNothing()
{
    AppFixture app;
    const QImage start = randomPicture(12, 7, 13);
    frmImage* w = windowWith(app, start);
    effect(w, "mnuBright");
    frmBrightContrast* d = dialog();
    QTest::keyClick(d->HScroll1, Qt::Key_End);
    QTest::mouseClick(d->PushButton1, Qt::LeftButton);
    QVERIFY(d->close());
    // Waits until the dialog has really gone, so the reopening below makes a new one rather than
    // showing this one again.
    QTRY_VERIFY(!frmBrightContrast::isLoaded());
    MORVANE_COMPARE_PICTURES(canvas(w), start, Words);
    QCOMPARE(w->undoCount(), 1);
    QVERIFY(!w->isDirty());
    // The next opening starts afresh.
    effect(w, "mnuBright");
    // Fetched anew, because the earlier pointer belonged to the closed dialog.
    d = dialog();
    QCOMPARE(d->HScroll1->value(), 0);
    QCOMPARE(d->txtVal->text(), QString("0"));
    QCOMPARE(d->Picture1->surface().size(), QSize(0, 0));
    QVERIFY(!d->hasPreview());
}

void TestEffects::okGoesToActiveWindow()
{
    AppFixture app;
    // The two pictures differ in size as well as colour, so the checks can tell whose pixels and
    // whose size arrived.
    QImage dark(4, 4, QImage::Format_RGB32), light(6, 5, QImage::Format_RGB32);
    dark.fill(toQRgb(rgb24(10, 10, 10)));
    light.fill(toQRgb(rgb24(240, 240, 240)));
    frmImage* a = windowWith(app, dark, "Image 1");
    frmImage* b = windowWith(app, light, "Image 2");
    // The second window was made last, so the first is made active explicitly before the dialog is
    // opened for it.
    app.main->mdiArea()->setActiveSubWindow(a->subWindow());
    effect(a, "mnuBright");
    frmBrightContrast* d = dialog();
    QTest::keyClick(d->HScroll1, Qt::Key_End);
    QTest::mouseClick(d->PushButton1, Qt::LeftButton);
    app.main->mdiArea()->setActiveSubWindow(b->subWindow());
    QCOMPARE(app.main->activeImage(), b);
    QTest::mouseClick(d->PushButton2, Qt::LeftButton);
    // The preview of the first picture lands in the window active now, with its size.
    QCOMPARE(b->picImage->surface().size(), QSize(4, 4));
    // 10 + 100 = 110 shows that the finished preview is copied over; recomputing from the second
    // picture would give 255.
    QCOMPARE(b->picImage->surface().Point(0, 0), rgb24(110, 110, 110));
    QCOMPARE(b->undoCount(), 2);
    QVERIFY(b->isDirty());
    MORVANE_COMPARE_PICTURES(canvas(a), dark, Words);
    QCOMPARE(a->undoCount(), 1);
    QVERIFY(!a->isDirty());
}

// The dialog is not modal: the picture can be turned while it is open, with a tool chosen, so
// automatic sizing is off. Ok still puts the whole preview in, with its size.
void TestEffects::okBringsThePreviewsSize()
{
    AppFixture app;
    const QImage start = randomPicture(12, 7, 15);
    frmImage* w = windowWith(app, start);
    QTest::mouseClick(app.main->tbVert->widgetForAction(app.tool("brush")), Qt::LeftButton);
    effect(w, "mnuBright");
    frmBrightContrast* d = dialog();
    QTest::keyClick(d->HScroll1, Qt::Key_End);
    QTest::mouseClick(d->PushButton1, Qt::LeftButton);
    const QImage preview = d->Picture1->surface().image();
    QCOMPARE(preview.size(), start.size());
    // The preview was made at 12 x 7 and the canvas is now 7 x 12, so Ok has to resize the canvas
    // instead of drawing into the size it finds.
    effect(w, "mnu90");
    const QImage turned = canvas(w);
    QCOMPARE(turned.size(), QSize(7, 12));
    QVERIFY(!w->picImage->autoSize());
    QTest::mouseClick(d->PushButton2, Qt::LeftButton);
    QCOMPARE(w->picImage->surface().size(), start.size());
    MORVANE_COMPARE_PICTURES(canvas(w), preview, Words);
    MORVANE_COMPARE_PICTURES(w->history().current().toImage(), preview,
                             Words); // the step is whole too
    QCOMPARE(w->picImage->size(), start.size());
    // The base, the turn and the Ok. Undoing the last one must bring the turned picture back, not
    // the start.
    QCOMPARE(w->undoCount(), 3);
    QVERIFY(!w->picImage->autoSize());
    clickCommand(app, "undo");
    MORVANE_COMPARE_PICTURES(canvas(w), turned, Words);
}

void TestEffects::okWithoutPreviewChangesNothing()
{
    AppFixture app;
    const QImage start = randomPicture(9, 9, 14);
    frmImage* w = windowWith(app, start);
    effect(w, "mnuBright");
    // Moving the slider alone makes no preview; only the change buttons do. Ok then has nothing to
    // put in and just closes.
    QTest::keyClick(dialog()->HScroll1, Qt::Key_End);
    QTest::mouseClick(dialog()->PushButton2, Qt::LeftButton);
    QTRY_VERIFY(!frmBrightContrast::isLoaded());
    MORVANE_COMPARE_PICTURES(canvas(w), start, Words);
    QCOMPARE(w->picImage->surface().size(), start.size());
    QCOMPARE(w->undoCount(), 1);
    QVERIFY(!w->isDirty());
}

void TestEffects::okWithoutImageWindow()
{
    AppFixture app;
    frmImage* w = windowWith(app, randomPicture(9, 9, 15));
    effect(w, "mnuBright");
    frmBrightContrast* d = dialog();
    QTest::mouseClick(d->PushButton1, Qt::LeftButton);
    // The picture's window closes while the dialog stays open.
    QVERIFY(w->subWindow()->close());
    // The window has no unsaved change, so it closes without a question, and the empty prompt list
    // checked below covers this close as well.
    QTRY_VERIFY(app.main->imageWindows().isEmpty());
    QVERIFY(frmBrightContrast::isLoaded());
    // A pass reads the dialog's own copy in Picture2, so it does not need the window the picture
    // came from.
    QTest::mouseClick(d->PushButton10, Qt::LeftButton); // the previews still work
    QTest::mouseClick(d->PushButton2, Qt::LeftButton);
    QTRY_VERIFY(!frmBrightContrast::isLoaded());
    QVERIFY(app.prompts.messages.isEmpty());
    // Closing the main window closes the dialog with the other secondary windows.
    effect(windowWith(app, randomPicture(4, 4, 1), "Image 2"), "mnuBright");
    QVERIFY(frmBrightContrast::isLoaded());
    QVERIFY(app.main->close());
    QTRY_VERIFY(!frmBrightContrast::isLoaded());
}

// Ok while the window's picture is being written cannot put the result in (the file read back
// would replace it): the dialog stays open and says why, and Ok once the picture is saved puts it
// in.
void TestEffects::okWhileSavingSaysWhy()
{
    AppFixture app;
    frmImage* w = windowWith(app, randomPicture(64, 400, 16));
    effect(w, "mnuBright");
    frmBrightContrast* d = dialog();
    QTest::keyClick(d->HScroll1, Qt::Key_End);
    QTest::mouseClick(d->PushButton1, Qt::LeftButton);
    // Kept from before the save, since the window's own picture may be replaced by the file read
    // back.
    const QImage preview = d->Picture1->surface().image();
    QObject scope;
    bool clickedWhileWriting = false;
    // The click runs from inside the save. The flag records that the window really was writing
    // then, so the test cannot pass on a click that came too late.
    morvane::test::whenWriting(&scope, w, [&] {
        clickedWhileWriting = w->isWriting();
        QTest::mouseClick(d->PushButton2, Qt::LeftButton);
    });
    // Queued before the save starts, because FileSaveAs() takes its file name from this answer.
    app.prompts.fileAnswers.enqueue({true, app.home.filePath("slow.gif"), 3});
    w->FileSaveAs();
    QVERIFY(clickedWhileWriting);
    QVERIFY(d->isVisible());
    QCOMPARE(app.prompts.texts(),
             QStringList{"Image 1 is being saved. Press Ok again when it has been saved."});
    // Read after the save, so the count compared below covers only what the second Ok adds.
    const int undos = w->undoCount();
    QTest::mouseClick(d->PushButton2, Qt::LeftButton);
    QVERIFY(!d->isVisible());
    QCOMPARE(w->undoCount(), undos + 1);
    MORVANE_COMPARE_PICTURES(canvas(w), preview, Words);
}

void TestEffects::panningPreviews()
{
    AppFixture app;
    frmImage* w = windowWith(app, randomPicture(400, 300, 16));
    effect(w, "mnuBright");
    frmBrightContrast* d = dialog();
    QVERIFY(QTest::qWaitForWindowExposed(d));
    // Makes the right preview as large as the left one, so there is something to grab in both
    // frames.
    QTest::mouseClick(d->PushButton1, Qt::LeftButton);
    // The pointer goes to points of the frame, wherever the preview under it has moved to.
    const auto moveTo = [](PictureBox* preview, QPoint inFrame) {
        // Mouse positions are relative to the widget, which moves with the drag. After the first
        // move the preview is at (-10, -5), so the frame point (5, 18) is (15, 23) inside it.
        QTest::mouseMove(preview, inFrame - preview->pos());
    };
    // Grab the left preview at (30, 30) of its frame and move the pointer by (-25, -12).
    QTest::mousePress(d->Picture2, Qt::LeftButton, {}, QPoint(30, 30));
    moveTo(d->Picture2, QPoint(20, 25));
    moveTo(d->Picture2, QPoint(5, 18));
    QTest::mouseRelease(d->Picture2, Qt::LeftButton, {}, QPoint(5, 18) - d->Picture2->pos());
    // The offset is the pointer's whole way in the frame, (5, 18) - (30, 30). Adding up positions
    // relative to the moving preview would give something else.
    QCOMPARE(d->Picture2->pos(), QPoint(-25, -12));
    QCOMPARE(d->Picture1->pos(), QPoint(0, 0));
    // A move after the release drags nothing; the right preview pans the same way.
    moveTo(d->Picture2, QPoint(50, 50));
    QCOMPARE(d->Picture2->pos(), QPoint(-25, -12));
    QTest::mousePress(d->Picture1, Qt::RightButton, {}, QPoint(10, 10));
    moveTo(d->Picture1, QPoint(-30, 40));
    QTest::mouseRelease(d->Picture1, Qt::RightButton, {}, QPoint(-30, 40) - d->Picture1->pos());
    // (-30, 40) - (10, 10): the right button drags too, and the preview may be pulled below the
    // top edge of its frame.
    QCOMPARE(d->Picture1->pos(), QPoint(-40, 30));
}

void TestEffects::reopeningKeepsRightPreview()
{
    AppFixture app;
    QImage first(5, 5, QImage::Format_RGB32), second(3, 2, QImage::Format_RGB32);
    first.fill(toQRgb(rgb24(50, 50, 50)));
    second.fill(toQRgb(rgb24(200, 0, 0)));
    frmImage* a = windowWith(app, first, "Image 1");
    effect(a, "mnuBright");
    frmBrightContrast* d = dialog();
    QTest::keyClick(d->HScroll1, Qt::Key_End);
    QTest::mouseClick(d->PushButton1, Qt::LeftButton);
    frmImage* b = windowWith(app, second, "Image 2");
    effect(b, "mnuConstrast");
    // Choosing the command for another window while the dialog is open reuses it and only replaces
    // the left preview.
    QCOMPARE(dialog(), d);
    MORVANE_COMPARE_PICTURES(d->Picture2->surface().picture(), second, Words);
    // 50 + 100 = 150 is still the pass made from the first picture. The slider keeps its value as
    // well, unlike after closing and opening again.
    QCOMPARE(d->Picture1->surface().Point(0, 0), rgb24(150, 150, 150));
    QCOMPARE(d->HScroll1->value(), 100);
}

// The tests click real widgets, so they need the full application object that this macro creates
// when Qt Widgets is in use.
QTEST_MAIN(TestEffects)
#include "test_effects.moc"
