// The history under a memory budget: steps compressed and written to the spill file come back
// pixel for pixel through undo and redo, shared tiles stay shared, a full disk keeps the steps in
// memory, and several histories together stay within the budget and give back what they held.

#include "FileSizeLimit.h"
#include "effects/ChunkCodec.h"
#include "effects/TileVault.h"
#include "effects/UndoHistory.h"
#include "support/PictureDiff.h"

#include <QPainter>
#include <QRandomGenerator>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <QTest>
#include <cstring>
#include <optional>

using namespace morvane;

namespace
{

// A photo-like picture: smooth gradients under a little noise, so it compresses as photos do.
QImage photo(int width, int height, quint32 seed)
{
    QImage image(width, height, QImage::Format_RGB32);
    QRandomGenerator random(seed);
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<quint32*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const int n = int(random.bounded(8));
            row[x] = qRgb((x * 255 / width + n + int(seed) * 13) & 255,
                          (y * 255 / height + n) & 255, ((x + y) / 3 + n) & 255);
        }
    }
    return image;
}

// The next picture of a history: a stroke, a change of most tiles, the whole picture anew, or
// a new size, by turns.
QImage nextStep(const QImage& last, int step)
{
    QImage next = last.copy();
    switch (step % 4) {
    case 0: {
        QPainter p(&next);
        p.setPen(QPen(QColor::fromRgb(step * 40 % 256, 0, 200), 5));
        p.drawLine(step % 50, 3, 90, 60 + step % 20);
        break;
    }
    case 1:
        for (int y = 0; y < next.height() * 3 / 4; ++y) {
            auto* row = reinterpret_cast<quint32*>(next.scanLine(y));
            for (int x = 0; x < next.width(); ++x)
                row[x] ^= 0x00102030u;
        }
        break;
    case 2:
        next = photo(last.width(), last.height(), quint32(step));
        break;
    default:
        next = photo(last.width() + 64 - (step % 3) * 32, last.height() + 16, quint32(step));
        break;
    }
    return next;
}

// Records `steps` steps after a base picture, keeping a copy of each picture recorded.
QList<QImage> recordSteps(UndoHistory& history, int steps, quint32 seed)
{
    QList<QImage> recorded{photo(300, 200, seed)};
    history.record(recorded.last());
    for (int i = 1; i <= steps; ++i) {
        recorded << nextStep(recorded.last(), i + int(seed));
        if (!history.record(recorded.last())) return {};
    }
    return recorded;
}

// Undoes to the base and redoes to the top, comparing each picture shown with the one recorded.
bool walkBothWays(UndoHistory& history, const QList<QImage>& recorded, QString* why)
{
    // Whether the picture a step shows differs from the one recorded, saying how in `why`.
    const auto differs = [&](const std::optional<TiledPicture>& shown, int i, const QString& step) {
        const QString difference =
            shown ? morvane::test::pictureDifference(shown->toImage(), recorded[i],
                                                     morvane::test::PictureRule::Rgb32Words, step)
                  : step;
        if (difference.isEmpty()) return false;
        *why = difference;
        return true;
    };
    for (int i = int(recorded.size()) - 2; i >= 0; --i)
        if (differs(history.undo(), i, QString("undo to step %1").arg(i))) return false;
    for (int i = 1; i < recorded.size(); ++i)
        if (differs(history.redo(), i, QString("redo to step %1").arg(i))) return false;
    return true;
}

} // namespace

class TestHistorySpill : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanupTestCase();
    void packedChunksComeBackWordForWord_data();
    void packedChunksComeBackWordForWord();
    void undoThroughSpilledSteps_data();
    void undoThroughSpilledSteps();
    void budgetHeldWithSeveralHistories();
    void spillBound();
    void memoryBudgetSetting_data();
    void memoryBudgetSetting();
    void spillingResumesWhenRoomComesBack();
    void oldestStepsGoWhenNothingKeepsThem_data();
    void oldestStepsGoWhenNothingKeepsThem();

private:
    QTemporaryDir m_spill;
};

void TestHistorySpill::init()
{
    TileVault::instance().setSpillFolder(m_spill.path());
    // Room to spill whatever the test machine's disk holds; the default bound has its own test.
    TileVault::instance().setSpillLimit(qint64(1) << 30);
}

