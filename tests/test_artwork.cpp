/*
 * Draws the toolbar and palette icons, the mouse pointers, the colour palette and the swap
 * picture, and judges them by counting and comparing pixels. The icon tests take their keys from
 * two literal lists; iconFor finds the icon for a key and render turns it into an image of one
 * known format at a given screen ratio. A first test ties those lists to the ones the program
 * reports, so the loops that follow cover the real keys. The last test swaps the process-wide icon
 * theme for one written to a temporary folder and puts the old one back before it checks the
 * result.
 */
#include "common/Artwork.h"
#include "support/PictureDiff.h"

#include <QDir>
#include <QHash>
#include <QPainter>
#include <QSet>
#include <QTemporaryDir>
#include <QtTest>

using namespace morvane;

namespace
{

// The order counts: keyListsMatchTheToolbars compares the list as a whole. "pastenew" is left out
// because it is drawn with the picture of "paste", and iconsAreDistinct would report the two as
// alike.
const QStringList kCommandKeys = {"new",   "open",   "save", "saveas",    "browse",
                                  "print", "undo",   "redo", "cut",       "copy",
                                  "paste", "canvas", "crop", "selectall", "selectnone"};
const QStringList kPaletteKeys = {"magnify",     "brush",   "erase",   "flood",     "spray",
                                  "text",        "line",    "rect",    "rectempty", "circle",
                                  "circleempty", "dropper", "retouch", "ants"};

QIcon iconFor(const QString& set, const QString& key)
{
    return set == "command" ? commandIcon(key) : paletteIcon(key);
}

// Asks for 24 by 24 logical pixels, which at a ratio of 1.5 gives a 36 by 36 image. Converting to
// ARGB32 makes pixel() return straight colours; in a premultiplied format half-transparent ink
// would read darker than it is.
QImage render(const QIcon& icon, qreal dpr)
{
    return icon.pixmap(QSize(24, 24), dpr).toImage().convertToFormat(QImage::Format_ARGB32);
}

// The weights add up to 100, so the result runs from 0 for black to 255 for white; pure red gives
// 255 * 30 / 100 = 76. Alpha is ignored, so a pixel of value 0 reads as black although it is fully
// transparent.
int luminance(QRgb c)
{
    return (qRed(c) * 30 + qGreen(c) * 59 + qBlue(c) * 11) / 100;
}

// A colour none of Morvane's own pictures uses, to tell the theme's pictures from them.
constexpr QRgb kThemeInk = 0xffff00ff;

int themeInkPixels(const QImage& image)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += image.pixel(x, y) == kThemeInk;
    return n;
}

// A small desktop icon theme: "document-new" drawn at 16 and 48 pixels only, "edit-copy" scalable.
bool writeProbeTheme(const QString& root)
{
    QDir dir(root);
    if (!dir.mkpath("Probe/16x16/actions") || !dir.mkpath("Probe/48x48/actions") ||
        !dir.mkpath("Probe/scalable/actions"))
        return false;
    QFile index(dir.filePath("Probe/index.theme"));
    if (!index.open(QIODevice::WriteOnly)) return false;
    // The two fixed folders offer one size each, while the scalable one covers 8 to 512 and so
    // each size the test draws: 24, 36 and 48.
    index.write("[Icon Theme]\nName=Probe\n"
                "Directories=16x16/actions,48x48/actions,scalable/actions\n\n"
                "[16x16/actions]\nSize=16\nContext=Actions\nType=Fixed\n\n"
                "[48x48/actions]\nSize=48\nContext=Actions\nType=Fixed\n\n"
                "[scalable/actions]\nSize=16\nMinSize=8\nMaxSize=512\nContext=Actions\n"
                "Type=Scalable\n");
    index.close();
    for (int side : {16, 48}) {
        // The ink fills the square to its edges, so scaling 48 down to 36 blends ink only with ink
        // and the result can be checked pixel by pixel.
        QImage square(side, side, QImage::Format_ARGB32);
        square.fill(kThemeInk);
        if (!square.save(dir.filePath(QString("Probe/%1x%1/actions/document-new.png").arg(side))))
            return false;
    }
    QFile svg(dir.filePath("Probe/scalable/actions/edit-copy.svg"));
    if (!svg.open(QIODevice::WriteOnly)) return false;
    // The rectangle covers the whole drawing in the colour of kThemeInk, so it comes out as solid
    // ink at any size.
    svg.write("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"16\" height=\"16\">"
              "<rect width=\"16\" height=\"16\" fill=\"#ff00ff\"/></svg>");
    return true;
}

} // namespace

