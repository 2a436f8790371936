// The print preview window driven through the toolbar and its own menus: the page it shows, the
// zoom steps and scroll bars, 25 percent on activation, closing, printing to a PDF printer, and
// the PDF offered when there is no printer, also while windows close under the question.

#include "common/PromptService.h"
#include "print/PagePrinter.h"
#include "print/frmPrint.h"
#include "support/BarInput.h"
#include "support/HookedPrompts.h"
#include "support/PreviewHelpers.h"
#include "support/TestFiles.h"

#include <QDialog>
#include <QMenuBar>
#include <QPrinter>
#include <QScreen>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QWindow>
#include <cmath>
#include <functional>

using namespace morvane;
using namespace morvane::test;

namespace
{

// One pixel is 15 twips, 1440 to the inch at 96 pixels per inch: 12240 twips give 816 pixels.
// Rounding is to the nearest pixel, halves away from zero, so negative scroll offsets round like
// positive ones.
int px(double twips)
{
    return int(std::lround(twips / 15.0));
}

// The bar's 16-bit fields as the preview keeps them: from 0 toward a maximum that may lie below.
void checkBar(const OffsetScrollBar* bar, const BarRange& want)
{
    // A failed compare returns from this helper only. Qt Test records the failure, but the calling
    // test runs on.
    QCOMPARE(bar->offsetMaximum(), want.maximum);
    QCOMPARE(bar->pageStep(), want.largeStep);
    QCOMPARE(bar->singleStep(), want.smallStep);
}

// Compared as a whole with the recorded message, so a change of wording in the program has to be
// made here too.
const QString kNoPrinter = "No printer is available.\n\nSave the page as a PDF file instead?";

} // namespace

// Most tests open a picture with quadrantImage, get the preview from pressPrint and use its menu.
// They share two things beyond their own locals, the installed printer factory and the single
// preview, and cleanup() resets both.
class TestPrint : public QObject
{
    Q_OBJECT
private slots:
    void cleanup();
    void opensFromToolbar_data();
    void opensFromToolbar();
    void zoomSteps_data();
    void zoomSteps();
    void scrollsAt100Percent_data();
    void scrollsAt100Percent();
    void activationShows25Percent();
    void closeAndReopen();
    void secondPressTakesActiveWindow();
    void nothingWithoutImageWindow();
    void printsOnPrinter_data();
    void printsOnPrinter();
    void noPrinterOffersPdf_data();
    void noPrinterOffersPdf();
    void failingPrinterOffersPdf();
    void windowsCloseWhileAsking_data();
    void windowsCloseWhileAsking();
    void commandsWhileAsking_data();
    void commandsWhileAsking();
};

void TestPrint::cleanup()
{
    // Several factories capture a test's locals by reference, and those are gone by now, so the
    // factory must be removed before anything prints again.
    installPrinterFactory({});
    // Removes a preview the test left open, so the next one starts without an instance. Deleting
    // null does nothing.
    delete frmPrint::instance();
}

void TestPrint::opensFromToolbar_data()
{
    QTest::addColumn<QSize>("pixels");
    QTest::addColumn<bool>("landscape");
    // Both pictures are wider than tall, yet only the larger one turns the page, so orientation is
    // not a matter of shape alone.
    QTest::newRow("upright") << QSize(400, 300) << false;
    QTest::newRow("lying") << QSize(800, 600) << true;
}

