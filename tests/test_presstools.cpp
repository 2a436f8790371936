// The single-press tools, chosen on the palette and pressed on the canvas: flood fill, colour
// picker, magnifier and the text tool with its Draw Text dialog.

#include "app/ColorPanel.h"
#include "image/frmText.h"
#include "support/AppFixture.h"
#include "support/OnShow.h"
#include "support/PictureDiff.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

using namespace morvane;
using morvane::test::AppFixture;
using morvane::test::whenShown;

namespace
{

// White and black have equal channels, so a plain number reads the same whichever channel order
// Rgb24 uses. The other two go through rgb24.
constexpr Rgb24 kWhite = 0xFFFFFF;
constexpr Rgb24 kBlack = 0;
// Fore and back must differ from each other and from black and white. toArt names a pixel by its
// exact colour, so equal values would hide a wrong button or a missed fill.
constexpr Rgb24 kFore = rgb24(200, 0, 0);
constexpr Rgb24 kBack = rgb24(0, 0, 180);

// '.' white, '#' black, 'F' the fore colour, 'B' the back colour.
Rgb24 artColour(QChar c)
{
    // An unknown character gives white without a complaint, so a typo in a picture reads as a
    // white pixel.
    switch (c.toLatin1()) {
    case '#':
        return kBlack;
    case 'F':
        return kFore;
    case 'B':
        return kBack;
    default:
        return kWhite;
    }
}

// Builds a picture with one pixel per character. The first row sets the width, so rows must not be
// empty and no later row may be shorter than the first; anything beyond that width is ignored.
QImage fromArt(const QStringList& rows)
{
    QImage img(int(rows.first().size()), int(rows.size()), QImage::Format_RGB32);
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            img.setPixel(x, y, toQRgb(artColour(rows[y][x])));
    return img;
}

// The reverse of fromArt, read from the live surface, so a failed compare prints the two pictures
// as rows of characters.
QStringList toArt(const DrawingSurface& s)
{
    QStringList rows;
    for (int y = 0; y < s.height(); ++y) {
        QString row;
        for (int x = 0; x < s.width(); ++x) {
            const Rgb24 c = s.Point(x, y);
            // Only exact colours get a letter. A blended or unexpected colour becomes '?', which
            // no expected picture contains, so it fails the compare.
            row += c == kBlack   ? '#'
                   : c == kFore  ? 'F'
                   : c == kBack  ? 'B'
                   : c == kWhite ? '.'
                                 : '?';
        }
        rows << row;
    }
    return rows;
}

// The smallest rectangle around the pixels that are exactly ink, in rows top up to but not
// including bottom. Without a match it returns a null QRect, whose left() is 0, so a check such as
// left() >= 100 also fails when nothing was drawn.
QRect inkBounds(const DrawingSurface& s, int top, int bottom, Rgb24 ink)
{
    QRect r;
    // Rows are clamped to the surface: (70, 120) on a surface 120 high reads rows 70 to 119.
    for (int y = std::max(0, top); y < std::min(bottom, s.height()); ++y)
        for (int x = 0; x < s.width(); ++x)
            if (s.Point(x, y) == ink) r |= QRect(x, y, 1, 1);
    return r;
}

// A shown window holding picture, with the drawing colours set.
frmImage* windowWith(AppFixture& app, const QImage& picture)
{
    // The window gets the picture's own size, so art coordinates are canvas coordinates at factor
    // 1. Tests read undoCount() after this returns, which keeps the setup out of their counts.
    frmImage* w = app.newImage(picture.width(), picture.height());
    w->picImage->surface().setPicture(picture);
    w->picImage->surface().commit();
    // Set for each window, so the expected colours and outlines do not rest on the panel's
    // defaults.
    app.main->Picture1->mseFore->setBackColor(kFore);
    app.main->Picture1->mseBack->setBackColor(kBack);
    app.main->Picture1->txtDrawWidth->setText("1");
    return w;
}

QImage blank(int w, int h)
{
    QImage img(w, h, QImage::Format_RGB32);
    // A QImage made from a size alone has undefined pixels, so the fill is needed.
    img.fill(toQRgb(kWhite));
    return img;
}

// Maps the button codes of the data tables: 1 left, 2 right, and any other code middle. The
// picker's 4 takes that last branch.
Qt::MouseButton qtButton(int code)
{
    return code == 1 ? Qt::LeftButton : code == 2 ? Qt::RightButton : Qt::MiddleButton;
}

// Clicks the toolbar button that belongs to the action rather than triggering the action, so the
// choice takes the path a user's click takes. The action must be on tbVert, or there is no widget
// to click.
void choose(AppFixture& app, const QString& key)
{
    QTest::mouseClick(app.main->tbVert->widgetForAction(app.tool(key)), Qt::LeftButton);
}

// A press and release on the canvas at one point. QTest reads (0, 0) as the widget's centre, so
// the cases here press elsewhere.
void click(frmImage* w, int button, QPoint p)
{
    // With the text tool this returns only after the dialog has been answered, so the answer has
    // to be registered with whenShown before the click.
    QTest::mousePress(w->picImage, qtButton(button), {}, p);
    QTest::mouseRelease(w->picImage, qtButton(button), {}, p);
}

// Ends a text wait that a failed check left open, so a failure never hangs the test.
struct CancelIfLeftOpen {
    // QCOMPARE and QVERIFY leave the enclosing function on failure, which would skip the click on
    // Ok or Cancel. This destructor runs on that path too. After a normal answer TextWaiting is
    // already false and nothing happens.
    ~CancelIfLeftOpen()
    {
        if (vars().ToolState.TextWaiting) frmText::instance()->cancelClicked();
    }
};

// The size is in pixels, not points, so the line height does not follow the screen's resolution.
QFont testFont()
{
    QFont f("DejaVu Sans Mono");
    f.setPixelSize(14);
    return f;
}

// Answers the Draw Text dialog with a text once it shows.
void answerText(const QString& text, bool ok)
{
    // Only registers the answer and returns; the lambda runs later, when the dialog shows. It
    // captures by value because text and ok are gone by then.
    whenShown(frmText::instance(), [=] {
        CancelIfLeftOpen guard;
        frmText* dlg = frmText::instance();
        dlg->Text1->setPlainText(text);
        // Sets the font on the text box directly, so the font chooser plays no part in the tests
        // that use this helper.
        dlg->Text1->setFont(testFont());
        QTest::mouseClick(ok ? dlg->PushButton10 : dlg->PushButton2, Qt::LeftButton);
    });
}

} // namespace