class TestArtwork : public QObject
{
    Q_OBJECT

private slots:
    void keyListsMatchTheToolbars();
    void everyIconRenders_data();
    void everyIconRenders();
    void unknownKeysGiveNothing();
    void pasteNewSharesPaste();
    void iconsAreDistinct();
    void iconsAreCached();
    void paletteCellsAreFlat();
    void paletteOffersNeutralsAndHues();
    void swapPictureFitsItsButton();
    void pointers_data();
    void pointers();
    void pointersAreDistinct();
    void themePicturesWhereTheyFit_data();
    void themePicturesWhereTheyFit();
};

// The pointer tests loop over pointerKeys() itself, so the literal list here is what notices a key
// dropped or renamed there.
void TestArtwork::keyListsMatchTheToolbars()
{
    QCOMPARE(commandIconKeys(), kCommandKeys);
    QCOMPARE(paletteIconKeys(), kPaletteKeys);
    QCOMPARE(pointerKeys(), QStringList({"text", "magnify", "dropper", "flood", "pencil", "eraser",
                                         "spray", "hand"}));
}

void TestArtwork::everyIconRenders_data()
{
    QTest::addColumn<QString>("set");
    QTest::addColumn<QString>("key");
    for (const QString& key : kCommandKeys + QStringList{"pastenew"})
        QTest::newRow(qPrintable("command/" + key)) << "command" << key;
    for (const QString& key : kPaletteKeys)
        QTest::newRow(qPrintable("palette/" + key)) << "palette" << key;
}

void TestArtwork::everyIconRenders()
{
    QFETCH(QString, set);
    QFETCH(QString, key);
    const QIcon icon = iconFor(set, key);
    QVERIFY(!icon.isNull());
    // Every screen scale gets a picture of its own size, including the fractional ones.
    for (qreal dpr : {1.0, 1.25, 1.5, 2.0}) {
        const QImage image = render(icon, dpr);
        QCOMPARE(image.size(), (QSizeF(24, 24) * dpr).toSize());
        // A real picture on a transparent ground: some solid ink, some see-through background.
        int solid = 0, clear = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const int a = qAlpha(image.pixel(x, y));
                solid += a == 255;
                clear += a == 0;
            }
        // At ratio 1 the area is 576, so more than 28 solid and more than 57 clear pixels are
        // needed; the bounds grow with the area, to 115 and 230 at ratio 2.
        const int area = image.width() * image.height();
        QVERIFY2(solid > area / 20, qPrintable(QString("only %1 solid pixels").arg(solid)));
        QVERIFY2(clear > area / 10, qPrintable(QString("only %1 clear pixels").arg(clear)));
    }
}

void TestArtwork::unknownKeysGiveNothing()
{
    QVERIFY(commandIcon("nosuchkey").isNull());
    QVERIFY(commandIcon("").isNull());
    QVERIFY(commandIcon("magnify").isNull()); // palette keys are not command keys
    QVERIFY(paletteIcon("new").isNull());
    QVERIFY(paletteIcon("Brush").isNull()); // keys are exact
    QVERIFY(pointerPixmap("nosuchkey").isNull());
    // A cursor has no null state to return, so an unknown key must give the plain arrow.
    QCOMPARE(pointerCursor("nosuchkey").shape(), Qt::ArrowCursor);
}

void TestArtwork::pasteNewSharesPaste()
{
    for (qreal dpr : {1.0, 2.0})
        MORVANE_COMPARE_PICTURES(render(commandIcon("pastenew"), dpr),
                                 render(commandIcon("paste"), dpr), Compare);
}