void TestPrint::opensFromToolbar()
{
    QFETCH(QSize, pixels);
    QFETCH(bool, landscape);
    AppFixture app;
    quadrantImage(app, pixels);
    frmPrint* preview = pressPrint(app);
    QVERIFY(preview);
    QVERIFY(QTest::qWaitForWindowExposed(preview));
    QVERIFY(preview->isWindow());
    QCOMPARE(preview->windowTitle(), QString("Print Preview"));
    QVERIFY(preview->isMaximized());
    QCOMPARE(preview->frameGeometry(), preview->screen()->availableGeometry());
    QCOMPARE(preview->menuBar()->actions().size(), 3);
    QCOMPARE(preview->picHolder->palette().color(QPalette::Window), QColor(0x80, 0x80, 0x80));

    // The page at full size and printing resolution; the view at 25 percent, centred.
    const QSize page = landscape ? QSize(1056, 816) : QSize(816, 1056);
    // The hidden picPrint has the full page at 96 pixels per inch, 816 x 1056 for 8.5 x 11 inches.
    // pageImage() holds the same page at 300 per inch, 2550 x 3300.
    QVERIFY(!preview->picPrint->isVisible());
    QCOMPARE(preview->picPrint->size(), page);
    QCOMPARE(preview->pageImage().size(), landscape ? QSize(3300, 2550) : QSize(2550, 3300));
    QCOMPARE(preview->pageLayout().landscape, landscape);
    // The same check is made on the page image here and on the small view further down, both
    // against the one layout.
    checkPictureOnSheet(preview->pageImage(), preview->pageLayout());
    QCOMPARE(preview->zoomDivisor(), 4);
    // A quarter of the page: 204 x 264 pixels upright, 264 x 204 lying.
    QCOMPARE(preview->picZoom->size(), page / 4);
    const QSize holder = preview->picHolder->size();
    QCOMPARE(preview->picZoom->pos(), QPoint((holder.width() - page.width() / 4) / 2,
                                             (holder.height() - page.height() / 4) / 2));
    checkPictureOnSheet(preview->picZoom->surface().image(), preview->pageLayout());
    // Scroll bars along the right and bottom edges, the viewport filling the rest.
    const QWidget* inner = preview->centralWidget();
    // QRect::right() and bottom() name the last pixel inside, hence the width or height minus one.
    QCOMPARE(preview->vbarScroller->geometry().right(), inner->width() - 1);
    QCOMPARE(preview->hbarScroller->geometry().bottom(), inner->height() - 1);
    QCOMPARE(holder, QSize(inner->width() - preview->vbarScroller->width(),
                           inner->height() - preview->hbarScroller->height()));
}

void TestPrint::zoomSteps_data()
{
    QTest::addColumn<QString>("item");
    QTest::addColumn<int>("divisor");
    // The first column is the name by which menuItem finds the entry; the divisor is what the page
    // size is divided by.
    QTest::newRow("100%") << "mnu100" << 1;
    QTest::newRow("50%") << "mnu50" << 2;
    QTest::newRow("25%") << "mnu25" << 4;
}

void TestPrint::zoomSteps()
{
    QFETCH(QString, item);
    QFETCH(int, divisor);
    AppFixture app;
    quadrantImage(app, QSize(400, 300));
    frmPrint* preview = pressPrint(app);
    QVERIFY(QTest::qWaitForWindowExposed(preview));
    // The preview opens at 25 percent, so going to 100 first makes the 25 percent row a real
    // change. The 100 percent row goes by way of 50 for the same reason.
    menuItem(preview, "mnu100")->trigger(); // something else first, so the step shows
    if (divisor == 1) menuItem(preview, "mnu50")->trigger();
    menuItem(preview, qPrintable(item))->trigger();

    QCOMPARE(preview->zoomDivisor(), divisor);
    // The upright page in twips, since a 400 x 300 picture gets an upright page. At divisor 2 this
    // is 6120 x 7920 twips, or 408 x 528 pixels.
    const QSizeF view = QSizeF(12240, 15840) / divisor;
    QCOMPARE(preview->picZoom->size(), QSize(px(view.width()), px(view.height())));
    const QSizeF viewport = preview->viewportTwips();
    // The expected place and bar ranges come from zoomPosition and barRange, so the test shows
    // that the preview applies them, not that their arithmetic is right.
    const QPointF place = zoomPosition(divisor, viewport, view);
    QCOMPARE(preview->picZoom->pos(), QPoint(px(place.x()), px(place.y())));
    checkPictureOnSheet(preview->picZoom->surface().image(), preview->pageLayout());
    checkBar(preview->vbarScroller, barRange(viewport.height(), view.height()));
    checkBar(preview->hbarScroller, barRange(viewport.width(), view.width()));
    // The thumbs show where the page is.
    QCOMPARE(preview->vbarScroller->offset(), int(std::lround(place.y())));
    QCOMPARE(preview->hbarScroller->offset(), int(std::lround(place.x())));

    // Scrolling to the far end of each bar shows the page's other edge.
    preview->vbarScroller->setOffset(preview->vbarScroller->offsetMaximum());
    preview->hbarScroller->setOffset(preview->hbarScroller->offsetMaximum());
    // The page's position is the bars' offsets turned into pixels, so moving the bars must move
    // the page.
    QCOMPARE(preview->picZoom->pos(), QPoint(px(preview->hbarScroller->offsetMaximum()),
                                             px(preview->vbarScroller->offsetMaximum())));
    if (divisor == 1) {
        // The offscreen screen is smaller than the page at 100 percent: both ranges lie below 0
        // and the far end shows the page's bottom right corner at the viewport's.
        QVERIFY(preview->vbarScroller->offsetMaximum() < 0 &&
                preview->hbarScroller->offsetMaximum() < 0);
        const QRect shown = preview->picZoom->geometry();
        // One pixel of tolerance, because page size and position are each rounded from twips on
        // their own.
        QVERIFY(qAbs(shown.right() - (preview->picHolder->width() - 1)) <= 1);
        QVERIFY(qAbs(shown.bottom() - (preview->picHolder->height() - 1)) <= 1);
    }
}