void TestHistorySpill::cleanupTestCase()
{
    TileVault::instance().setBudgets(TileVault::defaultBudgets());
    TileVault::instance().setSpillLimit(-1);
}

void TestHistorySpill::packedChunksComeBackWordForWord_data()
{
    QTest::addColumn<QByteArray>("chunk");
    QTest::addColumn<double>("mostKept");  // the packed form's largest share of the chunk
    const QImage big = photo(700, 300, 3); // a little over three segments
    const QByteArray photoBytes(reinterpret_cast<const char*>(big.constBits()), big.sizeInBytes());
    QByteArray noise(64 * 64 * 4, Qt::Uninitialized);
    QRandomGenerator(9).fillRange(reinterpret_cast<quint32*>(noise.data()), noise.size() / 4);
    QTest::newRow("photo, several segments") << photoBytes << 0.85;
    QTest::newRow("one flat tile") << QByteArray(64 * 64 * 4, '\x7f') << 0.05;
    QTest::newRow("noise, kept as it is") << noise << 1.01;
    QTest::newRow("a length not of whole pixels") << photoBytes.left(1001) << 1.01;
}

void TestHistorySpill::packedChunksComeBackWordForWord()
{
    QFETCH(QByteArray, chunk);
    QFETCH(double, mostKept);
    const auto* in = reinterpret_cast<const uchar*>(chunk.constData());
    const qsizetype size = chunk.size();
    std::vector<uchar> packed(size_t(chunkcodec::packedBound(size)));
    const qsizetype length = chunkcodec::pack(in, size, packed.data());
    QVERIFY2(length <= size * mostKept, qPrintable(QString("%1 of %2").arg(length).arg(size)));
    std::vector<uchar> out(size_t(size) + 1, 0xee);
    QVERIFY(chunkcodec::unpack(packed.data(), length, out.data(), size));
    QVERIFY(std::memcmp(out.data(), in, size_t(size)) == 0);
    QCOMPARE(out[size_t(size)], uchar(0xee)); // nothing written past the chunk

    // A damaged or mismatched packed form is refused, never read past.
    QVERIFY(!chunkcodec::unpack(packed.data(), length - 1, out.data(), size));
    QVERIFY(!chunkcodec::unpack(packed.data(), length, out.data(), size - 4));
    std::vector<uchar> longer = packed;
    longer.resize(size_t(length) + 4);
    QVERIFY(!chunkcodec::unpack(longer.data(), length + 4, out.data(), size));
    packed[1] ^= 0x40; // the first segment's stored length
    QVERIFY(!chunkcodec::unpack(packed.data(), length, out.data(), size));
}

void TestHistorySpill::undoThroughSpilledSteps_data()
{
    QTest::addColumn<qint64>("packedBudget");
    QTest::addColumn<bool>("diskFull");
    QTest::newRow("compressed in memory") << (qint64(1) << 30) << false;
    QTest::newRow("compressed, then spilled") << qint64(0) << false;
    // Past what memory may keep, the oldest steps go; the rest stay packed in memory.
    QTest::newRow("disk full while spilling") << qint64(1 << 20) << true;
}

void TestHistorySpill::undoThroughSpilledSteps()
{
    QFETCH(qint64, packedBudget);
    QFETCH(bool, diskFull);
    TileVault& vault = TileVault::instance();
    vault.setBudgets({1, packedBudget}); // nothing stays uncompressed for long
    const TileVault::Stats before = vault.stats();
    std::optional<FileSizeLimit> limit;
    if (diskFull) {
        limit.emplace(1);
        if (!limit->active()) QSKIP("file size limit not available");
    }
    UndoHistory history;
    QList<QImage> recorded = recordSteps(history, 13, 5);
    QVERIFY(!recorded.isEmpty());
    // What memory cannot keep with the disk full goes: the oldest steps after the base.
    QCOMPARE(history.givenUpSteps() > 0, diskFull);
    recorded.remove(1, history.givenUpSteps());
    QVERIFY(history.colUndo().size() >= 4);
    // Two strokes in a row (the steps before the last but one) share every tile they did not
    // touch, before and after spilling.
    const auto strokes = [&history] {
        const qsizetype n = history.colUndo().size();
        return history.colUndo()[n - 3].picture.sharedTileCount(history.colUndo()[n - 4].picture);
    };
    const int shared = strokes();
    QVERIFY(shared > 0);
    vault.settle();
    const TileVault::Stats after = vault.stats();
    QVERIFY(after.compressions > before.compressions);
    if (packedBudget == 0 && !diskFull) QVERIFY(after.spills > before.spills);
    if (diskFull) {
        QVERIFY(after.failedSpills > before.failedSpills);
        QCOMPARE(after.spills, before.spills);
        QVERIFY(after.packedBytes > 0); // kept in memory
    }
    QCOMPARE(strokes(), shared);

    QString why;
    QVERIFY2(walkBothWays(history, recorded, &why), qPrintable(why));
    vault.settle();
    QVERIFY2(walkBothWays(history, recorded, &why), qPrintable("again: " + why));
    QVERIFY(vault.stats().reloads > before.reloads);
}