// Qt Test runs the private slots in order, once per row where a _data slot exists. Each run builds
// its own AppFixture, so windows, colours and undo counts start afresh.
class TestPressTools : public QObject
{
    Q_OBJECT
private slots:
    // Runs after each row. The dialog is a single instance that keeps its text and font while
    // hidden, so without this one test's text would appear in the next. textDialogKeepsTextAndFont
    // relies on it when it expects the initial "Text".
    void cleanup() { frmText::destroyInstance(); }

    void floodFill_data();
    void floodFill();
    void floodFillOnFillColour();
    void outlineAfterFill();
    void picker_data();
    void picker();
    void magnifierFactors();
    void magnifierOutStopsAtOne();
    void magnifierKeepsPaintingDoneWhileMagnified();
    void magnifierRefusesAViewTooLarge();
    void textTwoLines();
    void textCancelDrawsNothing_data();
    void textCancelDrawsNothing();
    void textDialogKeepsTextAndFont();
    void changeFontCancelled();
    void twoTextPressesShareOneAnswer();
};

void TestPressTools::floodFill_data()
{
    // before and after must have the same size, and press must lie inside it. button holds a code
    // for qtButton.
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<QPoint>("press");
    QTest::addColumn<int>("button");
    QTest::addColumn<QStringList>("after");
    // The closed outline holds the fill in: only the 4 x 2 white pixels inside change, and the
    // white outside stays.
    QTest::newRow("inside an outline")
        << QStringList{"........", ".######.", ".#....#.", ".#....#.", ".######.", "........"}
        << QPoint(3, 2) << 1
        << QStringList{"........", ".######.", ".#FFFF#.", ".#FFFF#.", ".######.", "........"};
    // The press is on the bottom right corner, and the fill has to run round both black pixels to
    // reach the other side.
    QTest::newRow("right button: back colour")
        << QStringList{"....", ".##.", "...."} << QPoint(3, 2) << 2
        << QStringList{"BBBB", "B##B", "BBBB"};
    // The wall in column 3 has one opening, at (3, 2). The fill starts on the left and must pass
    // through that single pixel to colour the right half.
    QTest::newRow("one-pixel corridor")
        << QStringList{"...#....", "...#....", "........", "...#....", "...#...."} << QPoint(1, 1)
        << 1 << QStringList{"FFF#FFFF", "FFF#FFFF", "FFFFFFFF", "FFF#FFFF", "FFF#FFFF"};
    QTest::newRow("diagonal gap does not connect")
        << QStringList{"..#...", "..#...", "###...", "......"} << QPoint(1, 1) << 1
        << QStringList{"FF#...", "FF#...", "###...", "......"};
    // Starts in the corner (5, 4) and follows the border all the way round, so it meets each edge
    // of the picture. The two enclosed white pixels stay white.
    QTest::newRow("region touching every edge")
        << QStringList{"......", ".####.", ".#..#.", ".####.", "......"} << QPoint(5, 4) << 1
        << QStringList{"FFFFFF", "F####F", "F#..#F", "F####F", "FFFFFF"};
    // The area is defined by the colour under the press, here black, so the white beside it is
    // left alone.
    QTest::newRow("black area") << QStringList{"..##..", "..##..", "......"} << QPoint(3, 1) << 1
                                << QStringList{"..FF..", "..FF..", "......"};
}

