// The picture box widget: size, overlays over the picture, partial repaints, scale, mouse codes.

#include "image/PictureBox.h"
#include "support/PictureDiff.h"

#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>

using namespace morvane;

namespace
{

// Both values have a zero top byte, while a pixel read from an RGB32 image has alpha 0xFF, so
// checks against them go through at(), whose fromQRgb() result carries no alpha.
constexpr Rgb24 kWhite = 0xFFFFFF;
constexpr Rgb24 kBlack = 0;

Rgb24 at(const QImage& img, int x, int y)
{
    return fromQRgb(img.pixel(x, y));
}

// Grabbing runs the widget's own painting, so the result holds picture plus overlays, whereas
// box.surface().image() holds the picture alone. Fixing the format makes two grabs comparable.
// Tests read it with widget coordinates, which match image pixels at a device pixel ratio of 1.
QImage shown(PictureBox& box)
{
    return box.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// Left half black, right half white: an inverting outline must show on both.
void splitPicture(PictureBox& box, int w, int h)
{
    // The right half is never drawn: it is white because resize() leaves the default background
    // there. Line's end corner is inclusive, hence the -1: w = 120 blackens columns 0 to 59 and
    // leaves 60 to 119 white.
    box.surface().resize(w, h);
    box.surface().Line(0, 0, w / 2 - 1, h - 1, kBlack, LineMode::BoxFilled);
}

} // namespace

// Qt Test runs each private slot as a test, calling a slot named with _data first to supply the
// rows for its namesake. Each test builds its own PictureBox, so no state passes between them and
// their order does not matter.
class TestPictureBox : public QObject
{
    Q_OBJECT

private slots:
    void sizeFollowsSurface();
    void overlaysLeaveNoPixelBehind_data();
    void overlaysLeaveNoPixelBehind();
    void invertingOutlineShowsOnBlackAndWhite();
    void dottedOutlineAlternates();
    void squareAndCircleUseSmallerSide_data();
    void squareAndCircleUseSmallerSide();
    void overlaysFoundByName();
    void repaintsOnlyWhatChanged();
    void twipsScale();
    void mouseSignals_data();
    void mouseSignals();
    void doubleClickReportsOnce();
    void customCursor();
};

void TestPictureBox::sizeFollowsSurface()
{
    PictureBox box;
    box.surface().resize(120, 80);
    QCOMPARE(box.size(), QSize(120, 80));
    box.setAutoSize(true);
    // The image's pixels are left uninitialised, which is fine here because just its size is
    // checked.
    box.surface().setPicture(QImage(30, 20, QImage::Format_RGB32));
    QCOMPARE(box.size(), QSize(30, 20));
    QCOMPARE(box.minimumSize(), box.maximumSize()); // fixed: the layout cannot stretch it
}

// Enums travel as plain ints and are cast back in the test. Values must be streamed in column
// order: kind, fill, invert, width.
void TestPictureBox::overlaysLeaveNoPixelBehind_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("fill");
    QTest::addColumn<bool>("invert");
    QTest::addColumn<int>("width");
    QTest::newRow("rectangle inverting, dotted") << int(ShapeKind::Rectangle) << 0 << true << 1;
    QTest::newRow("square red hatch") << int(ShapeKind::Square) << 2 << false << 1;
    QTest::newRow("square hatch inverting") << int(ShapeKind::Square) << 2 << true << 1;
    QTest::newRow("oval solid, thick") << int(ShapeKind::Oval) << 1 << false << 5;
    QTest::newRow("circle inverting, thick") << int(ShapeKind::Circle) << 0 << true << 4;
    QTest::newRow("rectangle thick inverting") << int(ShapeKind::Rectangle) << 1 << true << 3;
}

void TestPictureBox::overlaysLeaveNoPixelBehind()
{
    QFETCH(int, kind);
    QFETCH(int, fill);
    QFETCH(bool, invert);
    QFETCH(int, width);
    PictureBox box;
    splitPicture(box, 120, 80);
    // The deep copy keeps this reference apart from the surface's buffer, so a stray write into
    // the picture would show up as a difference.
    const QImage picture = box.surface().image().copy();
    const QImage plain = shown(box);
    OverlayShape* s = box.addShape(QStringLiteral("shape"), ShapeKind(kind));
    s->setRect(QRect(20, 10, 80, 50));
    s->setBorderStyle(BorderStyle::Dot);
    s->setBorderColor(rgb24(255, 0, 0));
    s->setBorderWidth(width);
    s->setFillStyle(ShapeFill(fill));
    s->setFillColor(rgb24(255, 0, 0));
    s->setInvert(invert);
    OverlayLine* l = box.addLine(QStringLiteral("line"));
    // The line runs from the bottom left to the top right corner of the 120 x 80 picture and cuts
    // through the shape's rectangle, so the overlays also cross each other.
    l->setPoints(QPoint(0, 79), QPoint(119, 0));
    l->setInvert(true);
    l->setVisible(true);
    s->setVisible(true);
    // Without this check the test would pass for overlays that never draw at all.
    MORVANE_PICTURES_DIFFER(shown(box), plain, Equal); // they are on screen
    // Checked while both overlays are visible: they are painted over the picture at display time
    // and must not be written into it.
    MORVANE_COMPARE_PICTURES(box.surface().image(), picture, Compare);
    s->setVisible(false);
    l->setVisible(false);
    MORVANE_COMPARE_PICTURES(shown(box), plain, Compare);
    MORVANE_COMPARE_PICTURES(box.surface().image(), picture, Compare);
}