void TestHistorySpill::budgetHeldWithSeveralHistories()
{
    TileVault& vault = TileVault::instance();
    const qint64 residentBudget = 2 << 20, packedBudget = 1 << 20;
    vault.setBudgets({residentBudget, packedBudget});
    vault.settle();
    const TileVault::Stats empty = vault.stats();
    std::vector<std::unique_ptr<UndoHistory>> windows;
    QList<QList<QImage>> recorded;
    for (int w = 0; w < 3; ++w) {
        windows.push_back(std::make_unique<UndoHistory>());
        recorded << recordSteps(*windows.back(), 12, quint32(100 + w));
        QVERIFY(!recorded.last().isEmpty());
    }
    vault.settle();
    TileVault::Stats held = vault.stats();
    QVERIFY2(held.residentBytes - empty.residentBytes <= residentBudget,
             qPrintable(QString::number(held.residentBytes)));
    QVERIFY2(held.packedBytes - empty.packedBytes <= packedBudget,
             qPrintable(QString::number(held.packedBytes)));
    QVERIFY(held.spilledBytes > empty.spilledBytes);
    QString why;
    for (int w = 0; w < 3; ++w)
        QVERIFY2(walkBothWays(*windows[w], recorded[w], &why), qPrintable(why));

    // Closing a window gives back its part of memory and of the spill file; the others go on.
    vault.settle();
    held = vault.stats();
    windows[1].reset();
    const TileVault::Stats closed = vault.stats();
    QVERIFY(closed.chunks < held.chunks);
    QVERIFY(closed.spilledBytes + closed.packedBytes + closed.residentBytes <
            held.spilledBytes + held.packedBytes + held.residentBytes);
    QVERIFY2(walkBothWays(*windows[2], recorded[2], &why), qPrintable(why));
    // A window opened since spills into the space the closed one gave back, and gets it whole.
    vault.settle();
    auto opened = std::make_unique<UndoHistory>();
    const QList<QImage> later = recordSteps(*opened, 12, 300);
    QVERIFY(!later.isEmpty());
    vault.settle();
    QVERIFY2(walkBothWays(*opened, later, &why), qPrintable("opened since: " + why));
    QVERIFY2(walkBothWays(*windows[0], recorded[0], &why), qPrintable(why));
    opened.reset();
    windows.clear();
    vault.settle();
    const TileVault::Stats gone = vault.stats();
    QCOMPARE(gone.chunks, empty.chunks);
    QCOMPARE(gone.spilledBytes, empty.spilledBytes);
    QCOMPARE(gone.packedBytes, empty.packedBytes);
    QCOMPARE(gone.residentBytes, empty.residentBytes);
}

