// The printed page without windows: the layout rules, the page at printing resolution, the zoom
// geometry and scroll ranges, and the page written as a PDF file.

#include "print/PrintPage.h"
#include "support/PageChecks.h"
#include "support/TestFiles.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace morvane;
using namespace morvane::test;

// Follows a picture from its pixel size to the finished PDF. layoutPicture turns pixels into a
// page size, a landscape flag and a picture rectangle, in twips; composePage draws the sheet from
// that layout, and zoomView and writePagePdf carry the sheet on to the preview and to disk. The
// pixel checks hold composed, zoomed and rendered sheets against the same PageLayout, so a change
// in the layout rules reaches them too. The tests share no state, and each one that writes files
// makes its own temporary folder.
class TestPrintPage : public QObject
{
    Q_OBJECT
private slots:
    void layout_data();
    void layout();
    void pictureStaysOnThePage_data();
    void pictureStaysOnThePage();
    void composedPage_data();
    void composedPage();
    void zoomGeometry_data();
    void zoomGeometry();
    void scrollRanges_data();
    void scrollRanges();
    void zoomViewIsScaledPage();
    void pdfFile_data();
    void pdfFile();
    void pdfReplacesOnlyWhenWritten();
};

// The expected rectangles follow from centring on a Letter page of 12240 x 15840 twips. 400 x 300
// pixels at 15 twips make 6000 x 4500, so the left edge is (12240 - 6000) / 2 = 3120 and the top
// (15840 - 4500) / 2 = 5670.
void TestPrintPage::layout_data()
{
    QTest::addColumn<QSize>("pixels");
    QTest::addColumn<double>("twipsPerPixel");
    QTest::addColumn<bool>("landscape");
    QTest::addColumn<QRectF>("picture");
    // Own size, upright and lying; scaled by width and by height; the limit's exact width.
    QTest::newRow("400x300 upright")
        << QSize(400, 300) << 15.0 << false << QRectF(3120, 5670, 6000, 4500);
    // 12000 twips exceed the 10800 allowed upright, but the page turns before the picture has to
    // shrink: left is (15840 - 12000) / 2 = 1920.
    QTest::newRow("800x600 lying")
        << QSize(800, 600) << 15.0 << true << QRectF(1920, 1620, 12000, 9000);
    // 18000 x 12000 twips are too large even lying, so both sides shrink by 0.6 to a width of
    // 10800, and the page stays lying.
    QTest::newRow("1200x800 scaled lying")
        << QSize(1200, 800) << 15.0 << true << QRectF(2520, 2520, 10800, 7200);
    // 9000 x 15000 twips shrink by 0.96 to the height limit of 14400, which leaves 720 twips above
    // and below.
    QTest::newRow("600x1000 scaled upright")
        << QSize(600, 1000) << 15.0 << false << QRectF(1800, 720, 8640, 14400);
    // 720 pixels are exactly 10800 twips; a width equal to the limit still counts as fitting, so
    // nothing is scaled or turned.
    QTest::newRow("720x500 exact limit width")
        << QSize(720, 500) << 15.0 << false << QRectF(720, 4170, 10800, 7500);
    // Higher than the limit though narrow: scaled to the height.
    QTest::newRow("300x1000 tall")
        << QSize(300, 1000) << 15.0 << false << QRectF(3960, 720, 4320, 14400);
    // Wide beyond the lying page: fitted to the limit's width, lying.
    QTest::newRow("2000x1000 wide")
        << QSize(2000, 1000) << 15.0 << true << QRectF(2520, 3420, 10800, 5400);
    // Nearly square pictures over the limits fit inside both limits instead of overhanging.
    QTest::newRow("1000x1000 square")
        << QSize(1000, 1000) << 15.0 << false << QRectF(720, 2520, 10800, 10800);
    // Fitting 13500 x 15000 twips to the height alone would give a width of 12960, more than the
    // page's 12240; the width limit decides instead and the height becomes 12000.
    QTest::newRow("900x1000 nearly square")
        << QSize(900, 1000) << 15.0 << false << QRectF(720, 1920, 10800, 12000);
    // Exactly the page's width when fitted to the height: stays as it is.
    QTest::newRow("850x1000 page width")
        << QSize(850, 1000) << 15.0 << false << QRectF(0, 720, 12240, 14400);
    // Another screen: 144 dots per inch are 10 twips per pixel.
    QTest::newRow("400x300 at 10 twips")
        << QSize(400, 300) << 10.0 << false << QRectF(4120, 6420, 4000, 3000);
    // A picture without pixels has no proportions to scale by; the expected result is an empty
    // rectangle at the page's centre.
    QTest::newRow("empty picture") << QSize(0, 0) << 15.0 << false << QRectF(6120, 7920, 0, 0);
}