void TestPrint::scrollsAt100Percent_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<bool>("vertical"); // the bar that is to move
    QTest::addColumn<bool>("fromEnd");  // else from the page's top-left corner
    QTest::addColumn<bool>("large");    // the step: a viewport's size, else a fifth of it
    // Positive steps go towards the end, negative ones back to the start, and 0 means the input
    // must have no effect.
    QTest::addColumn<int>("steps");     // towards the page's bottom or right
    QTest::newRow("down arrow") << "addLine" << true << false << false << 1;
    QTest::newRow("up arrow from the bottom") << "subLine" << true << true << false << -1;
    // The bar already stands at its start, so the arrow has nowhere to go.
    QTest::newRow("up arrow at the top") << "subLine" << true << false << false << 0;
    QTest::newRow("trough below the thumb") << "addPage" << true << false << true << 1;
    QTest::newRow("right arrow") << "addLine" << false << false << false << 1;
    QTest::newRow("left arrow from the right") << "subLine" << false << true << false << -1;
    QTest::newRow("trough right of the thumb") << "addPage" << false << false << true << 1;
    QTest::newRow("PgDn") << "PgDn" << true << false << true << 1;
    QTest::newRow("PgUp from the bottom") << "PgUp" << true << true << true << -1;
    QTest::newRow("wheel down over the page") << "wheelDown" << true << false << false << 1;
    QTest::newRow("wheel up from the bottom") << "wheelUp" << true << true << false << -1;
    QTest::newRow("Shift+wheel down") << "shiftWheelDown" << false << false << false << 1;
    // The wheel has to work over the bar itself as well as over the page.
    QTest::newRow("wheel over the vertical bar") << "wheelDownOnBar" << true << false << false << 1;
}