// Each new image is compared with those already in seen and only then added, so no picture meets
// itself and each pair is compared once. With 15 command and 14 palette keys that is 406 pairs at
// each ratio.
void TestArtwork::iconsAreDistinct()
{
    QHash<QString, QImage> seen;
    for (const QString& set : {QString("command"), QString("palette")}) {
        for (const QString& key : set == "command" ? kCommandKeys : kPaletteKeys) {
            for (qreal dpr : {1.0, 2.0}) {
                const QImage image = render(iconFor(set, key), dpr);
                const QString name = QString("%1/%2@%3x").arg(set, key).arg(dpr);
                for (auto it = seen.cbegin(); it != seen.cend(); ++it)
                    if (it->size() == image.size())
                        MORVANE_PICTURES_DIFFER(*it, image, Equal,
                                                name + " looks like " + it.key());
                seen.insert(name, image);
            }
        }
    }
}

// Copies of an icon or pixmap share a cache key, while one built afresh gets a new key. Equal keys
// from two calls show that the function keeps its picture instead of drawing it on each call.
void TestArtwork::iconsAreCached()
{
    QCOMPARE(commandIcon("open").cacheKey(), commandIcon("open").cacheKey());
    QCOMPARE(paletteIcon("spray").cacheKey(), paletteIcon("spray").cacheKey());
    QCOMPARE(pointerPixmap("hand").cacheKey(), pointerPixmap("hand").cacheKey());
    QCOMPARE(swapColorsIcon().cacheKey(), swapColorsIcon().cacheKey());
}

// The user picks a colour by pixel, so each colour must fill one solid rectangle; only the grid
// between the cells may be a non-rectangular shape.
void TestArtwork::paletteCellsAreFlat()
{
    const QImage palette = colorPalettePicture();
    QCOMPARE(palette.size(), QSize(117, 58));
    QCOMPARE(palette.format(), QImage::Format_RGB32);

    // For each colour, the smallest rectangle around its pixels and the number of them. The colour
    // fills a solid rectangle exactly when that number equals the rectangle's area: a 6 by 20 cell
    // must have 120 pixels.
    QHash<QRgb, QRect> bounds;
    QHash<QRgb, int> counts;
    for (int y = 0; y < palette.height(); ++y)
        for (int x = 0; x < palette.width(); ++x) {
            const QRgb c = palette.pixel(x, y);
            bounds[c] |= QRect(x, y, 1, 1);
            ++counts[c];
        }
    int grids = 0, cells = 0;
    for (auto it = bounds.cbegin(); it != bounds.cend(); ++it) {
        const QRect& r = it.value();
        // A colour that leaves gaps in its rectangle is taken for the grid and must then reach the
        // edges of the picture. Two separated cells of one colour end up here too.
        if (counts[it.key()] != r.width() * r.height()) {
            ++grids;
            QCOMPARE(r, palette.rect()); // the grid spans the whole picture
            continue;
        }
        ++cells;
        QVERIFY2(r.width() >= 6 && r.height() >= 20, qPrintable(QString("cell %1 is only %2×%3")
                                                                    .arg(QColor(it.key()).name())
                                                                    .arg(r.width())
                                                                    .arg(r.height())));
    }
    QVERIFY(grids <= 1);
    QVERIFY2(cells >= 24, qPrintable(QString("only %1 cells").arg(cells)));
}

void TestArtwork::paletteOffersNeutralsAndHues()
{
    const QImage palette = colorPalettePicture();
    QSet<QRgb> colours;
    for (int y = 0; y < palette.height(); ++y)
        for (int x = 0; x < palette.width(); ++x)
            colours.insert(palette.pixel(x, y) | 0xff000000u);
    QVERIFY(colours.contains(qRgb(0, 0, 0)));
    QVERIFY(colours.contains(qRgb(255, 255, 255)));
    QSet<int> greys, hueSectors, brightnesses;
    for (QRgb c : colours) {
        const QColor colour(c);
        // Greys have no hue (hsvHue gives -1), so they are sorted out before the division by 30.
        // Colours of saturation 1 to 128 are too pale to count in either group.
        if (colour.hsvSaturation() == 0) {
            greys.insert(colour.value());
        } else if (colour.hsvSaturation() > 128) {
            // Hues run from 0 to 359, so the division gives sectors 0 to 11: red at 0 falls in
            // sector 0, green at 120 in 4 and blue at 240 in 8.
            hueSectors.insert(colour.hsvHue() / 30);
            brightnesses.insert(colour.value() > 192);
        }
    }
    QVERIFY2(greys.size() >= 4, "black, white and at least two greys");
    QCOMPARE(hueSectors.size(), 12);  // the whole colour circle
    QCOMPARE(brightnesses.size(), 2); // dark and bright shades
}