void TestPressTools::floodFill()
{
    QFETCH(QStringList, before);
    QFETCH(QPoint, press);
    QFETCH(int, button);
    QFETCH(QStringList, after);
    AppFixture app;
    frmImage* w = windowWith(app, fromArt(before));
    // Taken after the window is set up, so only the fill is counted below.
    const int steps = w->undoCount();
    choose(app, "flood");
    // The press is sent alone, without click(), so the checks that follow see the state before the
    // release.
    QTest::mousePress(w->picImage, qtButton(button), {}, press);
    QCOMPARE(toArt(w->picImage->surface()), after);
    QVERIFY(w->isDirty());
    QCOMPARE(w->undoCount(), steps + 1); // on the press already
    // The release must neither paint nor add a second undo step.
    QTest::mouseRelease(w->picImage, qtButton(button), {}, press);
    QVERIFY(w->isDirty());
    QCOMPARE(w->undoCount(), steps + 1);
    QCOMPARE(w->picImage->surface().fillStyle(), FillStyle::Transparent);
}

// Nothing visible changes, yet the press counts as a change: Dirty and one undo step.
void TestPressTools::floodFillOnFillColour()
{
    AppFixture app;
    frmImage* w = windowWith(app, fromArt({"FFF", "F#F"}));
    // QImage copies on write, so this keeps the pixels as they were before the press.
    const QImage before = w->picImage->surface().image();
    const int steps = w->undoCount();
    choose(app, "flood");
    // (2, 0) is already in the fore colour and the left button fills with that same colour, so
    // each filled pixel keeps its value.
    click(w, 1, QPoint(2, 0));
    MORVANE_COMPARE_PICTURES(w->picImage->surface().image(), before, Compare);
    QVERIFY(w->isDirty());
    QCOMPARE(w->undoCount(), steps + 1);
}

// The fill leaves the canvas's fill style transparent: an outlined rectangle drawn next is an
// outline only.
void TestPressTools::outlineAfterFill()
{
    AppFixture app;
    frmImage* w = windowWith(app, blank(60, 40));
    choose(app, "flood");
    // On a blank canvas one press on the last pixel, (59, 39), turns the whole picture to the fore
    // colour. An outline in the back colour then stands out against it.
    click(w, 1, QPoint(59, 39));
    choose(app, "rectempty");
    QTest::mousePress(w->picImage, Qt::RightButton, {}, QPoint(10, 10));
    QTest::mouseMove(w->picImage, QPoint(40, 30));
    QTest::mouseRelease(w->picImage, Qt::RightButton, {}, QPoint(40, 30));
    const DrawingSurface& s = w->picImage->surface();
    // (10, 10) is a corner of the outline. (25, 20) is the middle of the rectangle from (10, 10)
    // to (40, 30) and would be painted over if the fill had left a solid style behind. (0, 0) lies
    // outside it.
    QCOMPARE(s.Point(10, 10), kBack);
    QCOMPARE(s.Point(25, 20), kFore);
    QCOMPARE(s.Point(0, 0), kFore);
}

