// Undo history on a 4000 x 3000 picture: cost of recording a brush-stroke step, memory held
// after 100 steps, cost of undo and redo, beside a naive history that copies the whole picture
// into a fresh buffer at every step.
//
// Targets: one step under 5 ms and under 1 MB of new memory; 100 steps under 100 MB in all.

#include "effects/TiledPicture.h"
#include "effects/UndoHistory.h"

#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QList>
#include <QRandomGenerator>
#include <algorithm>
#include <cstdio>
#include <unistd.h>
#include <vector>

using namespace morvane;

namespace
{

constexpr int kWidth = 4000;
constexpr int kHeight = 3000;
constexpr int kSteps = 100;
constexpr int kNaiveSteps = 10; // 48 MB each; the rest is projected

double ms(qint64 ns)
{
    return double(ns) / 1e6;
}
double mb(qint64 bytes)
{
    return double(bytes) / (1024.0 * 1024.0);
}

qint64 residentBytes()
{
    QFile f("/proc/self/statm");
    if (!f.open(QIODevice::ReadOnly)) return 0;
    const QList<QByteArray> fields = f.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toLongLong() * sysconf(_SC_PAGESIZE) : 0;
}

QImage makePicture()
{
    QImage img(kWidth, kHeight, QImage::Format_RGB32);
    for (int y = 0; y < kHeight; ++y) {
        auto* line = reinterpret_cast<quint32*>(img.scanLine(y));
        for (int x = 0; x < kWidth; ++x)
            line[x] = 0xFF000000u | quint32((x * 255 / kWidth) << 16) |
                      quint32((y * 255 / kHeight) << 8) | quint32((x ^ y) & 0xFF);
    }
    return img;
}

// A brush-like stroke: a wandering trail 3 pixels high and 100 long, 300 pixels. Returns the area
// it touched, which the canvas would hand to the history as its change hint.
QRect paintStroke(QImage& img, QRandomGenerator& rng, quint32 colour)
{
    int x = 50 + int(rng.bounded(kWidth - 100));
    int y = 50 + int(rng.bounded(kHeight - 100));
    QRect touched;
    for (int i = 0; i < 100; ++i) {
        x = std::clamp(x + 1, 1, kWidth - 2);
        y = std::clamp(y + int(rng.bounded(3)) - 1, 1, kHeight - 2);
        for (int dy = -1; dy <= 1; ++dy)
            reinterpret_cast<quint32*>(img.scanLine(y + dy))[x] = colour;
        touched |= QRect(x, y - 1, 1, 3);
    }
    return touched;
}

struct Stats {
    double median = 0, max = 0;
};

Stats stats(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return {v[v.size() / 2], v.back()};
}

} // namespace

