// Nothing lost: the spilling history and the recovery copies on a 4000 x 3000 photo-like picture.
//
//   1. N steps (1000 by default, --steps N) that each change every pixel, recorded under the
//      history budget (MORVANE_HISTORY_MEMORY_MB, or --budget-mb MB): the time of each record
//      and the resident memory at the end. Targets: every step under 60 ms, under 1.5 GB.
//   2. Undo of the newest step (target under 10 ms) and of a step spilled to disk (under 150 ms;
//      the spill file is likely in the page cache, so this is the read from memory plus LZ4).
//   3. A recovery copy of a changed window: the longest stall of the user-interface thread
//      while it is written (target under 20 ms).
//   4. Start-up restoring three such windows (target under 1 s), and the longest stall of the
//      user-interface thread while their copies are read and checked, before the question.
//   5. One copy written to memory and read back, checksums included.
//
// The spill file goes to the recovery folder under MORVANE_HOME (a temporary folder here):
// 1000 steps of a photo write tens of gigabytes there; mind the disk.

#include "../tests/support/AppFixture.h"
#include "../tests/support/HookedPrompts.h"
#include "BenchCommon.h"
#include "app/RecoveryKeeper.h"
#include "effects/TileVault.h"
#include "effects/UndoHistory.h"
#include "formats/PictureCopy.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <vector>

using namespace morvane;
using morvane::bench::mb;
using morvane::bench::residentBytes;