void TestPrintPage::layout()
{
    QFETCH(QSize, pixels);
    QFETCH(double, twipsPerPixel);
    QFETCH(bool, landscape);
    QFETCH(QRectF, picture);
    const PageLayout l = layoutPicture(pixels.width(), pixels.height(), twipsPerPixel);
    QCOMPARE(l.landscape, landscape);
    QCOMPARE(l.page, landscape ? QSizeF(15840, 12240) : QSizeF(12240, 15840));
    QCOMPARE(l.picture, picture);
}

// The widths 850 and 851 stand on both sides of a border: at 1000 pixels high and fitted to 14400
// twips, the first comes to exactly the page's 12240, the second to 12254.4, which would overhang.
void TestPrintPage::pictureStaysOnThePage_data()
{
    QTest::addColumn<QSize>("pixels");
    for (int w : {760, 850, 851, 900, 1000, 5000})
        for (int h : {700, 1000, 3000})
            QTest::addRow("%dx%d", w, h) << QSize(w, h);
}

void TestPrintPage::pictureStaysOnThePage()
{
    QFETCH(QSize, pixels);
    const PageLayout l = layoutPicture(pixels.width(), pixels.height(), 15);
    const QRectF page(QPointF(0, 0), l.page);
    // QRectF counts touching edges as contained, so a picture that fills the page's whole width
    // passes.
    QVERIFY2(page.contains(l.picture), qPrintable(QString("%1 x %2 at %3, %4")
                                                      .arg(l.picture.width())
                                                      .arg(l.picture.height())
                                                      .arg(l.picture.left())
                                                      .arg(l.picture.top())));
    // Proportions kept.
    const double r = double(pixels.width()) / pixels.height();
    // The tolerance is relative to the ratio, so very wide and very tall pictures are held to the
    // same precision.
    QVERIFY(qAbs(l.picture.width() / l.picture.height() - r) < 1e-9 * r);
}

void TestPrintPage::composedPage_data()
{
    // The sheet sizes are Letter at 300 dots per inch: 12240 twips / 1440 x 300 = 2550 dots and
    // 15840 / 1440 x 300 = 3300.
    QTest::addColumn<QSize>("pixels");
    QTest::addColumn<QSize>("pageDots");
    QTest::newRow("small upright") << QSize(400, 300) << QSize(2550, 3300);
    QTest::newRow("lying") << QSize(800, 600) << QSize(3300, 2550);
    QTest::newRow("large photo") << QSize(4000, 3000) << QSize(3300, 2550);
    QTest::newRow("tall") << QSize(600, 1000) << QSize(2550, 3300);
}