// At 100 percent the page is larger than the viewport both ways: it opens at its top-left corner
// with the thumbs at the bars' starts, and every control moves it the way it points.
void TestPrint::scrollsAt100Percent()
{
    QFETCH(QString, input);
    QFETCH(bool, vertical);
    QFETCH(bool, fromEnd);
    QFETCH(bool, large);
    QFETCH(int, steps);
    AppFixture app;
    quadrantImage(app, QSize(400, 300));
    frmPrint* preview = pressPrint(app);
    QVERIFY(QTest::qWaitForWindowExposed(preview));
    menuItem(preview, "mnu100")->trigger();
    OffsetScrollBar* bar = vertical ? preview->vbarScroller : preview->hbarScroller;
    OffsetScrollBar* other = vertical ? preview->hbarScroller : preview->vbarScroller;
    // Both bars need room to move, or an input that does nothing could pass and the check on the
    // other bar would prove nothing.
    QVERIFY(bar->offsetMaximum() < 0 && other->offsetMaximum() < 0);
    QCOMPARE(preview->picZoom->pos(), QPoint(0, 0));
    QCOMPARE(bar->offset(), 0);
    // These two pick the coordinate along the tested bar, so the same checks serve both
    // directions.
    auto lead = [&](const QRect& r) { return vertical ? r.top() : r.left(); };
    auto tail = [&](const QRect& r) { return vertical ? r.bottom() : r.right(); };
    const QRect groove = barPart(bar, QStyle::SC_ScrollBarGroove);
    // The range runs from 0 down to a negative maximum, yet the thumb must sit at the start of the
    // groove for offset 0 and at its far end for the maximum.
    QCOMPARE(lead(barPart(bar, QStyle::SC_ScrollBarSlider)), lead(groove));
    if (fromEnd) {
        bar->setOffset(bar->offsetMaximum());
        QCOMPARE(tail(barPart(bar, QStyle::SC_ScrollBarSlider)), tail(groove));
    }
    // Read after the optional jump to the end, so the expected offset starts from where the bar
    // really is.
    const int start = bar->offset();

    QWidget* page = preview->picZoom;
    // A scrolled page has a negative position, so its negation is the page point at the viewport's
    // corner. With the page at (0, -200) the wheel turns over (100, 300), which is in view.
    const QPoint onPage = -page->pos() + QPoint(100, 100); // a part that shows
    // 120 is one notch of a standard wheel. Qt counts turning away from the user as positive, so
    // scrolling down takes the negative.
    const QPoint notch(0, 120);
    if (input == "addLine") clickBarPart(bar, QStyle::SC_ScrollBarAddLine);
    if (input == "subLine") clickBarPart(bar, QStyle::SC_ScrollBarSubLine);
    if (input == "addPage") clickBarPart(bar, QStyle::SC_ScrollBarAddPage);
    // Keys go to the page rather than to a bar, so this also checks that the page passes them on.
    if (input == "PgDn") QTest::keyClick(page, Qt::Key_PageDown);
    if (input == "PgUp") QTest::keyClick(page, Qt::Key_PageUp);
    if (input == "wheelDown") turnWheel(page, onPage, -notch);
    if (input == "wheelUp") turnWheel(page, onPage, notch);
    if (input == "shiftWheelDown") turnWheel(page, onPage, -notch, Qt::ShiftModifier);
    if (input == "wheelDownOnBar") turnWheel(bar, bar->rect().center(), -notch);

    const int step = large ? bar->pageStep() : bar->singleStep();
    // With a step of 0 the expected offset would equal the start and an idle control would pass.
    QVERIFY(step > 0);
    // Moving towards the end lowers the offset. With a step of 300, one step down from 0 gives
    // -300, and one step up from a maximum of -5000 gives -4700. The result stays between the
    // maximum and 0.
    QCOMPARE(bar->offset(), qBound(bar->offsetMaximum(), start - steps * step, 0));
    // Only the bar that was addressed may move; for Shift+wheel that is the horizontal one.
    QCOMPARE(other->offset(), 0);
    const QPointF at(preview->hbarScroller->offset(), preview->vbarScroller->offset());
    QCOMPARE(preview->zoomRectTwips().topLeft(), at);
    QCOMPARE(preview->picZoom->pos(), QPoint(px(at.x()), px(at.y())));
    QCOMPARE(preview->zoomDivisor(), 1);
}

void TestPrint::activationShows25Percent()
{
    AppFixture app;
    quadrantImage(app, QSize(400, 300));
    frmPrint* preview = pressPrint(app);
    // Opening the preview activates it, which also sets 25 percent. Waiting for that first keeps
    // it from undoing the zoom steps below.
    QVERIFY(QTest::qWaitForWindowActive(preview));
    for (const char* item : {"mnu100", "mnu50"}) {
        menuItem(preview, item)->trigger();
        QVERIFY(preview->zoomDivisor() != 4);
        app.main->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(app.main.get()));
        QVERIFY(preview->zoomDivisor() != 4); // leaving the preview changes nothing
        preview->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(preview));
        // The zoom may change a little after the window counts as active, so this compare retries.
        QTRY_COMPARE(preview->zoomDivisor(), 4);
        QCOMPARE(preview->picZoom->size(), QSize(204, 264));
    }
    // Coming back from a dialog of the preview's own, as after a message box, keeps the zoom.
    menuItem(preview, "mnu100")->trigger();
    // The dialog is a child of the preview, which is what sets this return apart from coming back
    // from the main window.
    auto* dialog = new QDialog(preview);
    dialog->show();
    QVERIFY(QTest::qWaitForWindowActive(dialog));
    dialog->hide();
    preview->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(preview));
    // The check below is that nothing happens, so a late change of zoom gets time to show itself
    // first.
    QTest::qWait(50);
    QCOMPARE(preview->zoomDivisor(), 1);
    delete dialog;
}