void TestPressTools::picker_data()
{
    QTest::addColumn<int>("button");
    QTest::addColumn<bool>("fore");
    QTest::newRow("left: fore colour") << 1 << true;
    QTest::newRow("right: back colour") << 2 << false;
    // Only the left button sets the fore colour; the middle one acts like the right.
    QTest::newRow("middle: back colour") << 4 << false;
}

void TestPressTools::picker()
{
    QFETCH(int, button);
    QFETCH(bool, fore);
    AppFixture app;
    QImage picture = blank(10, 10);
    // Unlike either drawing colour and the white around it, so a swatch can hold this value only
    // if that pixel was read.
    const Rgb24 picked = rgb24(12, 34, 56);
    // x and y differ, so a tool that swapped them would pick up white instead.
    picture.setPixel(3, 7, toQRgb(picked));
    frmImage* w = windowWith(app, picture);
    const int steps = w->undoCount();
    choose(app, "dropper");
    QTest::mousePress(w->picImage, qtButton(button), {}, QPoint(3, 7));
    // Moving and releasing elsewhere picks nothing more.
    QTest::mouseMove(w->picImage, QPoint(9, 9));
    // The pixel at (9, 9) is white, so a pick on the move or the release would show in a swatch.
    QTest::mouseRelease(w->picImage, qtButton(button), {}, QPoint(9, 9));
    ColorPanel* panel = app.main->Picture1;
    // One swatch takes the picked colour and the other must keep what windowWith gave it.
    QCOMPARE(panel->mseFore->backColor(), fore ? picked : kFore);
    QCOMPARE(panel->mseBack->backColor(), fore ? kBack : picked);
    QVERIFY(!w->isDirty());
    QCOMPARE(w->undoCount(), steps);
}

// Three left presses give 2, 3, 3; a right press then 2. The view is picOrig stretched by the
// factor; picOrig keeps the true size; nothing counts as a change.
void TestPressTools::magnifierFactors()
{
    AppFixture app;
    QImage picture = blank(40, 30);
    // Marked pixels in two opposite corners show that the view is stretched from the origin to its
    // far edge.
    picture.setPixel(0, 0, toQRgb(kBlack));
    picture.setPixel(39, 29, toQRgb(kFore));
    frmImage* w = windowWith(app, picture);
    const int steps = w->undoCount();
    // A reference, not a copy: the checks in the loop read the surface as it is after each press.
    const DrawingSurface& canvas = w->picImage->surface();
    choose(app, "magnify");
    // The third press expects 3 again, because the factor stops there.
    for (double expected : {2.0, 3.0, 3.0}) {
        click(w, 1, QPoint(5, 5));
        QCOMPARE(w->magnifyFactor(), expected);
        const int f = int(expected);
        QCOMPARE(canvas.size(), QSize(40 * f, 30 * f));
        QCOMPARE(w->picImage->size(), QSize(40 * f, 30 * f));
        // One true pixel becomes an f x f block. At factor 2 the black one covers (0, 0) to (1,
        // 1), so (1, 1) is black and (2, 0) white. The last one covers (78, 58) to (79, 59).
        QCOMPARE(canvas.Point(f - 1, f - 1), kBlack);
        QCOMPARE(canvas.Point(f, 0), kWhite);
        QCOMPARE(canvas.Point(40 * f - 1, 30 * f - 1), kFore);
        QCOMPARE(canvas.Point(39 * f, 29 * f), kFore);
        MORVANE_COMPARE_PICTURES(canvas.picture(), canvas.image(), Compare);
    }
    // The right button takes one step back, from 3 to 2.
    click(w, 2, QPoint(5, 5));
    QCOMPARE(w->magnifyFactor(), 2.0);
    QCOMPARE(canvas.size(), QSize(80, 60));
    QVERIFY(w->isMagnified());
    QCOMPARE(w->picImage->property("Tag").toString(), QString("True"));
    // The presses before this must not have resampled picOrig: it still equals the starting
    // picture pixel for pixel.
    MORVANE_COMPARE_PICTURES(w->picOrig->surface().picture(), picture, Compare);
    QVERIFY(!w->isDirty());
    QCOMPARE(w->undoCount(), steps);
}