void TestPrintPage::composedPage()
{
    QFETCH(QSize, pixels);
    QFETCH(QSize, pageDots);
    const PageLayout l = layoutPicture(pixels.width(), pixels.height(), 15);
    const QImage pageImage = composePage(quadrantPicture(pixels.width(), pixels.height()), l);
    QCOMPARE(pageImage.size(), pageDots);
    checkPictureOnSheet(pageImage, l);
    // The picture takes its place to the dot: at 300 dots per inch a twip is 1/4.8 dot.
    const QRect dots(twipsToDots(l.picture.left(), 300), twipsToDots(l.picture.top(), 300),
                     twipsToDots(l.picture.right(), 300) - twipsToDots(l.picture.left(), 300),
                     twipsToDots(l.picture.bottom(), 300) - twipsToDots(l.picture.top(), 300));
    // The dots just outside the picture must be pure white, while those inside may stray from the
    // quadrant colour. This needs a margin on both sides: a row such as 850 x 1000, whose picture
    // starts at dot 0, would read column -1 here.
    QCOMPARE(pageImage.pixel(dots.left() - 1, dots.center().y()), qRgb(255, 255, 255));
    QVERIFY(near(pageImage.pixel(dots.left(), dots.top() + 2), kQuadrants[0], 60));
    QVERIFY(near(pageImage.pixel(dots.right(), dots.bottom()), kQuadrants[3], 60));
    QCOMPARE(pageImage.pixel(dots.right() + 1, dots.center().y()), qRgb(255, 255, 255));
    // Centred: the margins differ by a dot at most.
    QVERIFY(qAbs(dots.left() - (pageDots.width() - 1 - dots.right())) <= 1);
    // QRect's right() and bottom() are the last dots inside, hence the - 1. For 400 x 300 the
    // picture covers columns 650 to 1899 of 2550, which leaves 650 on either side.
    QVERIFY(qAbs(dots.top() - (pageDots.height() - 1 - dots.bottom())) <= 1);
}

void TestPrintPage::zoomGeometry_data()
{
    QTest::addColumn<int>("divisor");
    QTest::addColumn<QSizeF>("viewport");
    QTest::addColumn<QSizeF>("size");
    QTest::addColumn<QPointF>("position");
    QTest::addColumn<QPointF>("afterResize");
    const QSizeF wide(20000, 9000);
    // At divisor 1 the view sits at the origin even though 20000 - 12240 twips of width are spare.
    // After a resize it is there too, since the height does not fit: one side too large puts both
    // at 0.
    QTest::newRow("100% larger") << 1 << wide << QSizeF(12240, 15840) << QPointF(0, 0)
                                 << QPointF(0, 0);
    // Half the spare room on each side: (20000 - 6120) / 2 = 6940 and (9000 - 7920) / 2 = 540.
    QTest::newRow("50% taller than viewport")
        << 2 << wide << QSizeF(6120, 7920) << QPointF(6940, 540) << QPointF(6940, 540);
    QTest::newRow("25% fits") << 4 << wide << QSizeF(3060, 3960) << QPointF(8470, 2520)
                              << QPointF(8470, 2520);
    // The view centred though larger than the viewport: a negative place.
    QTest::newRow("50% small viewport")
        << 2 << QSizeF(5000, 6000) << QSizeF(6120, 7920) << QPointF(-560, -960) << QPointF(0, 0);
    // Odd spare room: halved toward zero after the zoom's own centring.
    QTest::newRow("25% odd room") << 4 << QSizeF(3061, 3961) << QSizeF(3060, 3960)
                                  << QPointF(0.5, 0.5) << QPointF(0, 0);
    // Three spare twips halve to 1.5; the zoom keeps the fraction and the resize drops it to 1.
    QTest::newRow("25% room of three")
        << 4 << QSizeF(3063, 3963) << QSizeF(3060, 3960) << QPointF(1.5, 1.5) << QPointF(1, 1);
}

void TestPrintPage::zoomGeometry()
{
    QFETCH(int, divisor);
    QFETCH(QSizeF, viewport);
    QFETCH(QSizeF, size);
    QFETCH(QPointF, position);
    QFETCH(QPointF, afterResize);
    const QSizeF view = zoomSize(QSizeF(12240, 15840), divisor);
    QCOMPARE(view, size);
    QCOMPARE(zoomPosition(divisor, viewport, view), position);
    QCOMPARE(fittedPosition(viewport, view), afterResize);
}

// The maximum is the viewport less the view, the large step the viewport and the small step a
// fifth of it. A page larger than the viewport thus gives a negative maximum: 9000 - 15840 =
// -6840.
void TestPrintPage::scrollRanges_data()
{
    QTest::addColumn<double>("viewport");
    QTest::addColumn<double>("view");
    QTest::addColumn<int>("maximum");
    QTest::addColumn<int>("largeStep");
    QTest::addColumn<int>("smallStep");
    QTest::newRow("page larger") << 9000.0 << 15840.0 << -6840 << 9000 << 1800;
    QTest::newRow("page smaller") << 20000.0 << 3960.0 << 16040 << 20000 << 4000;
    QTest::newRow("halves to even") << 9002.5 << 0.0 << 9002 << 9002 << 1800;
    // A screen wider than 16-bit twips: every field stays inside the bar's range.
    QTest::newRow("wide screen") << 57600.0 << 3060.0 << 32767 << 32767 << 11520;
    // 1000 - 40000 = -39000 is held at the 16-bit minimum. In the row above, the small step is
    // 57600 / 5 = 11520, so it is taken from the viewport before the large step is cut to 32767.
    QTest::newRow("huge view") << 1000.0 << 40000.0 << -32768 << 1000 << 200;
}