void TestPrint::closeAndReopen()
{
    AppFixture app;
    quadrantImage(app, QSize(400, 300));
    // A QPointer turns null when the window is deleted, which is how the test sees the deletion.
    QPointer<frmPrint> preview = pressPrint(app);
    QVERIFY(QTest::qWaitForWindowExposed(preview));
    menuItem(preview, "mnuClose")->trigger();
    // Closing takes effect in two stages. At once the window is hidden, instance() is null and the
    // page image is released; the object itself is deleted later from the event loop, so it can
    // still be asked for its image here.
    QVERIFY(!preview->isVisible());
    QCOMPARE(frmPrint::instance(), nullptr);
    QVERIFY(preview->pageImage().isNull());
    // Runs the event loop until the pending deletion has happened.
    QTRY_VERIFY(preview.isNull());
    // The toolbar opens a fresh one; the window's close box closes it the same way.
    QPointer<frmPrint> again = pressPrint(app);
    QVERIFY(again);
    QVERIFY(QTest::qWaitForWindowExposed(again));
    QCOMPARE(again->zoomDivisor(), 4);
    again->close();
    QTRY_VERIFY(again.isNull());
}

void TestPrint::secondPressTakesActiveWindow()
{
    AppFixture app;
    quadrantImage(app, QSize(400, 300));
    frmPrint* preview = pressPrint(app);
    QVERIFY(QTest::qWaitForWindowExposed(preview));
    // Away from 25 percent, so the divisor of 4 checked below shows that the second press resets
    // the zoom.
    menuItem(preview, "mnu100")->trigger();
    quadrantImage(app, QSize(800, 600), "Image 2");
    // The open preview is used again rather than a second one being made; its page is composed
    // anew for the window now active.
    QCOMPARE(pressPrint(app), preview);
    QVERIFY(preview->pageLayout().landscape);
    QCOMPARE(preview->pageImage().size(), QSize(3300, 2550));
    QCOMPARE(preview->zoomDivisor(), 4);
    QCOMPARE(preview->picZoom->size(), QSize(264, 204));
    checkPictureOnSheet(preview->picZoom->surface().image(), preview->pageLayout());
}

void TestPrint::nothingWithoutImageWindow()
{
    AppFixture app;
    // The button is hidden then; pressed anyway it does nothing.
    QVERIFY(!app.command("print")->isVisible());
    app.command("print")->trigger();
    QCOMPARE(frmPrint::instance(), nullptr);
    QVERIFY(app.prompts.messages.isEmpty());
}

void TestPrint::printsOnPrinter_data()
{
    QTest::addColumn<QSize>("pixels");
    QTest::addColumn<bool>("landscape");
    QTest::newRow("upright page in portrait") << QSize(400, 300) << false;
    QTest::newRow("lying page in landscape") << QSize(800, 600) << true;
    // More pixels than the 3300 x 2550 page holds, so the picture has to be reduced to fit.
    QTest::newRow("large photo") << QSize(4000, 3000) << true;
}

void TestPrint::printsOnPrinter()
{
    QFETCH(QSize, pixels);
    QFETCH(bool, landscape);
    QTemporaryDir dir;
    const QString out = dir.filePath("printed.pdf");
    bool waitCursor = false;
    int printers = 0;
    // The factory runs inside the trigger() below, where it notes the cursor at the moment a
    // printer is asked for. A printer set to PDF output leaves a file whose page can be examined.
    installPrinterFactory([&] {
        ++printers;
        waitCursor = QApplication::overrideCursor() &&
                     QApplication::overrideCursor()->shape() == Qt::WaitCursor;
        auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(out);
        return printer;
    });
    AppFixture app;
    quadrantImage(app, pixels);
    frmPrint* preview = pressPrint(app);
    QVERIFY(QTest::qWaitForWindowExposed(preview));
    menuItem(preview, "mnuPrint")->trigger();

    // Printing is over when trigger() returns, so the results can be read without waiting. One
    // command asks for one printer.
    QCOMPARE(printers, 1);
    QVERIFY2(waitCursor, "the wait cursor shows while printing");
    // The wait cursor has to be taken off again, or the program would keep showing it.
    QCOMPARE(QApplication::overrideCursor(), nullptr);
    QVERIFY(app.prompts.messages.isEmpty());
    checkLetterPdf(readFile(out), landscape);
    // The checks before this line have passed by now; the skip gives up only the comparison of the
    // printed pixels.
    if (!havePdftoppm()) QSKIP("pdftoppm is not installed: the printed pixels are not checked");
    checkPictureOnSheet(renderPdf(out, 40), preview->pageLayout());
}