// The spill file's bound: the setting when given, else the free space less a margin, at most a
// quarter of the disk.
void TestHistorySpill::spillBound()
{
    const QByteArray saved = qgetenv("MORVANE_SPILL_MB");
    qputenv("MORVANE_SPILL_MB", "5");
    QCOMPARE(TileVault::defaultSpillLimit(m_spill.path()), qint64(5000000));
    qputenv("MORVANE_SPILL_MB", "0");
    QCOMPARE(TileVault::defaultSpillLimit(m_spill.path()), qint64(0));
    qunsetenv("MORVANE_SPILL_MB");
    const QStorageInfo disk(m_spill.path());
    const qint64 bound = TileVault::defaultSpillLimit(m_spill.path());
    QVERIFY(bound >= 0);
    QVERIFY(bound <= disk.bytesTotal() / 4);
    QVERIFY(bound < disk.bytesAvailable() || disk.bytesAvailable() == 0);
    // The margin left free is at most 2 GB: a large disk with more free still takes steps (a
    // little slack for what other programs write meanwhile).
    const qint64 expected =
        qBound(qint64(0), disk.bytesAvailable() - (qint64(2) << 30), disk.bytesTotal() / 4);
    QVERIFY2(bound >= expected - (qint64(64) << 20),
             qPrintable(QString("%1 < %2").arg(bound).arg(expected)));
    if (!saved.isNull()) qputenv("MORVANE_SPILL_MB", saved);
}

void TestHistorySpill::memoryBudgetSetting_data()
{
    QTest::addColumn<QByteArray>("setting");
    QTest::addColumn<qint64>("resident"); // -1: the machine's default
    QTest::newRow("decimal megabytes") << QByteArray("5") << qint64(5000000);
    QTest::newRow("zero") << QByteArray("0") << qint64(-1);
    QTest::newRow("negative") << QByteArray("-3") << qint64(-1);
    QTest::newRow("words") << QByteArray("lots") << qint64(-1);
    QTest::newRow("past the most") << QByteArray("99999999999") << (qint64(1) << 30) * 1000000;
}

// The history's memory budget: the setting when it names a size of at least 1 MB, at most 2^30
// MB; 0, unlike the spill file's 0, is no budget and leaves the machine's default.
void TestHistorySpill::memoryBudgetSetting()
{
    QFETCH(QByteArray, setting);
    QFETCH(qint64, resident);
    const QByteArray saved = qgetenv("MORVANE_HISTORY_MEMORY_MB");
    qunsetenv("MORVANE_HISTORY_MEMORY_MB");
    const qint64 machine = TileVault::defaultBudgets().resident;
    QVERIFY(machine > 0);
    qputenv("MORVANE_HISTORY_MEMORY_MB", setting);
    const TileVault::Budgets budgets = TileVault::defaultBudgets();
    if (saved.isNull())
        qunsetenv("MORVANE_HISTORY_MEMORY_MB");
    else
        qputenv("MORVANE_HISTORY_MEMORY_MB", saved);
    QCOMPARE(budgets.resident, resident < 0 ? machine : resident);
    QCOMPARE(budgets.packed, budgets.resident / 4);
}

// The default bound follows the disk: a spill file at its bound takes steps again once there is
// room, and the history keeps them instead of giving them up. The setting stands in for the free
// space here, read again as the free space would be.
void TestHistorySpill::spillingResumesWhenRoomComesBack()
{
    const QByteArray saved = qgetenv("MORVANE_SPILL_MB");
    qputenv("MORVANE_SPILL_MB", "0");
    TileVault& vault = TileVault::instance();
    vault.setSpillLimit(-1);
    vault.setBudgets({1 << 20, 256 << 10});
    vault.settle();
    UndoHistory history;
    history.record(photo(300, 200, 60));
    for (int i = 1; i <= 15; ++i) {
        history.record(photo(300, 200, quint32(60 + i)));
        vault.settle();
    }
    QVERIFY(history.givenUpSteps() > 0);
    const qsizetype keptWhileFull = history.colUndo().size();
    const TileVault::Stats full = vault.stats();

    qputenv("MORVANE_SPILL_MB", "100");
    QTest::qWait(5500); // the disk is tried again a while after it refused
    for (int i = 1; i <= 15; ++i) {
        history.record(photo(300, 200, quint32(80 + i)));
        vault.settle();
    }
    if (saved.isNull())
        qunsetenv("MORVANE_SPILL_MB");
    else
        qputenv("MORVANE_SPILL_MB", saved);
    QVERIFY(vault.stats().spills > full.spills);
    QVERIFY2(history.colUndo().size() >= keptWhileFull + 12,
             qPrintable(QString("%1 steps kept").arg(history.colUndo().size())));
}

