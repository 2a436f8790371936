// Files from the GIF writer read back by two independent decoders, Qt's and giflib, at the widths
// where the 9-bit string table fills and restarts within a row (253 entries) and where the
// 255-byte sub-blocks split codes: both must see exactly the pixels that were written.

#include "formats/Gif.h"

#include <QBuffer>
#include <QImageReader>
#include <QRandomGenerator>
#include <QtTest>
#include <cstring>
#include <gif_lib.h>

using namespace morvane;

namespace
{

// The integer values 0 to 3 are part of the random seed in bothDecodersAgree(), so adding or
// reordering entries changes the pictures.
enum class Content { TwoColours, AllCubeColours, Photo, Rows };

// Colours as a viewer shows them: opaque colours as they are, transparent pixels as 0.
using Pixels = QList<QRgb>;

// The result depends on the arguments alone: the generator starts from the given seed, so a
// failing row can be run again with the same pixels.
QImage makePicture(int width, int height, Content content, quint32 seed)
{
    const auto cube = gifColorCube();
    QRandomGenerator rng(seed);
    QImage picture(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(picture.scanLine(y));
        for (int x = 0; x < width; ++x) {
            switch (content) {
            case Content::TwoColours: // long runs: strings grow long before the table fills
                line[x] = cube[rng.bounded(8) ? 124 : 3];
                break;
            case Content::AllCubeColours: // nearly every pixel a code of its own
                line[x] = cube[rng.bounded(125)];
                break;
            case Content::Photo: // colours off the cube, reduced by the writer
                // Red climbs from 0 and stays below 255, since x is less than width; blue wraps at
                // 256. Such colours mostly lie between cube levels.
                line[x] = qRgb(x * 255 / width, int(rng.bounded(256)), (x + y * 37) & 0xFF);
                break;
            case Content::Rows: // one colour, white, a repeating pattern, noise
                // The pattern row cycles through entries 0, 40 and 80, so its strings grow through
                // repetition without being one colour. None of these is white, so they stay opaque
                // when white is transparent.
                line[x] = y % 4 == 0   ? cube[62]
                          : y % 4 == 1 ? qRgb(255, 255, 255)
                          : y % 4 == 2 ? cube[(x % 3) * 40]
                                       : cube[rng.bounded(125)];
                break;
            }
        }
    }
    return picture;
}

// Gives the pixels row by row, left to right. qtPixels() and giflibPixels() use the same order,
// which lets the lists be compared directly.
Pixels expectedPixels(const QImage& picture, bool transparentWhite)
{
    const auto cube = gifColorCube();
    Pixels out;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            const QRgb c = cube[gifCubeIndex(picture.pixel(x, y))];
            // The test is made on the reduced colour: a source pixel (250, 250, 250) becomes entry
            // 124, white, and so counts as transparent too.
            out.append(transparentWhite && qRgb(255, 255, 255) == c ? 0 : c);
        }
    return out;
}

// A failed read leaves a null image, so *size becomes 0 x 0 and the caller's size check fails
// before any pixels are compared.
Pixels qtPixels(const QByteArray& file, QSize* size)
{
    QBuffer buffer;
    buffer.setData(file);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "gif");
    const QImage img = reader.read().convertToFormat(QImage::Format_ARGB32);
    *size = img.size();
    Pixels out;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const QRgb p = img.pixel(x, y);
            // A transparent pixel can still carry a colour under alpha 0; folding it to 0 makes it
            // equal to the expected value.
            out.append(qAlpha(p) == 0 ? 0 : p);
        }
    return out;
}

// Read position for giflib's callback. The bytes are borrowed, and "at" stays between 0 and the
// size of the data.
struct MemoryInput {
    const QByteArray* data;
    qsizetype at;
};

int readFromMemory(GifFileType* gif, GifByteType* bytes, int n)
{
    auto* in = static_cast<MemoryInput*>(gif->UserData);
    // Near the end fewer bytes are handed over than asked: with 10 left and 255 wanted the result
    // is 10, then 0. giflib takes the short count as a read failure.
    const int count = int(qMin<qsizetype>(n, in->data->size() - in->at));
    std::memcpy(bytes, in->data->constData() + in->at, size_t(count));
    in->at += count;
    return count;
}