void TestPressTools::magnifierOutStopsAtOne()
{
    AppFixture app;
    const QImage picture = fromArt({"#..", "..F"});
    frmImage* w = windowWith(app, picture);
    choose(app, "magnify");
    for (int press = 0; press < 2; ++press) {
        click(w, 2, QPoint(1, 1));
        QCOMPARE(w->magnifyFactor(), 1.0);
        // isMagnified() is true at factor 1 as well, so it cannot be used to ask whether the view
        // is larger than the picture.
        QVERIFY(w->isMagnified());
        MORVANE_COMPARE_PICTURES(w->picImage->surface().picture(), picture, Compare);
    }
}

// Painting done on the magnified view belongs to the picture: the next factor change folds it
// back into picOrig before the view is rebuilt, so it survives at every factor.
void TestPressTools::magnifierKeepsPaintingDoneWhileMagnified()
{
    AppFixture app;
    frmImage* w = windowWith(app, blank(40, 30));
    choose(app, "magnify");
    click(w, 1, QPoint(5, 5)); // factor 2: 80 x 60
    choose(app, "rect");
    // The drag starts on even coordinates and ends on odd ones, so it covers whole 2 x 2 blocks
    // and no true pixel is half painted when the view is folded back.
    QTest::mousePress(w->picImage, Qt::LeftButton, {}, QPoint(20, 10));
    QTest::mouseMove(w->picImage, QPoint(29, 19));
    QTest::mouseRelease(w->picImage, Qt::LeftButton, {}, QPoint(29, 19)); // pixels (10..14, 5..9)
    choose(app, "flood");
    click(w, 2, QPoint(79, 59)); // the white around it becomes the back colour
    choose(app, "magnify");
    click(w, 1, QPoint(5, 5)); // factor 3
    const DrawingSurface& canvas = w->picImage->surface();
    QCOMPARE(canvas.size(), QSize(120, 90));
    // True pixels (10..14, 5..9) times 3 cover view pixels (30..44, 15..29). (45, 30) belongs to
    // true pixel (15, 10), which the flood fill painted.
    QCOMPARE(canvas.Point(30, 15), kFore);
    QCOMPARE(canvas.Point(44, 29), kFore);
    QCOMPARE(canvas.Point(45, 30), kBack);
    QCOMPARE(canvas.Point(0, 0), kBack);
    // picOrig has taken in both the rectangle and the fill, still at its true size.
    const DrawingSurface& orig = w->picOrig->surface();
    QCOMPARE(orig.size(), QSize(40, 30));
    QCOMPARE(orig.Point(10, 5), kFore);
    QCOMPARE(orig.Point(14, 9), kFore);
    QCOMPARE(orig.Point(15, 10), kBack);
    click(w, 2, QPoint(5, 5));
    click(w, 2, QPoint(5, 5)); // factor 1: the true size, with everything painted
    MORVANE_COMPARE_PICTURES(canvas.picture(), orig.picture(), Compare);
}

// A view past the largest canvas is refused with the size message; the window stays as it was.
void TestPressTools::magnifierRefusesAViewTooLarge()
{
    AppFixture app;
    // Factor 2 gives 24000 x 8, which is accepted; factor 3 would give 36000 x 12, which is not.
    frmImage* w = windowWith(app, blank(12000, 4));
    choose(app, "magnify");
    click(w, 1, QPoint(1, 1));
    QCOMPARE(w->picImage->surface().size(), QSize(24000, 8));
    // Drops anything recorded so far, so the compare below sees the refusal alone.
    app.prompts.messages.clear();
    click(w, 1, QPoint(1, 1));
    QCOMPARE(app.prompts.texts(),
             QStringList{"A picture of 36000 x 12 pixels is too large to hold in memory."});
    QCOMPARE(w->magnifyFactor(), 2.0);
    QCOMPARE(w->picImage->surface().size(), QSize(24000, 8));
    QCOMPARE(w->picOrig->surface().size(), QSize(12000, 4));
    // The refusal must not leave an override cursor behind.
    QVERIFY(QApplication::overrideCursor() == nullptr);
}