void TestHistorySpill::oldestStepsGoWhenNothingKeepsThem_data()
{
    QTest::addColumn<QString>("disk");
    QTest::newRow("the disk refuses every write") << "full";
    QTest::newRow("the spill file is at its bound") << "bound";
    QTest::newRow("the bound is reached while spilling") << "small bound";
}

// With no room on disk the history's memory stays within its budgets: the oldest steps of every
// history go, oldest recorded first, never the base nor the picture shown, and each history says
// so once. The steps kept still come back word for word.
void TestHistorySpill::oldestStepsGoWhenNothingKeepsThem()
{
    QFETCH(QString, disk);
    TileVault& vault = TileVault::instance();
    const qint64 resident = 1 << 20, packed = 256 << 10;
    const qint64 step = 300 * 200 * 4;
    vault.setBudgets({resident, packed});
    vault.settle();
    const TileVault::Stats empty = vault.stats();
    std::optional<FileSizeLimit> full;
    if (disk == "full") {
        full.emplace(1);
        if (!full->active()) QSKIP("file size limit not available");
    } else {
        vault.setSpillLimit(disk == "bound" ? 0 : 3 * step);
    }
    const auto held = [&] {
        const TileVault::Stats now = vault.stats();
        return now.residentBytes + now.packedBytes - empty.residentBytes - empty.packedBytes;
    };

    UndoHistory older, newer;
    int olderTold = 0, newerTold = 0;
    older.setStepsGivenUpHandler([&] { ++olderTold; });
    newer.setStepsGivenUpHandler([&] { ++newerTold; });
    QList<QImage> olderSteps = recordSteps(older, 3, 40);
    QVERIFY(!olderSteps.isEmpty());
    QList<QImage> newerSteps{photo(300, 200, 41)};
    newer.record(newerSteps.last());
    qint64 most = 0;
    for (int i = 1; i <= 40; ++i) {
        // A new picture, then a stroke on it, by turns, all of one size.
        newerSteps << (i % 2 ? photo(300, 200, quint32(41 + i)) : nextStep(newerSteps.last(), 0));
        QVERIFY(newer.record(newerSteps.last()));
        most = qMax(most, held());
    }
    vault.settle();
    most = qMax(most, held());
    QVERIFY2(most <= resident + packed + 2 * step, qPrintable(QString::number(most)));

    // The older window's steps went first; each history kept its base and its picture shown.
    QVERIFY(older.givenUpSteps() > 0);
    QCOMPARE(older.colUndo().size(), 2);
    QVERIFY(newer.givenUpSteps() > 0);
    QVERIFY(newer.colUndo().size() >= 2);
    QCOMPARE(olderTold, 1);
    QCOMPARE(newerTold, 1);
    MORVANE_COMPARE_PICTURES(older.colUndo().first().picture.toImage(), olderSteps.first(),
                             Rgb32Words);
    MORVANE_COMPARE_PICTURES(older.current().toImage(), olderSteps.last(), Rgb32Words);
    MORVANE_COMPARE_PICTURES(newer.colUndo().first().picture.toImage(), newerSteps.first(),
                             Rgb32Words);
    MORVANE_COMPARE_PICTURES(newer.current().toImage(), newerSteps.last(), Rgb32Words);
    // The steps kept are the newest, in order.
    const qsizetype kept = newer.colUndo().size() - 1;
    for (qsizetype i = kept; i >= 1; --i)
        MORVANE_COMPARE_PICTURES(newer.colUndo()[i].picture.toImage(),
                                 newerSteps[newerSteps.size() - 1 - (kept - i)], Rgb32Words,
                                 QString("kept step %1").arg(i));
    for (qsizetype i = 1; i < kept; ++i)
        QVERIFY(newer.undo());
    MORVANE_COMPARE_PICTURES(newer.undo()->toImage(), newerSteps.first(), Rgb32Words);

    // More steps: the same histories are not told again.
    for (int i = 0; i < 5; ++i)
        newer.record(photo(300, 200, quint32(90 + i)));
    QCOMPARE(newerTold, 1);
    QCOMPARE(olderTold, 1);
    vault.setSpillLimit(-1);
}

QTEST_GUILESS_MAIN(TestHistorySpill)
#include "test_historyspill.moc"