// giflib's reading of the whole file; error text in *error when it refuses.
Pixels giflibPixels(const QByteArray& file, QSize* size, int* images, QString* error)
{
    // giflib keeps this pointer as UserData, so the object has to live until DGifCloseFile().
    MemoryInput input{&file, 0};
    int code = 0;
    GifFileType* gif = DGifOpen(&input, readFromMemory, &code);
    if (!gif) {
        *error = QString::fromLatin1(GifErrorString(code));
        return {};
    }
    Pixels out;
    if (DGifSlurp(gif) != GIF_OK) {
        *error = QString::fromLatin1(GifErrorString(gif->Error));
    } else {
        *size = QSize(gif->SWidth, gif->SHeight);
        *images = gif->ImageCount;
        const SavedImage& image = gif->SavedImages[0];
        const ColorMapObject* map =
            image.ImageDesc.ColorMap ? image.ImageDesc.ColorMap : gif->SColorMap;
        GraphicsControlBlock gcb{};
        // Without a graphics control extension the next call leaves gcb as it is. A zeroed field
        // would then turn index 0 transparent, hence the explicit "none".
        gcb.TransparentColor = NO_TRANSPARENT_COLOR;
        DGifSavedExtensionToGCB(gif, 0, &gcb);
        const int w = image.ImageDesc.Width, h = image.ImageDesc.Height;
        for (int i = 0; i < w * h; ++i) {
            const int index = image.RasterBits[i];
            if (index == gcb.TransparentColor) {
                out.append(0);
            } else if (!map || index >= map->ColorCount) {
                *error = QStringLiteral("index %1 outside the colour table").arg(index);
                // Leaves the pixel loop, not the function, so the file is still closed. The list
                // is then incomplete, which is why callers look at *error first.
                break;
            } else {
                const GifColorType& c = map->Colors[index];
                out.append(qRgb(c.Red, c.Green, c.Blue));
            }
        }
    }
    // Reached after success and after a failed slurp alike. It frees the raster and colour maps,
    // so the colours have to be copied into the list before this point.
    DGifCloseFile(gif, &code);
    return out;
}

} // namespace

Q_DECLARE_METATYPE(Content)

class TestGifReadBack : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test pairs the two by name: the _data function fills the table, then the test runs once
    // per row.
    void bothDecodersAgree_data();
    void bothDecodersAgree();
};

void TestGifReadBack::bothDecodersAgree_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<Content>("content");
    QTest::addColumn<bool>("transparent");
    // If no pair repeats, pixels 1 to 253 take codes 258 to 510. Width 254 just fills the table,
    // 255 forces the first restart and 509 the second.
    for (int w : {1, 253, 254, 255, 256, 509, 510, 511, 1000}) {
        QTest::addRow("width %d, two colours", w) << w << Content::TwoColours << false;
        QTest::addRow("width %d, all cube colours", w) << w << Content::AllCubeColours << false;
        QTest::addRow("width %d, photo", w) << w << Content::Photo << false;
        QTest::addRow("width %d, rows, white transparent", w) << w << Content::Rows << true;
    }
}

void TestGifReadBack::bothDecodersAgree()
{
    QFETCH(int, width);
    QFETCH(Content, content);
    QFETCH(bool, transparent);
    // Nine rows show each of the four row kinds of Content::Rows at least twice, so each also
    // follows a different kind.
    const int height = 9;
    // Content is below 4, so width * 4 + content gives each test row its own seed.
    const QImage picture = makePicture(width, height, content, quint32(width * 4 + int(content)));
    GIF gif;
    const QByteArray file = gif.encode(picture, transparent, 0xFFFFFF);
    QVERIFY2(!file.isEmpty(), qPrintable(gif.lastError().text()));
    const Pixels expected = expectedPixels(picture, transparent);

    QSize qtSize;
    const Pixels qt = qtPixels(file, &qtSize);
    QCOMPARE(qtSize, picture.size());
    QVERIFY2(qt == expected, "Qt reads other pixels");

    QSize giflibSize;
    int images = 0;
    QString error;
    const Pixels viaGiflib = giflibPixels(file, &giflibSize, &images, &error);
    // Has to come before the size check: when giflib refuses the file, giflibSize and images keep
    // their initial values.
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QCOMPARE(giflibSize, picture.size());
    QCOMPARE(images, 1);
    QVERIFY2(viaGiflib == expected, "giflib reads other pixels");
}

QTEST_GUILESS_MAIN(TestGifReadBack)
#include "test_gifreadback.moc"