void TestArtwork::swapPictureFitsItsButton()
{
    const QIcon swap = swapColorsIcon();
    QVERIFY(!swap.isNull());
    QVERIFY(kSwapColorsSize.width() <= 25 && kSwapColorsSize.height() <= 16);
    QVERIFY(kSwapColorsSize.width() >= 20 && kSwapColorsSize.height() >= 12);
    for (qreal dpr : {1.0, 1.5, 2.0}) {
        const QImage image =
            swap.pixmap(kSwapColorsSize, dpr).toImage().convertToFormat(QImage::Format_ARGB32);
        // Half pixels may round either way.
        QVERIFY(qAbs(image.width() - kSwapColorsSize.width() * dpr) < 1);
        // A side of 15 at ratio 1.5 would be 22.5 pixels, and both 22 and 23 pass.
        QVERIFY(qAbs(image.height() - kSwapColorsSize.height() * dpr) < 1);
        // It shows a dark and a light colour square.
        bool dark = false, light = false;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QRgb c = image.pixel(x, y);
                // Transparent ground has colour value 0 and would pass for the dark square, so
                // only opaque pixels are judged.
                if (qAlpha(c) < 255) continue;
                dark |= luminance(c) < 20;
                light |= luminance(c) > 240;
            }
        QVERIFY2(dark && light, qPrintable(QString("at %1x").arg(dpr)));
    }
}

void TestArtwork::pointers_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<qreal>("scale");
    for (const QString& key : pointerKeys())
        for (qreal scale : {1.0, 2.0})
            QTest::newRow(qPrintable(QString("%1@%2x").arg(key).arg(scale))) << key << scale;
}

void TestArtwork::pointers()
{
    QFETCH(QString, key);
    QFETCH(qreal, scale);
    const int side = qRound(32 * scale);
    const QPixmap pixmap = pointerPixmap(key, scale);
    QCOMPARE(pixmap.size(), QSize(side, side));
    const QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);

    const QPoint hot = pointerHotSpot(key, scale);
    QVERIFY2(image.rect().contains(hot),
             qPrintable(QString("hot spot %1,%2").arg(hot.x()).arg(hot.y())));
    if (scale == 1.0) { // the application runs at ratio 1 here
        const QCursor cursor = pointerCursor(key);
        QCOMPARE(cursor.shape(), Qt::BitmapCursor);
        QCOMPARE(cursor.hotSpot(), hot);
        QCOMPARE(cursor.pixmap().size(), QSize(32, 32));
    }

    // The hot spot lies on the drawn tip, not out in the empty background.
    const int reach = qRound(2 * scale);
    // The search covers a square around the hot spot, 5 by 5 pixels at scale 1 and 9 by 9 at scale
    // 2. Near the edge part of it lies outside the image, so the bounds are tested before a pixel
    // is read.
    bool nearInk = false;
    for (int dy = -reach; dy <= reach; ++dy)
        for (int dx = -reach; dx <= reach; ++dx) {
            const QPoint q = hot + QPoint(dx, dy);
            nearInk |= image.rect().contains(q) && qAlpha(image.pixel(q)) > 128;
        }
    QVERIFY2(nearInk, "nothing drawn at the hot spot");

    // Dark ink inside a light rim: visible on black and on white pictures alike.
    int dark = 0, rim = 0, lightRim = 0, clear = 0;
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            const QRgb c = image.pixel(x, y);
            if (qAlpha(c) == 0) {
                ++clear;
                continue;
            }
            if (qAlpha(c) == 255 && luminance(c) < 70) ++dark;
            // A drawn pixel belongs to the rim when one of its eight neighbours is fully
            // transparent or lies outside the image, so a shape cut off by the border needs its
            // light outline there too.
            bool touchesClear = false;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                    touchesClear |= !image.rect().contains(x + dx, y + dy) ||
                                    qAlpha(image.pixel(x + dx, y + dy)) == 0;
            if (touchesClear) {
                ++rim;
                lightRim += luminance(c) > 200;
            }
        }
    QVERIFY2(clear > side * side / 4, "the background must stay transparent");
    QVERIFY2(dark >= 10 * scale * scale, qPrintable(QString("only %1 dark pixels").arg(dark)));
    // Without any rim the next check would hold as 0 >= 0. With one, nine in ten of its pixels
    // must be light: 90 of 100.
    QVERIFY(rim > 0);
    QVERIFY2(lightRim * 10 >= rim * 9,
             qPrintable(QString("%1 of %2 rim pixels are light").arg(lightRim).arg(rim)));
}