int main()
{
    QImage canvas = makePicture();
    const qint64 pictureBytes = canvas.sizeInBytes();
    std::printf("picture %d x %d, %.1f MB\n\n", kWidth, kHeight, mb(pictureBytes));

    // Tiled history.
    UndoHistory history;
    QRandomGenerator rng(2024);
    const qint64 rssBefore = residentBytes();
    QElapsedTimer t;
    t.start();
    history.record(canvas);
    const double baseMs = ms(t.nsecsElapsed());

    std::vector<double> stepMs, stepBytes;
    qint64 held = history.heldBytes();
    for (int i = 0; i < kSteps; ++i) {
        const QRect hint = paintStroke(canvas, rng, 0xFF000000u | rng.generate());
        t.restart();
        history.record(canvas, hint);
        stepMs.push_back(ms(t.nsecsElapsed()));
        const qint64 now = history.heldBytes();
        stepBytes.push_back(double(now - held));
        held = now;
    }
    const qint64 rssAfter = residentBytes();

    std::vector<double> noHintMs;
    for (int i = 0; i < 5; ++i) {
        paintStroke(canvas, rng, 0xFF000000u | rng.generate());
        t.restart();
        history.record(canvas);
        noHintMs.push_back(ms(t.nsecsElapsed()));
    }
    for (int i = 0; i < 5; ++i)
        history.undo();
    history.clearRedo();

    // Undo and redo: the list move, and putting the picture back on the canvas, either by
    // patching the changed tiles of the canvas buffer or by rewriting the whole buffer.
    std::vector<double> undoMove, redoMove, undoPatch, redoPatch, undoFull;
    for (int i = 0; i < 10; ++i) {
        TiledPicture before = history.current();
        t.restart();
        auto shown = history.undo();
        undoMove.push_back(ms(t.nsecsElapsed()));
        t.restart();
        shown->toImage(canvas, &before);
        undoPatch.push_back(ms(t.nsecsElapsed()));
        t.restart();
        shown->toImage(canvas);
        undoFull.push_back(ms(t.nsecsElapsed()));
    }
    for (int i = 0; i < 10; ++i) {
        TiledPicture before = history.current();
        t.restart();
        auto shown = history.redo();
        redoMove.push_back(ms(t.nsecsElapsed()));
        t.restart();
        shown->toImage(canvas, &before);
        redoPatch.push_back(ms(t.nsecsElapsed()));
    }

    // Naive history: a full copy into a fresh buffer per step.
    QList<QImage> naive;
    naive.append(canvas.copy());
    std::vector<double> naiveMs;
    for (int i = 0; i < kNaiveSteps; ++i) {
        paintStroke(canvas, rng, 0xFF000000u | rng.generate());
        t.restart();
        naive.append(canvas.copy());
        naiveMs.push_back(ms(t.nsecsElapsed()));
    }
    const double naiveStepBytes = double(pictureBytes);
    const double naive100Bytes = double(pictureBytes) * (kSteps + 1);

    const Stats step = stats(stepMs);
    const Stats bytes = stats(stepBytes);
    const Stats naiveStep = stats(naiveMs);
    const double tiled100 = double(held);

    std::printf("%-44s %12s %12s %9s\n", "", "tiled", "naive copy", "ratio");
    std::printf("%-44s %9.2f ms\n", "base step (whole picture, fresh tiles)", baseMs);
    std::printf("%-44s %9.3f ms %9.2f ms %8.0fx\n", "record after 300-px stroke, median",
                step.median, naiveStep.median, naiveStep.median / step.median);
    std::printf("%-44s %9.3f ms\n", "record after 300-px stroke, worst", step.max);
    std::printf("%-44s %9.3f ms\n", "record without the change hint, median",
                stats(noHintMs).median);
    std::printf("%-44s %9.1f KB %9.1f KB %8.0fx\n", "new memory per step, median",
                bytes.median / 1024, naiveStepBytes / 1024, naiveStepBytes / bytes.median);
    std::printf("%-44s %9.1f KB\n", "new memory per step, worst", bytes.max / 1024);
    std::printf("%-44s %9.1f MB %9.1f MB %8.1fx  (naive projected from %d steps)\n",
                "held after base + 100 steps", mb(qint64(tiled100)), mb(qint64(naive100Bytes)),
                naive100Bytes / tiled100, kNaiveSteps);
    std::printf("%-44s %9.1f MB\n", "resident growth over base + 100 steps",
                mb(rssAfter - rssBefore));
    std::printf("%-44s %9.4f ms\n", "undo: list move", stats(undoMove).median);
    std::printf("%-44s %9.3f ms\n", "undo: canvas patched by changed tiles",
                stats(undoPatch).median);
    std::printf("%-44s %9.3f ms\n", "undo: whole canvas rewritten (reused buffer)",
                stats(undoFull).median);
    std::printf("%-44s %9.4f ms\n", "redo: list move", stats(redoMove).median);
    std::printf("%-44s %9.3f ms\n", "redo: canvas patched by changed tiles",
                stats(redoPatch).median);

    const bool ok = step.max < 5.0 && bytes.max < 1024.0 * 1024.0 && tiled100 < 100.0 * 1024 * 1024;
    std::printf("\ntargets (step < 5 ms, < 1 MB; 100 steps < 100 MB): %s\n",
                ok ? "met" : "NOT MET");
    return 0;
}