void TestPictureBox::invertingOutlineShowsOnBlackAndWhite()
{
    PictureBox box;
    splitPicture(box, 100, 60);
    OverlayShape* s = box.addShape(QStringLiteral("shRect"), ShapeKind::Rectangle);
    // The rectangle spans x 10 to 89 and y 10 to 49, so its far corner is (89, 49). The colour
    // split at x = 50 leaves 40 columns on either side.
    s->setRect(QRect(10, 10, 80, 40));
    s->setBorderColor(rgb24(255, 0, 0)); // ignored by the inverting pen
    s->setInvert(true);
    s->setVisible(true);
    const QImage img = shown(box);
    QCOMPARE(at(img, 10, 10), kWhite); // corner on black
    QCOMPARE(at(img, 89, 49), kBlack); // corner on white
    QCOMPARE(at(img, 30, 49), kWhite);
    QCOMPARE(at(img, 70, 10), kBlack);
    QCOMPARE(at(img, 30, 30), kBlack); // transparent inside
    QCOMPARE(at(img, 70, 30), kWhite);
    QCOMPARE(at(img, 90, 30), kWhite); // nothing outside the rect
    QCOMPARE(at(img, 9, 30), kBlack);

    OverlayLine* l = box.addLine(QStringLiteral("Line1"));
    // Row 55 lies below the outline's last row, 49, so the two inverting overlays do not meet;
    // inverting a pixel twice would bring back its original colour.
    l->setPoints(QPoint(0, 55), QPoint(99, 55));
    l->setInvert(true);
    l->setVisible(true);
    const QImage withLine = shown(box);
    QCOMPARE(at(withLine, 20, 55), kWhite);
    QCOMPARE(at(withLine, 80, 55), kBlack);
}

void TestPictureBox::dottedOutlineAlternates()
{
    PictureBox box;
    box.surface().resize(60, 30);
    OverlayShape* s = box.addShape(QStringLiteral("shRect"), ShapeKind::Rectangle);
    s->setRect(QRect(5, 5, 50, 20));
    s->setBorderStyle(BorderStyle::Dot);
    s->setInvert(true);
    s->setVisible(true);
    const QImage img = shown(box);
    int on = 0;
    for (int x = 10; x < 50; ++x)
        on += at(img, x, 5) == kBlack;
    // The loop looks at 40 pixels of the top edge, away from the corners. A solid edge would count
    // 40 and a missing one 0; accepting 11 to 29 demands real gaps without fixing where the dots
    // start.
    QVERIFY2(on > 10 && on < 30, qPrintable(QString::number(on)));
    s->setBorderStyle(BorderStyle::Solid);
    const QImage solid = shown(box);
    for (int x = 5; x < 55; ++x)
        QCOMPARE(at(solid, x, 5), kBlack);
}

void TestPictureBox::squareAndCircleUseSmallerSide_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QRect>("rect");
    QTest::addColumn<QRect>("geometry");
    // The side is the smaller one, 40, centred along the longer: x = 10 + (100 - 40) / 2 = 40, and
    // y stays 20.
    QTest::newRow("square in a wide rect")
        << int(ShapeKind::Square) << QRect(10, 20, 100, 40) << QRect(40, 20, 40, 40);
    // The spare height is odd: 91 - 30 = 61, and half of it rounds down to 30, so the circle
    // starts at y = 30.
    QTest::newRow("circle in a tall rect")
        << int(ShapeKind::Circle) << QRect(0, 0, 30, 91) << QRect(0, 30, 30, 30);
    QTest::newRow("rectangle keeps it")
        << int(ShapeKind::Rectangle) << QRect(3, 4, 50, 7) << QRect(3, 4, 50, 7);
    QTest::newRow("oval keeps it")
        << int(ShapeKind::Oval) << QRect(3, 4, 50, 7) << QRect(3, 4, 50, 7);
}

