// Times Morvane's file formats against the tools people compare them with, in one run on one
// 4000 x 3000 photo-like picture, and prints each figure as a ratio to its peer:
//   - the GIF writer against giflib's encoder (same 125-colour indexed picture) and ImageMagick;
//   - the JPEG export at quality 90 against `cjpeg -quality 90` reading the picture as PPM;
//   - opening the 12-megapixel JPEG through ReadPicture against `djpeg`.
// `bench_formats hostile CASE` instead measures one hostile input alone, its time and the
// process's peak memory (run each case in its own process: the peak is the process's):
//   thumbs  50 GIFs declaring an 8192 x 8192 screen, thumbnailed by 14 workers at once;
//   scans   the thumbnail of a 4000 x 3000 progressive JPEG padded to 6000 scans;
//   tiff    448 bytes offered as a TIFF of 8000 x 8000 pixels of 50 samples in one LZW strip.
// A peer that is not installed is reported as such and skipped. Figures are the best of several
// runs; targets are printed beside them but not enforced.

#include "../tests/support/JpegScans.h"
#include "BenchCommon.h"
#include "browser/ThumbLoader.h"
#include "formats/DibSection.h"
#include "formats/Gif.h"
#include "formats/ImageReading.h"
#include "formats/JpegTurbo.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImageWriter>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>
#include <cstring>
#include <sys/resource.h>
#include <vector>

#ifdef MORVANE_HAVE_GIFLIB
#include <gif_lib.h>
#endif

using namespace morvane;
using namespace morvane::bench;
using morvane::test::progressiveWithScans;

