// Drawing surface figures on a 4000 x 3000 picture: brush segments (time and repainted area) and
// the surface flood fill beside a naive pixel-stack fill. Run from a release build.

#include "image/PictureBox.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QWindow>
#include <algorithm>
#include <cstdio>
#include <random>
#include <vector>

using namespace morvane;

namespace
{

constexpr int kW = 4000, kH = 3000;
constexpr Rgb24 kWhite = 0xFFFFFF;

double ms(const QElapsedTimer& t)
{
    return double(t.nsecsElapsed()) / 1e6;
}

const char* verdict(double value, double target)
{
    return value < target ? "ok" : "OVER TARGET";
}

// The fill a first attempt would write: one pixel() call and one stack entry per pixel.
qint64 naiveFill(QImage& img, int x0, int y0, QRgb target, QRgb fill)
{
    if (img.pixel(x0, y0) != target || target == fill) return 0;
    std::vector<QPoint> stack{{x0, y0}};
    qint64 n = 0;
    while (!stack.empty()) {
        const QPoint p = stack.back();
        stack.pop_back();
        if (p.x() < 0 || p.y() < 0 || p.x() >= img.width() || p.y() >= img.height() ||
            img.pixel(p) != target)
            continue;
        img.setPixel(p, fill);
        ++n;
        stack.push_back({p.x() + 1, p.y()});
        stack.push_back({p.x() - 1, p.y()});
        stack.push_back({p.x(), p.y() + 1});
        stack.push_back({p.x(), p.y() - 1});
    }
    return n;
}

void brushSegments(PictureBox& box)
{
    DrawingSurface& s = box.surface();
    s.setDrawWidth(20);
    s.commit(); // as after the previous stroke: the first segment detaches once
    QCoreApplication::processEvents();
    box.resetPaintedPixels();
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> step(-12, 12);
    int x = kW / 2, y = kH / 2;
    constexpr int kSegments = 1000;
    QElapsedTimer first;
    first.start();
    s.Line(x, y, x + 5, y + 3, 0);
    QCoreApplication::processEvents();
    const double firstMs = ms(first);
    QElapsedTimer all;
    all.start();
    for (int i = 0; i < kSegments; ++i) {
        const int nx = std::clamp(x + step(rng), 0, kW - 1),
                  ny = std::clamp(y + step(rng), 0, kH - 1);
        s.Line(x, y, nx, ny, rgb24(i % 256, 0, 128));
        QCoreApplication::processEvents(); // the repaint is part of the segment's cost
        x = nx;
        y = ny;
    }
    const double perSegment = ms(all) / kSegments;
    const double painted = double(box.paintedPixels()) / (kSegments + 1);
    std::printf("brush segment, width 20:   %.4f ms per segment (target < 0.5 ms: %s); first "
                "segment of the stroke %.2f ms (one detach)\n",
                perSegment, verdict(perSegment, 0.5), firstMs);
    std::printf("  repainted per segment:    %.0f pixels (%.4f %% of the picture)\n", painted,
                100.0 * painted / (double(kW) * kH));
}

struct FillFigures {
    double surfaceMs;   // the fill on a working image the surface already owns
    double afterCommit; // the fill as the first write after a commit: detach copy included
    double afterStep;   // the same once an earlier step left a buffer to copy into
    double naiveMs;
    qint64 pixels;
};

FillFigures timeFill(DrawingSurface& s, const QImage& picture, QPoint seed)
{
    const Rgb24 red = rgb24(255, 0, 0);
    FillFigures f{1e9, 1e9, 1e9, 0, 0};
    for (int run = 0; run < 5; ++run) { // best of five: the machine is shared
        s.setPicture(picture);
        QElapsedTimer t;
        t.start();
        f.pixels = s.floodFillSurface(seed.x(), seed.y(), kWhite, red);
        f.afterCommit = std::min(f.afterCommit, ms(t));
        s.setPicture(picture);
        s.setPixelV(seed.x(), seed.y(), kWhite); // takes its own copy, changes nothing
        t.restart();
        s.floodFillSurface(seed.x(), seed.y(), kWhite, red);
        f.surfaceMs = std::min(f.surfaceMs, ms(t));
        // As in the program: a step recorded (commit), another change, another step; the
        // picture committed first is then free to take the next copy.
        s.setPicture(picture);
        s.setPixelV(seed.x(), seed.y(), kWhite);
        s.commit();
        s.setPixelV(seed.x(), seed.y(), kWhite);
        s.commit();
        t.restart();
        s.floodFillSurface(seed.x(), seed.y(), kWhite, red);
        f.afterStep = std::min(f.afterStep, ms(t));
    }
    QImage naive = picture.copy();
    QElapsedTimer t;
    t.start();
    const qint64 n = naiveFill(naive, seed.x(), seed.y(), toQRgb(kWhite), toQRgb(red));
    f.naiveMs = ms(t);
    if (n != f.pixels)
        std::printf("  MISMATCH: naive fill changed %lld pixels, surface fill %lld\n",
                    static_cast<long long>(n), static_cast<long long>(f.pixels));
    if (naive != s.image()) std::printf("  MISMATCH: the two fills differ\n");
    return f;
}

void report(const char* what, const FillFigures& f, double target)
{
    std::printf("flood fill, %-14s %.2f ms for %lld pixels (target < %.0f ms: %s)\n", what,
                f.surfaceMs, static_cast<long long>(f.pixels), target,
                verdict(f.surfaceMs, target));
    std::printf("  naive pixel-stack fill:   %.1f ms, %.1fx the surface fill\n", f.naiveMs,
                f.naiveMs / f.surfaceMs);
    std::printf(
        "  after an earlier step, copy into the reused buffer included: %.2f ms (target %s)\n",
        f.afterStep, f.afterStep < target ? "met" : "MISSED");
    std::printf("  as first write after opening (fresh copy of the shared picture): %.2f ms\n",
                f.afterCommit);
}

void floodFills()
{
    DrawingSurface s;
    s.setAutoSize(true);
    QImage uniform(kW, kH, QImage::Format_RGB32);
    uniform.fill(toQRgb(kWhite));
    report("uniform:", timeFill(s, uniform, QPoint(kW / 2, kH / 2)), 25);

    QImage ragged(kW, kH, QImage::Format_RGB32);
    std::mt19937 rng(65);
    std::bernoulli_distribution open(0.65);
    for (int y = 0; y < kH; ++y) {
        auto* row = reinterpret_cast<QRgb*>(ragged.scanLine(y));
        for (int x = 0; x < kW; ++x)
            row[x] = open(rng) ? toQRgb(kWhite) : toQRgb(0);
    }
    // Start in the big connected region, not on an island.
    QPoint seed(kW / 2, kH / 2);
    for (;; seed.rx()++) {
        s.setPicture(ragged);
        if (s.floodFillSurface(seed.x(), seed.y(), kWhite, 0) > qint64(kW) * kH / 4) break;
    }
    report("65 % mask:", timeFill(s, ragged, seed), 200);
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    PictureBox box;
    box.surface().resize(kW, kH);
    box.show();
    for (int i = 0; i < 100 && !(box.windowHandle() && box.windowHandle()->isExposed()); ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QCoreApplication::processEvents();
    std::printf("Drawing surface, %d x %d\n", kW, kH);
    brushSegments(box);
    floodFills();
    return 0;
}