void TestPictureBox::squareAndCircleUseSmallerSide()
{
    QFETCH(int, kind);
    QFETCH(QRect, rect);
    QFETCH(QRect, geometry);
    PictureBox box;
    box.surface().resize(200, 200);
    box.surface().setBackColor(kBlack);
    // Clearing after the colour change turns the whole surface black, so any other colour in the
    // grab comes from the overlay.
    box.surface().Cls();
    OverlayShape* s = box.addShape(QStringLiteral("s"), ShapeKind(kind));
    s->setRect(rect);
    s->setBorderColor(kWhite);
    s->setVisible(true);
    QCOMPARE(s->geometry(), geometry);
    // What shows on screen stays inside the geometry.
    const QImage img = shown(box);
    // Grows into the bounding box of the pixels drawn. A null QRect joined with another yields the
    // other; if nothing is drawn it stays null and the contains() check fails.
    QRect lit;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (at(img, x, y) != kBlack) lit |= QRect(x, y, 1, 1);
    QVERIFY(geometry.contains(lit));
    // An outline may fall one pixel short in each direction, so a 40 x 40 geometry needs at least
    // 39 x 39 lit.
    QVERIFY(lit.width() >= geometry.width() - 1 && lit.height() >= geometry.height() - 1);
}

void TestPictureBox::overlaysFoundByName()
{
    PictureBox box;
    OverlayShape* s = box.addShape(QStringLiteral("shCircle"), ShapeKind::Circle);
    QVERIFY(!s->isVisible()); // outlines start hidden
    QCOMPARE(box.shape(QStringLiteral("shCircle")), s);
    // Adding a name that already belongs to a shape returns the same object with its kind changed,
    // so earlier pointers stay valid.
    QCOMPARE(box.addShape(QStringLiteral("shCircle"), ShapeKind::Square), s);
    QCOMPARE(s->kind(), ShapeKind::Square);
    QCOMPARE(box.line(QStringLiteral("shCircle")), nullptr);
    // Shapes and lines share one set of names: a line cannot take a shape's name, and the caller
    // gets null instead.
    QCOMPARE(box.addLine(QStringLiteral("shCircle")), nullptr);
    QCOMPARE(box.shape(QStringLiteral("nothing")), nullptr);
}

void TestPictureBox::repaintsOnlyWhatChanged()
{
    PictureBox box;
    box.surface().resize(1000, 800);
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    // The first full paint has to be over before the counter is reset, or its 800,000 pixels would
    // be counted against the line.
    QCoreApplication::processEvents();
    box.resetPaintedPixels();

    QSignalSpy changed(&box.surface(), &DrawingSurface::changed);
    box.surface().setDrawWidth(20);
    box.surface().Line(300, 300, 312, 306, rgb24(255, 0, 0));
    QTRY_VERIFY(box.paintedPixels() > 0);
    const QRect segment = changed.first().first().toRect();
    // A pen 20 wide reaches 10 pixels before a point and 9 after: 300 - 10 = 290, 312 + 9 = 321,
    // 306 + 9 = 315. Both corners are inclusive, giving 32 x 26 = 832 pixels.
    QCOMPARE(segment, QRect(QPoint(290, 290), QPoint(321, 315)));
    QVERIFY(box.paintedPixels() <= qint64(segment.width()) * segment.height());

    // Moving an outline repaints where it was and where it goes, not the picture.
    OverlayShape* s = box.addShape(QStringLiteral("shRect"), ShapeKind::Rectangle);
    s->setRect(QRect(100, 100, 40, 30));
    s->setInvert(true);
    s->setVisible(true);
    // Lets the paint caused by showing the outline finish, so that the count below covers the move
    // alone.
    QCoreApplication::processEvents();
    box.resetPaintedPixels();
    s->setRect(QRect(500, 400, 40, 30));
    QTRY_VERIFY(box.paintedPixels() > 0);
    // Old and new places take 1,200 pixels each. Repainting the one rectangle that encloses both
    // would take 440 x 330 = 145,200 and fail.
    QVERIFY(box.paintedPixels() <= 2 * 40 * 30);
}