namespace
{

constexpr int kWidth = 4000, kHeight = 3000;

QImage photoLike()
{
    return bench::photoLike(kWidth, kHeight);
}

#ifdef MORVANE_HAVE_GIFLIB
int appendToVector(GifFileType* gif, const GifByteType* bytes, int n)
{
    auto* out = static_cast<std::vector<GifByteType>*>(gif->UserData);
    out->insert(out->end(), bytes, bytes + n);
    return n;
}

// giflib's LZW encoder on an already indexed picture, into memory like GIF::encode.
bool giflibEncode(std::vector<GifByteType>& indices, std::vector<GifByteType>& out)
{
    out.clear();
    int error = 0;
    GifFileType* gif = EGifOpen(&out, appendToVector, &error);
    if (!gif) return false;
    std::vector<GifColorType> colors(256);
    const auto cube = gifColorCube();
    for (int i = 0; i < 256; ++i)
        colors[i] = {GifByteType(qRed(cube[i])), GifByteType(qGreen(cube[i])),
                     GifByteType(qBlue(cube[i]))};
    ColorMapObject* map = GifMakeMapObject(256, colors.data());
    bool ok = map && EGifPutScreenDesc(gif, kWidth, kHeight, 8, 0, map) == GIF_OK &&
              EGifPutImageDesc(gif, 0, 0, kWidth, kHeight, false, nullptr) == GIF_OK;
    for (int y = 0; ok && y < kHeight; ++y)
        ok = EGifPutLine(gif, indices.data() + size_t(y) * kWidth, kWidth) == GIF_OK;
    GifFreeMapObject(map);
    return EGifCloseFile(gif, &error) == GIF_OK && ok;
}
#endif

// A GIF whose screen is side x side and whose only image is one pixel: a few dozen bytes that a
// decoder building the whole screen turns into side * side * 4.
QByteArray gifScreenBomb(int side)
{
    QByteArray d("GIF89a");
    const char size[4] = {char(side & 0xFF), char(side >> 8), char(side & 0xFF), char(side >> 8)};
    d.append(size, 4);
    d.append("\x80\x00\x00", 3);                  // a two-colour table, background 0
    d.append("\x00\x00\x00\xFF\xFF\xFF", 6);      // the table
    d.append("\x2C\0\0\0\0\x01\0\x01\0\x00", 10); // one pixel at the corner
    d.append("\x02\x02\x44\x01\x00\x3B", 6);      // clear, 0, end; trailer
    return d;
}

QByteArray le(quint32 v, int bytes)
{
    QByteArray out;
    for (int i = 0; i < bytes; ++i)
        out += char((v >> (8 * i)) & 0xFF);
    return out;
}

// One directory of LONG tags, then a strip of bytes that LZW cannot decode.
QByteArray tiffStripBomb(quint32 side, quint32 samples)
{
    const quint32 tags[][2] = {{256, side}, {257, side}, {258, 8},       {259, 5},
                               {262, 2},    {273, 0},    {277, samples}, {279, 300}};
    const quint32 count = sizeof(tags) / sizeof(tags[0]);
    const quint32 stripAt = 8 + 2 + 12 * count + 4;
    QByteArray out = QByteArray("II*\0", 4) + le(8, 4) + le(count, 2);
    for (const auto& t : tags)
        out += le(t[0], 2) + le(4, 2) + le(1, 4) + le(t[0] == 273 ? stripAt : t[1], 4);
    return out + le(0, 4) + QByteArray(300, '\x80');
}

bool writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// Thumbnails of every path by `threads` workers: how many came back as pictures.
int thumbnailAll(const QStringList& paths, int threads)
{
    ThumbLoader loader(nullptr, threads);
    int pictures = 0;
    QObject::connect(&loader, &ThumbLoader::ready, [&](int, const QString&, const Thumbnail& t) {
        pictures += !t.image.isNull();
    });
    loader.start(paths);
    loader.waitForDone(-1, [] {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        return true;
    });
    return pictures;
}

int hostile(const char* which)
{
    QTemporaryDir dir;
    QStringList paths;
    if (std::strcmp(which, "thumbs") == 0) {
        for (int i = 0; i < 50; ++i) {
            paths << dir.filePath(QString("bomb%1.gif").arg(i));
            if (!writeBytes(paths.last(), gifScreenBomb(8192))) return 1;
        }
    } else if (std::strcmp(which, "tiff") == 0) {
        const QByteArray bytes = tiffStripBomb(8000, 50);
        QElapsedTimer clock;
        clock.start();
        const ReadResult r = ReadOfferedPictureData(bytes, "image/tiff");
        const double seconds = clock.elapsed() / 1000.0;
        rusage use{};
        getrusage(RUSAGE_SELF, &use);
        std::printf("hostile tiff: %lld bytes, \"%s\" (%s), %.2f s, peak %ld MB\n",
                    static_cast<long long>(bytes.size()), qPrintable(r.error.text()),
                    qPrintable(r.error.detail), seconds, use.ru_maxrss / 1024);
        return 0;
    } else if (std::strcmp(which, "scans") == 0) {
        paths << dir.filePath("scans.jpg");
        if (!writeBytes(paths.last(), progressiveWithScans(photoLike(), 6000))) return 1;
    } else {
        std::fprintf(stderr, "hostile cases: thumbs, scans, tiff\n");
        return 2;
    }
    rusage before{};
    getrusage(RUSAGE_SELF, &before);
    QElapsedTimer clock;
    clock.start();
    const int pictures = thumbnailAll(paths, 14);
    const double seconds = clock.elapsed() / 1000.0;
    rusage after{};
    getrusage(RUSAGE_SELF, &after);
    std::printf("hostile %s: %lld files, %d thumbnails, %.2f s, peak %ld MB (%ld MB before)\n",
                which, static_cast<long long>(paths.size()), pictures, seconds,
                after.ru_maxrss / 1024, before.ru_maxrss / 1024);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc > 2 && std::strcmp(argv[1], "hostile") == 0) return hostile(argv[2]);
    QTemporaryDir dir;
    const QImage picture = photoLike();
    const QString ppm = dir.filePath("picture.ppm");
    if (!writePpm(picture, ppm)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(ppm));
        return 1;
    }
    std::printf("Formats, %d x %d photo-like picture\n", kWidth, kHeight);

    // --- GIF writer ---
    std::printf("GIF writer\n");
    GIF gif;
    QByteArray gifBytes;
    const auto gifMemory = best(5, [&] {
        gifBytes = gif.encode(picture, false, 0);
        return !gifBytes.isEmpty();
    });
    const QString gifPath = dir.filePath("morvane.gif");
    const auto gifFile = best(5, [&] { return gif.SaveGIF(picture, gifPath, false, 0); });
    if (!gifMemory || !gifFile) {
        std::fprintf(stderr, "GIF writer failed: %s\n", qPrintable(gif.lastError().text()));
        return 1;
    }
    printFigure("Morvane, in memory", *gifMemory);
    printFigure("Morvane, to file", *gifFile);
    std::printf("  %-44s %9lld bytes   target < 100 ms: %s\n", "Morvane output",
                static_cast<long long>(gifBytes.size()), *gifFile < 100 ? "met" : "MISSED");

    std::optional<double> giflib;