void TestPrintPage::scrollRanges()
{
    QFETCH(double, viewport);
    QFETCH(double, view);
    const BarRange r = barRange(viewport, view);
    // QTEST compares with the named column of the current row, which is why the three expected
    // values are not fetched first.
    QTEST(r.maximum, "maximum");
    QTEST(r.largeStep, "largeStep");
    QTEST(r.smallStep, "smallStep");
}

void TestPrintPage::zoomViewIsScaledPage()
{
    const PageLayout l = layoutPicture(400, 300, 15);
    const QImage pageImage = composePage(quadrantPicture(400, 300), l);
    for (int divisor : {1, 2, 4}) {
        // 816 x 1056 is the Letter page at 15 twips per pixel; both sides divide evenly by 2 and
        // 4, so no rounding blurs the expected size.
        const QSize size(816 / divisor, 1056 / divisor);
        const QImage view = zoomView(pageImage, size);
        QCOMPARE(view.size(), size);
        checkPictureOnSheet(view, l);
    }
    // A page that was not composed gives a null view rather than a blank one.
    QVERIFY(zoomView(QImage(), QSize(10, 10)).isNull());
}

void TestPrintPage::pdfFile_data()
{
    QTest::addColumn<QSize>("pixels");
    QTest::newRow("upright") << QSize(400, 300);
    QTest::newRow("lying") << QSize(800, 600);
}

void TestPrintPage::pdfFile()
{
    QFETCH(QSize, pixels);
    QTemporaryDir dir;
    const QString path = dir.filePath("page.pdf");
    const PageLayout l = layoutPicture(pixels.width(), pixels.height(), 15);
    const QImage pageImage = composePage(quadrantPicture(pixels.width(), pixels.height()), l);
    QString error;
    QVERIFY2(writePagePdf(pageImage, l.landscape, path, &error), qPrintable(error));
    // The file's structure is checked before the test can skip, so a machine without pdftoppm
    // still covers the writing.
    checkLetterPdf(readFile(path), l.landscape);
    if (!havePdftoppm()) QSKIP("pdftoppm is not installed: the PDF's pixels are not checked");
    const QImage sheet = renderPdf(path, 40);
    // Letter at 40 dots per inch: 11 x 40 = 440 and 8.5 x 40 = 340.
    QCOMPARE(sheet.size(), l.landscape ? QSize(440, 340) : QSize(340, 440));
    checkPictureOnSheet(sheet, l);
}

void TestPrintPage::pdfReplacesOnlyWhenWritten()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("page.pdf");
    // The older content has to survive the failed write below and be gone after the successful
    // one.
    writeFile(path, "older file");
    const PageLayout l = layoutPicture(400, 300, 15);
    const QImage pageImage = composePage(quadrantPicture(400, 300), l);
    QString error;
    // A folder that does not exist: nothing is written and the reason is given.
    QVERIFY(!writePagePdf(pageImage, false, dir.filePath("missing/page.pdf"), &error));
    QVERIFY(!error.isEmpty());
    QVERIFY(!QFile::exists(dir.filePath("missing/page.pdf")));
    QCOMPARE(readFile(path), QByteArray("older file"));
    // A complete page replaces the older file.
    QVERIFY2(writePagePdf(pageImage, false, path, &error), qPrintable(error));
    checkLetterPdf(readFile(path), false);
    // Nothing but the page may be listed beside it, so a helper file left behind by the writing
    // would fail here.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"page.pdf"});
}

QTEST_MAIN(TestPrintPage)
#include "test_printpage.moc"
