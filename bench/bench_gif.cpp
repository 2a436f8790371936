// Times the GIF writer on a 4000 x 3000 photo-like picture (smooth gradients with fine noise,
// so the string table restarts often, as with real photos). Prints figures; no target is checked.

#include "formats/Gif.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>

using namespace morvane;

// Builds one picture from a fixed seed, then five times over times a save to disk and an encode in
// memory, keeping the lowest time of each. A failed save ends the run with exit code 1.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int w = 4000, h = 3000;
    QImage picture(w, h, QImage::Format_RGB32);
    QRandomGenerator rng(1);
    for (int y = 0; y < h; ++y) {
        auto* line = reinterpret_cast<QRgb*>(picture.scanLine(y));
        for (int x = 0; x < w; ++x) {
            // One n, from -12 to 11, shifts all three channels of a pixel. At x = 3999 red is 254
            // before noise, so n = 11 gives 265 and the clamp brings it back to 255.
            const int n = int(rng.bounded(24)) - 12;
            line[x] = qRgb(std::clamp(x * 255 / w + n, 0, 255), std::clamp(y * 255 / h + n, 0, 255),
                           std::clamp((x + y) * 255 / (w + h) + n, 0, 255));
        }
    }
    QTemporaryDir dir;
    const QString path = dir.filePath("bench.gif");
    GIF gif;
    double best = 1e9, bestEncode = 1e9;
    for (int run = 0; run < 5; ++run) {
        QElapsedTimer t;
        t.start();
        if (!gif.SaveGIF(picture, path, false, 0)) {
            std::fprintf(stderr, "save failed: %s\n", qPrintable(gif.lastError().text()));
            return 1;
        }
        best = std::min(best, t.nsecsElapsed() / 1e6);
        // Restarted so that the encode figure leaves out the save; the clock is read again before
        // the size is printed.
        t.restart();
        const QByteArray bytes = gif.encode(picture, false, 0);
        bestEncode = std::min(bestEncode, t.nsecsElapsed() / 1e6);
        if (run == 0) std::printf("output: %lld bytes\n", static_cast<long long>(bytes.size()));
    }
    std::printf("GIF writer, %d x %d: best of 5 %.1f ms to file, %.1f ms in memory\n", w, h, best,
                bestEncode);
    return 0;
}