void TestArtwork::pointersAreDistinct()
{
    const QStringList keys = pointerKeys();
    for (int i = 0; i < keys.size(); ++i)
        for (int j = i + 1; j < keys.size(); ++j)
            MORVANE_PICTURES_DIFFER(pointerPixmap(keys[i]).toImage(),
                                    pointerPixmap(keys[j]).toImage(), Equal,
                                    keys[i] + " looks like " + keys[j]);
}

// The desktop theme's picture is taken where it has one at the size drawn, larger pictures scaled
// down; where it has only smaller ones, or none, or the command has no standard name, Morvane's own
// picture is drawn instead of a blown-up one.
void TestArtwork::themePicturesWhereTheyFit_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<qreal>("dpr");
    QTest::addColumn<bool>("fromTheme");
    QTest::newRow("scalable at 1x") << "copy" << 1.0 << true;
    QTest::newRow("scalable at 1.5x") << "copy" << 1.5 << true;
    QTest::newRow("scalable at 2x") << "copy" << 2.0 << true;
    // The theme holds 16 and 48 pixels for this key. 24 is nearer to 16, 8 off against 24, and
    // that picture would have to be blown up, so Morvane's own is expected. 36 is nearer to 48, 12
    // off against 20, and needs only scaling down.
    QTest::newRow("only 16 px for 24") << "new" << 1.0 << false;
    QTest::newRow("48 px scaled to 36") << "new" << 1.5 << true;
    QTest::newRow("48 px for 48") << "new" << 2.0 << true;
    QTest::newRow("not in the theme") << "save" << 1.0 << false;
    QTest::newRow("no standard name") << "crop" << 1.0 << false;
}

void TestArtwork::themePicturesWhereTheyFit()
{
    QFETCH(QString, key);
    QFETCH(qreal, dpr);
    QFETCH(bool, fromTheme);
    QTemporaryDir root;
    QVERIFY(root.isValid());
    QVERIFY(writeProbeTheme(root.path()));
    const QStringList paths = QIcon::themeSearchPaths();
    const QString name = QIcon::themeName();
    QIcon::setThemeSearchPaths({root.path()});
    QIcon::setThemeName("Probe");
    const QImage image = render(commandIcon(key), dpr);
    // Restored before the first check, because a failing QCOMPARE returns at once and would leave
    // the probe theme in place for the next row.
    QIcon::setThemeName(name);
    QIcon::setThemeSearchPaths(paths);

    QCOMPARE(image.size(), (QSizeF(24, 24) * dpr).toSize());
    const int area = image.width() * image.height();
    if (fromTheme) {
        QCOMPARE(themeInkPixels(image), area);
    } else {
        QCOMPARE(themeInkPixels(image), 0);
        // Morvane's own picture, not a blank.
        MORVANE_COMPARE_PICTURES(image, render(commandIcon(key), dpr), Compare);
    }
}

QTEST_MAIN(TestArtwork)
#include "test_artwork.moc"
