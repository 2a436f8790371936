// Undo history on a 4000 x 3000 picture: cost of recording a brush-stroke step, memory held
// after 100 steps, cost of undo and redo, beside a naive history that copies the whole picture
// into a fresh buffer at every step. Then 60 alternating Rotate / Flip / Grayscale steps under a
// 200 MB history budget with the spill file refused (a file size limit of one byte, as a full
// disk): the peak of the process's resident memory and of the history's own.
//
// Targets: one step under 5 ms and under 1 MB of new memory; 100 steps under 100 MB in all;
// with the spill refused, the history's memory within its budgets and the process under 600 MB.

#include "../tests/FileSizeLimit.h"
#include "BenchCommon.h"
#include "effects/FlipRotate.h"
#include "effects/Grayscale.h"
#include "effects/TileVault.h"
#include "effects/TiledPicture.h"
#include "effects/UndoHistory.h"

#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QList>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <unistd.h>
#include <vector>

using namespace morvane;
using morvane::bench::mb;
using morvane::bench::residentBytes;

namespace
{

constexpr int kWidth = 4000;
constexpr int kHeight = 3000;
constexpr int kSteps = 100;
constexpr int kNaiveSteps = 10; // 48 MB each; the rest is projected

// One whole step of the picture, which may come on top of the budgets before the oldest goes.
qint64 pictureStepBytes()
{
    return qint64(kWidth) * kHeight * 4;
}

double ms(qint64 ns)
{
    return double(ns) / 1e6;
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

// Whole-picture effects in turn, each recorded as a step, with the spill file refused.
bool refusedSpill()
{
    constexpr int kEffectSteps = 60;
    constexpr qint64 kBudget = 200 * 1000 * 1000;
    QTemporaryDir spill;
    TileVault& vault = TileVault::instance();
    vault.setSpillFolder(spill.path());
    vault.setBudgets({kBudget, kBudget / 4});
    FileSizeLimit full(1);
    if (!full.active()) {
        std::printf("\nrefused spill: no file size limit here, skipped\n");
        return true;
    }
    QImage picture = makePicture();
    UndoHistory history;
    history.record(picture);
    const qint64 rssStart = residentBytes();
    qint64 rssPeak = rssStart, heldPeak = 0;
    QElapsedTimer t;
    t.start();
    std::vector<double> stepMs;
    for (int i = 0; i < kEffectSteps; ++i) {
        QImage next;
        int bits = 0;
        QElapsedTimer one;
        one.start();
        if (i % 3 == 0)
            rotatePicture(picture, next, 90, {});
        else if (i % 3 == 1)
            flipPicture(picture, next, FlipAxis::LeftRight);
        else
            grayscalePicture(picture, next, bits);
        picture = next;
        history.record(picture);
        stepMs.push_back(ms(one.nsecsElapsed()));
        const TileVault::Stats v = vault.stats();
        heldPeak = std::max(heldPeak, v.residentBytes + v.packedBytes);
        rssPeak = std::max(rssPeak, residentBytes());
    }
    const double totalMs = ms(t.nsecsElapsed());
    const TileVault::Stats v = vault.stats();
    std::printf("\n%d Rotate / Flip / Grayscale steps, budget %.0f MB + %.0f MB packed, spill "
                "refused:\n",
                kEffectSteps, kBudget / 1e6, kBudget / 4e6);
    std::printf("%-44s %9.1f MB\n", "process resident at the start", mb(rssStart));
    std::printf("%-44s %9.1f MB\n", "process resident, peak", mb(rssPeak));
    std::printf("%-44s %9.1f MB\n", "history in memory, peak", mb(heldPeak));
    std::printf("%-44s %9.1f MB\n", "history in memory at the end",
                mb(v.residentBytes + v.packedBytes));
    std::printf("%-44s %9d\n", "steps still undoable", int(history.colUndo().size()) - 1);
    std::printf("%-44s %9lld\n", "writes refused", (long long)v.failedSpills);
    std::printf("%-44s %9.1f ms %9.1f ms\n", "step, median and worst", stats(stepMs).median,
                stats(stepMs).max);
    std::printf("%-44s %9.0f ms\n", "all steps", totalMs);
    const qint64 budgets = kBudget + kBudget / 4;
    const bool ok = heldPeak <= budgets + pictureStepBytes() && rssPeak < qint64(600) << 20;
    std::printf("targets (history within its budgets, process < 600 MB): %s\n",
                ok ? "met" : "NOT MET");
    return ok;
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
    naive.clear();
    history.deleteCollections();
    refusedSpill();
    return 0;
}