// Two lines pressed at (10, 20): the first with its top-left there, the second one line lower,
// again from x = 10, both in the fore colour even for a right press.
void TestPressTools::textTwoLines()
{
    AppFixture app;
    frmImage* w = windowWith(app, blank(200, 100));
    const int steps = w->undoCount();
    answerText("HH\nHH", true);
    choose(app, "text");
    click(w, 2, QPoint(10, 20));
    QVERIFY(!vars().ToolState.TextWaiting);
    QVERIFY(!frmText::instance()->isVisible());
    const DrawingSurface& s = w->picImage->surface();
    // Read after the press, when the surface has the dialog's font. The next check rules out a
    // height near zero, with which the two bands below could not separate the lines.
    const int lh = s.textHeight();
    QVERIFY(lh > 8);
    // The first band ends where the second line begins, at 20 + lh, so each rectangle holds the
    // ink of one line.
    const QRect first = inkBounds(s, 0, 20 + lh, kFore);
    const QRect second = inkBounds(s, 20 + lh, 100, kFore);
    QVERIFY(!first.isEmpty() && !second.isEmpty());
    // Up to two pixels of slack on the left allow for the empty space a glyph has before its stem.
    QVERIFY2(first.left() >= 10 && first.left() <= 12 && first.top() >= 20,
             qPrintable(QString("%1,%2").arg(first.left()).arg(first.top())));
    // Both lines hold the same letters, so their ink must start at the same x and lie exactly one
    // line height apart.
    QCOMPARE(second.left(), first.left());
    QCOMPARE(second.top(), first.top() + lh);
    QVERIFY(inkBounds(s, 0, 100, kBack).isEmpty());
    QVERIFY(w->isDirty());
    // Both lines together make one undo step.
    QCOMPARE(w->undoCount(), steps + 1);
}

void TestPressTools::textCancelDrawsNothing_data()
{
    QTest::addColumn<bool>("closeBox");
    QTest::newRow("Cancel") << false;
    QTest::newRow("close box") << true;
}

void TestPressTools::textCancelDrawsNothing()
{
    QFETCH(bool, closeBox);
    AppFixture app;
    frmImage* w = windowWith(app, blank(100, 60));
    const QImage before = w->picImage->surface().image();
    const int steps = w->undoCount();
    whenShown(frmText::instance(), [=] {
        CancelIfLeftOpen guard;
        frmText* dlg = frmText::instance();
        // With text in the box, a cancel that was ignored would leave ink on the canvas.
        dlg->Text1->setPlainText("never drawn");
        // Closing the window must end the wait just as the Cancel button does; otherwise the press
        // would go on waiting.
        if (closeBox)
            dlg->close();
        else
            QTest::mouseClick(dlg->PushButton2, Qt::LeftButton);
    });
    choose(app, "text");
    click(w, 1, QPoint(10, 10));
    QVERIFY(vars().ToolState.TextCancelled);
    QVERIFY(!vars().ToolState.TextWaiting);
    QVERIFY(!frmText::instance()->isVisible());
    MORVANE_COMPARE_PICTURES(w->picImage->surface().image(), before, Compare);
    QVERIFY(!w->isDirty());
    QCOMPARE(w->undoCount(), steps);
}