void TestPrint::noPrinterOffersPdf_data()
{
    QTest::addColumn<MsgAnswer>("answer");
    QTest::addColumn<bool>("fileChosen");
    QTest::addColumn<bool>("written");
    QTest::newRow("yes, file chosen") << MsgAnswer::Yes << true << true;
    // No file answer is queued in this row, which the file dialog reports as cancelled.
    QTest::newRow("yes, dialog cancelled") << MsgAnswer::Yes << false << false;
    // A file name is queued although the answer is No, so a file would appear if the program asked
    // for a name all the same.
    QTest::newRow("no") << MsgAnswer::No << true << false;
}

void TestPrint::noPrinterOffersPdf()
{
    QFETCH(MsgAnswer, answer);
    QFETCH(bool, fileChosen);
    QFETCH(bool, written);
    // An empty pointer from the factory means that there is no printer.
    installPrinterFactory([] { return std::unique_ptr<QPrinter>(); });
    QTemporaryDir dir;
    const QString out = dir.filePath("chosen.pdf");
    AppFixture app;
    HookedPrompts hooked(app.prompts);
    app.prompts.answers.enqueue(answer);
    if (fileChosen) app.prompts.fileAnswers.enqueue({true, out, 1});
    quadrantImage(app, QSize(800, 600));
    frmPrint* preview = pressPrint(app);
    QVERIFY(QTest::qWaitForWindowExposed(preview));
    menuItem(preview, "mnuPrint")->trigger();

    QCOMPARE(app.prompts.texts(), QStringList{kNoPrinter});
    QCOMPARE(app.prompts.messages.first().buttons, MsgButtons::YesNo);
    QVERIFY2(!hooked.waitCursorDuringMessage, "the wait cursor is gone while Morvane asks");
    // The file dialog may come up only after a Yes.
    QCOMPARE(app.prompts.fileRequests.size(), answer == MsgAnswer::Yes ? 1 : 0);
    if (answer == MsgAnswer::Yes) {
        QCOMPARE(app.prompts.fileRequests.first().filters, QStringList{"PDF (*.pdf)"});
        QVERIFY(app.prompts.fileRequests.first().overwritePrompt);
    }
    QCOMPARE(QFile::exists(out), written);
    QCOMPARE(QApplication::overrideCursor(), nullptr);
    // The remaining checks read the file, so rows that write none end here.
    if (!written) return;
    checkLetterPdf(readFile(out), true);
    if (havePdftoppm()) checkPictureOnSheet(renderPdf(out, 40), preview->pageLayout());
}

void TestPrint::failingPrinterOffersPdf()
{
    QTemporaryDir dir;
    installPrinterFactory([&] {
        auto printer = std::make_unique<QPrinter>();
        printer->setOutputFormat(QPrinter::PdfFormat);
        // The folder does not exist, so there is a printer but it cannot write its output. This is
        // a different case from an empty pointer and has its own message.
        printer->setOutputFileName(dir.filePath("no such folder/printed.pdf"));
        return printer;
    });
    AppFixture app;
    app.prompts.answers.enqueue(MsgAnswer::Yes);
    app.prompts.fileAnswers.enqueue({true, dir.filePath("instead.pdf"), 1});
    quadrantImage(app, QSize(400, 300));
    frmPrint* preview = pressPrint(app);
    QVERIFY(QTest::qWaitForWindowExposed(preview));
    menuItem(preview, "mnuPrint")->trigger();
    QCOMPARE(app.prompts.texts(),
             QStringList{"The printer reported an error; the page was not printed.\n\n"
                         "Save the page as a PDF file instead?"});
    // The offer leads to the same result as without a printer: the page, upright for a 400 x 300
    // picture, in the chosen file.
    checkLetterPdf(readFile(dir.filePath("instead.pdf")), false);
}

void TestPrint::windowsCloseWhileAsking_data()
{
    QTest::addColumn<QString>("closing");
    QTest::newRow("image window") << "image";
    QTest::newRow("preview") << "preview";
    QTest::newRow("main window") << "main";
}

