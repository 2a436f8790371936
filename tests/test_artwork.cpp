#include "app/Artwork.h"

#include <QHash>
#include <QSet>
#include <QtTest>

using namespace morvane;

namespace
{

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

QImage render(const QIcon& icon, qreal dpr)
{
    return icon.pixmap(QSize(24, 24), dpr).toImage().convertToFormat(QImage::Format_ARGB32);
}

int luminance(QRgb c)
{
    return (qRed(c) * 30 + qGreen(c) * 59 + qBlue(c) * 11) / 100;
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
};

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
    for (qreal dpr : {1.0, 2.0}) {
        const QImage image = render(icon, dpr);
        QCOMPARE(image.size(), QSize(24, 24) * dpr);
        // A real picture on a transparent ground: some solid ink, some see-through background.
        int solid = 0, clear = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const int a = qAlpha(image.pixel(x, y));
                solid += a == 255;
                clear += a == 0;
            }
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
    QCOMPARE(pointerCursor("nosuchkey").shape(), Qt::ArrowCursor);
}

void TestArtwork::pasteNewSharesPaste()
{
    for (qreal dpr : {1.0, 2.0})
        QCOMPARE(render(commandIcon("pastenew"), dpr), render(commandIcon("paste"), dpr));
}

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
                        QVERIFY2(*it != image, qPrintable(name + " looks like " + it.key()));
                seen.insert(name, image);
            }
        }
    }
}

void TestArtwork::iconsAreCached()
{
    QCOMPARE(commandIcon("open").cacheKey(), commandIcon("open").cacheKey());
    QCOMPARE(paletteIcon("spray").cacheKey(), paletteIcon("spray").cacheKey());
    QCOMPARE(pointerPixmap("hand").cacheKey(), pointerPixmap("hand").cacheKey());
    QCOMPARE(swapColorsPicture().cacheKey(), swapColorsPicture().cacheKey());
}

// The user picks a colour by pixel, so each colour must fill one solid rectangle; only the grid
// between the cells may be a non-rectangular shape.
void TestArtwork::paletteCellsAreFlat()
{
    const QImage palette = colorPalettePicture();
    QCOMPARE(palette.size(), QSize(117, 58));
    QCOMPARE(palette.format(), QImage::Format_RGB32);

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
        if (colour.hsvSaturation() == 0) {
            greys.insert(colour.value());
        } else if (colour.hsvSaturation() > 128) {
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
    const QPixmap swap = swapColorsPicture();
    QVERIFY(!swap.isNull());
    const QSizeF logical = swap.deviceIndependentSize();
    QVERIFY(logical.width() <= 25 && logical.height() <= 16);
    QVERIFY(logical.width() >= 20 && logical.height() >= 12);
    // It shows a dark and a light colour square.
    const QImage image = swap.toImage().convertToFormat(QImage::Format_ARGB32);
    bool dark = false, light = false;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb c = image.pixel(x, y);
            if (qAlpha(c) < 255) continue;
            dark |= luminance(c) < 20;
            light |= luminance(c) > 240;
        }
    QVERIFY(dark && light);
}

void TestArtwork::pointers_data()
{
    QTest::addColumn<QString>("key");
    for (const QString& key : pointerKeys())
        QTest::newRow(qPrintable(key)) << key;
}

void TestArtwork::pointers()
{
    QFETCH(QString, key);
    const QPixmap pixmap = pointerPixmap(key);
    QCOMPARE(pixmap.size(), QSize(32, 32));
    const QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);

    const QPoint hot = pointerHotSpot(key);
    QVERIFY2(image.rect().contains(hot),
             qPrintable(QString("hot spot %1,%2").arg(hot.x()).arg(hot.y())));
    const QCursor cursor = pointerCursor(key);
    QCOMPARE(cursor.shape(), Qt::BitmapCursor);
    QCOMPARE(cursor.hotSpot(), hot);
    QCOMPARE(cursor.pixmap().size(), QSize(32, 32));

    // The hot spot lies on the drawn tip, not out in the empty background.
    bool nearInk = false;
    for (int dy = -2; dy <= 2; ++dy)
        for (int dx = -2; dx <= 2; ++dx) {
            const QPoint q = hot + QPoint(dx, dy);
            nearInk |= image.rect().contains(q) && qAlpha(image.pixel(q)) > 128;
        }
    QVERIFY2(nearInk, "nothing drawn at the hot spot");

    // Dark ink inside a light rim: visible on black and on white pictures alike.
    int dark = 0, rim = 0, lightRim = 0, clear = 0;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            const QRgb c = image.pixel(x, y);
            if (qAlpha(c) == 0) {
                ++clear;
                continue;
            }
            if (qAlpha(c) == 255 && luminance(c) < 70) ++dark;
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
    QVERIFY2(clear > 32 * 32 / 4, "the background must stay transparent");
    QVERIFY2(dark >= 10, qPrintable(QString("only %1 dark pixels").arg(dark)));
    QVERIFY(rim > 0);
    QVERIFY2(lightRim * 10 >= rim * 9,
             qPrintable(QString("%1 of %2 rim pixels are light").arg(lightRim).arg(rim)));
}

void TestArtwork::pointersAreDistinct()
{
    const QStringList keys = pointerKeys();
    for (int i = 0; i < keys.size(); ++i)
        for (int j = i + 1; j < keys.size(); ++j)
            QVERIFY2(pointerPixmap(keys[i]).toImage() != pointerPixmap(keys[j]).toImage(),
                     qPrintable(keys[i] + " looks like " + keys[j]));
}

QTEST_MAIN(TestArtwork)
#include "test_artwork.moc"