// The dialog is hidden, not closed: the next use shows the text and font of the last, with the
// preview in the fore colour of the new press.
void TestPressTools::textDialogKeepsTextAndFont()
{
    AppFixture app;
    frmImage* w = windowWith(app, blank(200, 100));
    QFont chosen("DejaVu Serif");
    // Size and all four styles are set here, and each is looked for again at the second showing.
    chosen.setPointSize(17);
    chosen.setBold(true);
    chosen.setItalic(true);
    chosen.setUnderline(true);
    chosen.setStrikeOut(true);
    // The chooser takes its answer from this queue, so it has to be filled before PushButton1 is
    // clicked.
    app.prompts.fontAnswers.enqueue(chosen);
    // A failed compare in here leaves only the lambda; the guard then cancels the dialog and the
    // test goes on to its own checks.
    whenShown(frmText::instance(), [] {
        CancelIfLeftOpen guard;
        frmText* dlg = frmText::instance();
        QCOMPARE(dlg->windowTitle(), QString("Draw Text"));
        QCOMPARE(dlg->Text1->toPlainText(), QString("Text"));
        dlg->Text1->setPlainText("Kept");
        QTest::mouseClick(dlg->PushButton1, Qt::LeftButton);
        QTest::mouseClick(dlg->PushButton10, Qt::LeftButton);
    });
    choose(app, "text");
    click(w, 1, QPoint(5, 5));
    QCOMPARE(app.prompts.fontRequests, 1);
    QCOMPARE(w->picImage->surface().font().family(), QString("DejaVu Serif"));
    QVERIFY(w->picImage->surface().font().strikeOut());

    const Rgb24 green = rgb24(0, 150, 0);
    app.main->Picture1->mseFore->setBackColor(green);
    QFont seen;
    QString text;
    QColor preview;
    // Capturing by reference works because the click below does not return before the lambda has
    // run, while seen, text and preview still exist.
    whenShown(frmText::instance(), [&] {
        CancelIfLeftOpen guard;
        frmText* dlg = frmText::instance();
        seen = dlg->Text1->font();
        text = dlg->Text1->toPlainText();
        preview = dlg->textColor();
        QTest::mouseClick(dlg->PushButton2, Qt::LeftButton);
    });
    // No new choose(): the text tool is still the chosen one.
    click(w, 1, QPoint(5, 50));
    QCOMPARE(text, QString("Kept"));
    QCOMPARE(seen.family(), QString("DejaVu Serif"));
    QCOMPARE(seen.pointSize(), 17);
    QVERIFY(seen.bold() && seen.italic() && seen.underline() && seen.strikeOut());
    QCOMPARE(fromQColor(preview), green);
}

// Cancelling the font chooser changes nothing and says nothing.
void TestPressTools::changeFontCancelled()
{
    AppFixture app;
    frmText* dlg = frmText::instance();
    const QFont before = dlg->Text1->font();
    QTest::mouseClick(dlg->PushButton1, Qt::LeftButton);
    // No font was queued, which the chooser reports as a cancel. The count shows that it was asked
    // at all.
    QCOMPARE(app.prompts.fontRequests, 1);
    QCOMPARE(dlg->Text1->font(), before);
    QVERIFY(app.prompts.messages.isEmpty());
}

// A second text press while the dialog is open waits too; one Ok ends both waits and each press
// prints the text at its own point, the later press first.
void TestPressTools::twoTextPressesShareOneAnswer()
{
    AppFixture app;
    frmImage* w = windowWith(app, blank(200, 120));
    const int steps = w->undoCount();
    // Stays -1 if the lambda is not reached, so the check on it fails rather than passing by
    // chance.
    int stepsAfterInner = -1;
    whenShown(frmText::instance(), [&] {
        CancelIfLeftOpen guard;
        frmText* dlg = frmText::instance();
        dlg->Text1->setPlainText("HH");
        dlg->Text1->setFont(testFont());
        // Queued before the inner click because that click blocks in its own wait. The timer fires
        // from the event loop running there and presses Ok while both presses are waiting.
        QTimer::singleShot(0, dlg->PushButton10, [dlg] { dlg->PushButton10->click(); });
        click(w, 1, QPoint(100, 70));
        stepsAfterInner = w->undoCount();
    });
    choose(app, "text");
    click(w, 1, QPoint(10, 10));
    // When the inner click returns, its text is drawn and the outer press has not drawn yet. The
    // outer one adds the second step.
    QCOMPARE(stepsAfterInner, steps + 1);
    QCOMPARE(w->undoCount(), steps + 2);
    const DrawingSurface& s = w->picImage->surface();
    // The outer text at (10, 10) lies in the upper band. The inner one starts at (100, 70), so its
    // band must have no ink left of x = 100.
    QVERIFY(!inkBounds(s, 0, 40, kFore).isEmpty());
    QVERIFY(inkBounds(s, 70, 120, kFore).left() >= 100);
}

// The Q_OBJECT class is defined in this .cpp, so its moc output has to be included after it.
QTEST_MAIN(TestPressTools)
#include "test_presstools.moc"