void TestPrint::windowsCloseWhileAsking()
{
    QFETCH(QString, closing);
    installPrinterFactory([] { return std::unique_ptr<QPrinter>(); });
    QTemporaryDir dir;
    const QString out = dir.filePath("page.pdf");
    AppFixture app;
    HookedPrompts hooked(app.prompts);
    app.prompts.answers.enqueue(MsgAnswer::Yes);
    app.prompts.fileAnswers.enqueue({true, out, 1});
    frmImage* image = quadrantImage(app, QSize(800, 600));
    QPointer<frmPrint> preview = pressPrint(app);
    QVERIFY(QTest::qWaitForWindowExposed(preview));
    // Copied now, because the preview may be deleted before the comparison at the end.
    const PageLayout layout = preview->pageLayout();
    // Runs while the question is being asked, that is, in the middle of the preview's own print
    // command.
    hooked.beforeMessage = [&] {
        if (closing == "image") image->subWindow()->close();
        if (closing == "preview") preview->close();
        if (closing == "main") app.main->close();
        // Whatever was closed is gone before the answer comes back.
        for (int i = 0; i < 3; ++i) {
            // processEvents() alone does not carry out deletions requested with deleteLater(), so
            // they are sent explicitly. Several rounds let a deletion that sets off another one
            // finish too.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QCoreApplication::processEvents();
        }
    };
    // Two of the rows delete the preview during this call, so afterwards it may be used only
    // through the QPointer.
    menuItem(preview, "mnuPrint")->trigger();

    QCOMPARE(app.prompts.texts(), QStringList{kNoPrinter});
    // The preview outlives the image window it was opened for, but not its own closing or that of
    // the main window.
    QCOMPARE(preview.isNull(), closing != "image");
    QCOMPARE(QApplication::overrideCursor(), nullptr);
    // The page was the preview's own: it is written whole whatever closed meanwhile.
    checkLetterPdf(readFile(out), true);
    if (havePdftoppm()) checkPictureOnSheet(renderPdf(out, 40), layout);
}

void TestPrint::commandsWhileAsking_data()
{
    QTest::addColumn<QString>("command");
    QTest::newRow("print button on an upright picture") << "print button";
    QTest::newRow("zoom 100%") << "zoom";
    QTest::newRow("browser opened") << "browse";
}

// Commands given while "&Print" asks about the PDF: a new page composed for another picture, a
// zoom step, the browser. The PDF still holds the page the question was about.
void TestPrint::commandsWhileAsking()
{
    QFETCH(QString, command);
    installPrinterFactory([] { return std::unique_ptr<QPrinter>(); });
    QTemporaryDir dir;
    const QString out = dir.filePath("page.pdf");
    AppFixture app;
    HookedPrompts hooked(app.prompts);
    app.prompts.answers.enqueue(MsgAnswer::Yes);
    app.prompts.fileAnswers.enqueue({true, out, 1});
    quadrantImage(app, QSize(800, 600));
    QPointer<frmPrint> preview = pressPrint(app);
    QVERIFY(QTest::qWaitForWindowExposed(preview));
    // Keeps the layout of the page the question is about; the print button row replaces the
    // preview's layout before the file is written.
    const PageLayout asked = preview->pageLayout();
    hooked.beforeMessage = [&] {
        if (command == "print button") {
            // A tall 300 x 400 picture gets an upright page, so the preview's page changes from
            // lying to upright under the open question.
            quadrantImage(app, QSize(300, 400));
            pressPrint(app);
        }
        if (command == "zoom") menuItem(preview, "mnu100")->trigger();
        if (command == "browse") app.command("browse")->trigger();
        // Lets the effects of the command arrive before the question is answered.
        QCoreApplication::processEvents();
    };
    menuItem(preview, "mnuPrint")->trigger();

    QCOMPARE(app.prompts.texts(), QStringList{kNoPrinter});
    QVERIFY(preview);
    // The preview itself has moved on: it is upright after the print button and still lying after
    // the other two commands.
    QCOMPARE(preview->pageLayout().landscape, command != "print button");
    QCOMPARE(QApplication::overrideCursor(), nullptr);
    // Lying in all three rows, including the one where the preview now shows an upright page.
    checkLetterPdf(readFile(out), true);
    // Compared with the saved layout, since the preview's own may belong to the other picture by
    // now.
    if (havePdftoppm()) checkPictureOnSheet(renderPdf(out, 40), asked);
}

QTEST_MAIN(TestPrint)
#include "test_print.moc"