void TestPictureBox::twipsScale()
{
    PictureBox box;
    box.surface().resize(100, 50);
    QCOMPARE(box.scaleWidth(), 100.0);
    box.setScaleMode(PictureBox::ScaleMode::Twips);
    // An inch has 1440 twips, so at 96 dpi a pixel is 15 twips and the 100-pixel width reads 1500.
    // The two axes use their own dpi, which may differ.
    const double tpp = 1440.0 / box.logicalDpiX();
    QCOMPARE(box.twipsPerPixelX(), tpp);
    QCOMPARE(box.scaleWidth(), 100 * tpp);
    QCOMPARE(box.scaleHeight(), 50 * 1440.0 / box.logicalDpiY());
    QCOMPARE(box.fromScaleX(box.toScaleX(37)), 37.0);
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    QSignalSpy down(&box, &PictureBox::mouseDown);
    QTest::mousePress(&box, Qt::LeftButton, Qt::NoModifier, QPoint(10, 20));
    QTest::mouseRelease(&box, Qt::LeftButton, Qt::NoModifier, QPoint(10, 20));
    QCOMPARE(down.count(), 1);
    // Arguments 2 and 3 are x and y in the current scale, not pixels: at 96 dpi, the press at (10,
    // 20) reports 150 and 300.
    QCOMPARE(down.first().at(2).toDouble(), 10 * tpp);
    QCOMPARE(down.first().at(3).toDouble(), 20 * 1440.0 / box.logicalDpiY());
}

// Button codes are single bits (1, 2, 4), so several held buttons can be combined in one number.
// Modifiers are added up likewise, ctrl and alt together giving 6.
void TestPictureBox::mouseSignals_data()
{
    QTest::addColumn<Qt::MouseButton>("button");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("shift");
    QTest::newRow("left") << Qt::LeftButton << Qt::KeyboardModifiers() << 1 << 0;
    QTest::newRow("right with shift")
        << Qt::RightButton << Qt::KeyboardModifiers(Qt::ShiftModifier) << 2 << 1;
    QTest::newRow("middle with ctrl+alt")
        << Qt::MiddleButton << (Qt::ControlModifier | Qt::AltModifier) << 4 << 6;
}

void TestPictureBox::mouseSignals()
{
    QFETCH(Qt::MouseButton, button);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(int, code);
    QFETCH(int, shift);
    PictureBox box;
    box.surface().resize(80, 60);
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    QSignalSpy down(&box, &PictureBox::mouseDown), move(&box, &PictureBox::mouseMove),
        up(&box, &PictureBox::mouseUp);
    QTest::mousePress(&box, button, modifiers, QPoint(5, 6));
    // A drag with a second button held too: the move reports every button held.
    QMouseEvent drag(QEvent::MouseMove, QPointF(30, 40), box.mapToGlobal(QPointF(30, 40)),
                     Qt::NoButton, button | Qt::LeftButton, modifiers);
    QCoreApplication::sendEvent(&box, &drag);
    QTest::mouseRelease(&box, button, modifiers, QPoint(30, 40));
    QCOMPARE(down.count(), 1);
    QCOMPARE(down.first(), (QVariantList{code, shift, 5.0, 6.0}));
    QVERIFY(!move.isEmpty());
    // Left adds bit 1 to the row's own code: the right button gives 2 | 1 = 3, the middle one 4 |
    // 1 = 5, and left alone stays 1.
    QCOMPARE(move.last(), (QVariantList{code | 1, shift, 30.0, 40.0}));
    QCOMPARE(up.count(), 1);
    // Unlike the move, the release names just the button let go, at the place where it was let go.
    QCOMPARE(up.first(), (QVariantList{code, shift, 30.0, 40.0}));
}

void TestPictureBox::doubleClickReportsOnce()
{
    PictureBox box;
    box.surface().resize(80, 60);
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    QSignalSpy down(&box, &PictureBox::mouseDown), up(&box, &PictureBox::mouseUp),
        dbl(&box, &PictureBox::doubleClicked);
    // What the window system delivers for a double click.
    const QPointF pos(7, 8);
    const QPointF global = box.mapToGlobal(pos);
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease,
                              QEvent::MouseButtonDblClick, QEvent::MouseButtonRelease}) {
        // On a release, the set of held buttons no longer includes the one just let go.
        const bool held = type != QEvent::MouseButtonRelease;
        QMouseEvent e(type, pos, global, Qt::LeftButton, held ? Qt::LeftButton : Qt::NoButton,
                      Qt::NoModifier);
        QCoreApplication::sendEvent(&box, &e);
    }
    QCOMPARE(dbl.count(), 1);
    QCOMPARE(dbl.first(), (QVariantList{1, 0, 7.0, 8.0}));
    QCOMPARE(down.count(), 1); // the second press is the double click
    // Both releases are reported, so a double click yields one mouseDown but two mouseUp signals;
    // handlers must not expect them to pair up.
    QCOMPARE(up.count(), 2);
}

void TestPictureBox::customCursor()
{
    PictureBox box;
    box.setCustomCursor(QCursor(Qt::CrossCursor));
    QCOMPARE(box.customCursor().shape(), Qt::CrossCursor);
    // The custom cursor must also become the widget's actual cursor, not just be remembered.
    QCOMPARE(box.cursor().shape(), Qt::CrossCursor);
}

QTEST_MAIN(TestPictureBox)
#include "test_picturebox.moc"