#ifdef MORVANE_HAVE_GIFLIB
    {
        // The same indexed picture Morvane writes: giflib has no quantizer of its own here.
        std::vector<GifByteType> indices(size_t(kWidth) * kHeight);
        for (int y = 0; y < kHeight; ++y) {
            const auto* line = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
            for (int x = 0; x < kWidth; ++x)
                indices[size_t(y) * kWidth + x] = GifByteType(gifCubeIndex(line[x]));
        }
        std::vector<GifByteType> encoded;
        giflib = best(3, [&] { return giflibEncode(indices, encoded); });
        if (giflib) std::printf("  %-44s %9zu bytes\n", "giflib output", encoded.size());
    }
#endif
    printPeer("giflib EGifPutLine (pre-indexed), in memory", giflib, *gifMemory,
              "issue quotes ~350 ms");

    const QString convert = findTool(QStringLiteral("convert"));
    std::optional<double> magick;
    if (!convert.isEmpty())
        magick = best(2, [&] { return runTool(convert, {ppm, dir.filePath("magick.gif")}); });
    printPeer("ImageMagick convert PPM -> GIF (process)", magick, *gifFile, "issue quotes ~3.7 s");

    // --- JPEG export ---
    std::printf("JPEG export, quality 90\n");
    const QString jpegPath = dir.filePath("morvane.jpg");
    const QString cjpeg = findTool(QStringLiteral("cjpeg"));
    cDIBSection dib;
    // What Save does: the picture into the 24-bit buffer, then the codec, into a save file that
    // is flushed to disk before it replaces the old one.
    const Pair jpegExport = interleaved(
        9,
        [&] {
            dib.CreateFromPicture(picture);
            return WriteJpegFile(dib, jpegPath, 90);
        },
        cjpeg.isEmpty() ? std::function<bool()>() : [&] {
            return runTool(cjpeg, {"-quality", "90", "-outfile", dir.filePath("cjpeg.jpg"), ppm});
        });
    const auto jpegFill = best(5, [&] {
        dib.CreateFromPicture(picture);
        return dib.DIBSectionBitsPtr() != nullptr;
    });
    const auto jpegCodec = best(5, [&] { return WriteJpegFile(dib, jpegPath, 90); });
    if (!jpegExport.ours || !jpegFill || !jpegCodec) {
        std::fprintf(stderr, "JPEG export failed\n");
        return 1;
    }
    printFigure("Morvane, picture -> buffer -> file", *jpegExport.ours);
    printFigure("  of which picture -> 24-bit buffer", *jpegFill);
    printFigure("  of which buffer -> file (codec)", *jpegCodec);
    printPeer("cjpeg -quality 90 PPM -> file (process)", jpegExport.peer, *jpegExport.ours,
              "target <= 1.30");

    // --- JPEG open ---
    std::printf("Opening a %.0f-megapixel JPEG\n", kWidth * kHeight / 1e6);
    const QString djpeg = findTool(QStringLiteral("djpeg"));
    const Pair jpegOpen = interleaved(
        9,
        [&] {
            const ReadResult r = ReadPicture(jpegPath);
            return r.ok() && r.image.size() == QSize(kWidth, kHeight);
        },
        djpeg.isEmpty()
            ? std::function<bool()>()
            : [&] { return runTool(djpeg, {"-outfile", QProcess::nullDevice(), jpegPath}); });
    if (!jpegOpen.ours) {
        std::fprintf(stderr, "ReadPicture failed on %s\n", qPrintable(jpegPath));
        return 1;
    }
    printFigure("Morvane ReadPicture -> RGB32 picture", *jpegOpen.ours);
    printPeer("djpeg file -> PPM on the null device (process)", jpegOpen.peer, *jpegOpen.ours,
              "target <= 1.30");
    return 0;
}