namespace
{

constexpr int kWidth = 4000;
constexpr int kHeight = 3000;

// Every pixel changed, as a whole-picture effect does, into a fresh picture.
QImage changedEverywhere(const QImage& last, int step)
{
    QImage next = newPicture(last.size(), last.format());
    const quint32 flip = 0x00010101u * quint32(1 + step % 7);
    const int width = last.width();
    for (int y = 0; y < last.height(); ++y) {
        const auto* in = reinterpret_cast<const quint32*>(last.constScanLine(y));
        auto* out = reinterpret_cast<quint32*>(next.scanLine(y));
        for (int x = 0; x < width; ++x)
            out[x] = in[x] ^ flip;
    }
    return next;
}

void historyFigures(int steps)
{
    UndoHistory history;
    QImage picture = bench::photoLike(kWidth, kHeight);
    history.record(picture);
    std::vector<double> times;
    QElapsedTimer t;
    for (int i = 1; i <= steps; ++i) {
        picture = changedEverywhere(picture, i);
        t.start();
        history.record(picture);
        times.push_back(t.nsecsElapsed() / 1e6);
    }
    std::vector<double> sorted = times;
    std::sort(sorted.begin(), sorted.end());
    const TileVault::Stats s = TileVault::instance().stats();
    double total = 0;
    for (double ms : times)
        total += ms;
    std::printf("%d steps changing every pixel: record mean %.1f ms, median %.1f ms, 95th %.1f "
                "ms, worst %.1f ms\n",
                steps, total / steps, sorted[sorted.size() / 2], sorted[sorted.size() * 95 / 100],
                sorted.back());
    std::printf("  resident memory of the process %.0f MB (budget %.0f MB + %.0f MB compressed); "
                "chunks in memory %.0f MB, compressed %.0f MB, spilled %.0f MB\n",
                mb(residentBytes()), mb(TileVault::instance().budgets().resident),
                mb(TileVault::instance().budgets().packed), mb(s.residentBytes), mb(s.packedBytes),
                mb(s.spilledBytes));

    QImage canvas = picture;
    TiledPicture before = history.current();
    auto undoOnce = [&] {
        QElapsedTimer u;
        u.start();
        const std::optional<TiledPicture> shown = history.undo();
        if (shown) shown->toImage(canvas, &before);
        before = history.current();
        return u.nsecsElapsed() / 1e6;
    };
    std::printf("  undo of the newest step: %.1f ms\n", undoOnce());
    TileVault::instance().settle();
    // Back to a step that went to disk: the oldest ones did.
    double worst = 0;
    int spilledUndos = 0;
    qint64 mostResident = 0;
    while (history.canUndo() && history.colUndo().size() > 2) {
        const qint64 reloadsBefore = TileVault::instance().stats().reloads;
        const double ms = undoOnce();
        mostResident = std::max(mostResident, residentBytes());
        if (history.colUndo().size() < qsizetype(steps / 10) + 2 &&
            TileVault::instance().stats().reloads > reloadsBefore) {
            worst = std::max(worst, ms);
            ++spilledUndos;
        }
    }
    std::printf("  undo of the oldest steps (compressed or spilled, %d timed): worst %.1f ms; "
                "resident memory at most %.0f MB while undoing\n",
                spilledUndos, worst, mb(mostResident));
    // As when the window closes: its steps and its part of the spill file go.
    QElapsedTimer closing;
    closing.start();
    history.deleteCollections();
    std::printf("  the history given up (as the window closes): %.0f ms\n",
                closing.nsecsElapsed() / 1e6);
}

void recoveryFigures()
{
    test::AppFixture app;
    RecoveryKeeper* keeper = app.main->findChild<RecoveryKeeper*>("recoveryKeeper");
    const QImage photo = bench::photoLike(kWidth, kHeight);
    for (int i = 1; i <= 3; ++i) {
        // The canvas takes the photo's size only when it sizes itself to its picture.
        frmImage* w = app.newImage(8, 8, QString("Image %1").arg(i));
        w->picImage->setAutoSize(true);
        w->picImage->surface().setPicture(photo);
        w->UpdateUndo();
        w->setDirty();
        if (w->history().current().size() != photo.size()) {
            std::printf("The window does not hold the photo\n");
            return;
        }
    }
    // The user-interface thread's longest gap between 1 ms ticks while the copies are written.
    QElapsedTimer gap;
    double longest = 0;
    QTimer ticker;
    ticker.setInterval(1);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        longest = std::max(longest, gap.nsecsElapsed() / 1e6);
        gap.restart();
    });
    QElapsedTimer whole;
    whole.start();
    gap.start();
    ticker.start();
    keeper->copyChangedWindows();
    while (keeper->store().pending("1") || keeper->store().pending("2") ||
           keeper->store().pending("3"))
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    ticker.stop();
    std::printf("Recovery copies of three 12-megapixel windows: written in %.0f ms, longest "
                "user-interface stall %.1f ms\n",
                whole.nsecsElapsed() / 1e6, longest);

    // As if the run had been killed: its folder handed to a process id that cannot be alive.
    const QString session = keeper->store().sessionFolder();
    const QString dead = QDir(keeper->store().folder()).filePath("2147483646-dead");
    QDir().mkpath(dead);
    for (const QString& f : QDir(session).entryList(QDir::Files))
        if (f != "lock") QFile::copy(QDir(session).filePath(f), QDir(dead).filePath(f));
    app.prompts.answers.enqueue(MsgAnswer::Yes);
    auto second = std::make_unique<Form1>();
    // The question ends the reading: the stall is measured up to it.
    double readingStall = 0;
    test::HookedPrompts hooked(app.prompts);
    hooked.beforeMessage = [&] { readingStall = longest; };
    QElapsedTimer start;
    start.start();
    longest = 0;
    gap.restart();
    ticker.start();
    second->start();
    ticker.stop();
    const double ms = start.nsecsElapsed() / 1e6;
    std::printf("Start-up restoring %d windows: %.0f ms; longest user-interface stall while their "
                "copies were read %.1f ms\n",
                int(second->imageWindows().size()), ms, readingStall);
    for (frmImage* w : second->imageWindows())
        if (w->picImage->surface().picture().size() != photo.size())
            std::printf("  a restored window does not hold the photo\n");
    for (frmImage* w : second->imageWindows())
        w->setDirtyFlag(false);

    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QElapsedTimer copying;
    copying.start();
    const bool written = writePictureCopy(buffer, photo);
    const double writeMs = copying.nsecsElapsed() / 1e6;
    buffer.close();
    buffer.open(QIODevice::ReadOnly);
    copying.restart();
    const QImage back = readPictureCopy(buffer);
    const double readMs = copying.nsecsElapsed() / 1e6;
    std::printf("One 12-megapixel copy in memory (%.0f MB): written in %.0f ms, read back and "
                "checked in %.0f ms%s\n",
                mb(buffer.size()), writeMs, readMs,
                written && back == photo.convertToFormat(back.format()) ? "" : " (NOT the same)");
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // As in the program, where every image window keeps the pool's spares.
    const PixelPool::Keeper pool;
    int steps = 1000;
    const QStringList args = QCoreApplication::arguments();
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args[i] == "--steps") steps = std::max(2, args[i + 1].toInt());
        if (args[i] == "--budget-mb") {
            const qint64 b = args[i + 1].toLongLong() * 1000000;
            TileVault::instance().setBudgets({b, b / 4});
        }
    }
    QTemporaryDir spill;
    TileVault::instance().setSpillFolder(spill.path());
    historyFigures(steps);
    recoveryFigures();
    return 0;
}
