// The history under a memory budget: steps compressed and written to the spill file come back
// pixel for pixel through undo and redo, shared tiles stay shared, a full disk keeps the steps in
// memory, and several histories together stay within the budget and give back what they held.

#include "FileSizeLimit.h"
#include "effects/ChunkCodec.h"
#include "effects/TileVault.h"
#include "effects/UndoHistory.h"

#include <QPainter>
#include <QRandomGenerator>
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

bool samePixels(const QImage& a, const QImage& b)
{
    if (a.size() != b.size()) return false;
    const QImage x = a.convertToFormat(QImage::Format_RGB32);
    const QImage y = b.convertToFormat(QImage::Format_RGB32);
    for (int row = 0; row < x.height(); ++row)
        if (std::memcmp(x.constScanLine(row), y.constScanLine(row), size_t(x.width()) * 4) != 0)
            return false;
    return true;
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
    for (int i = int(recorded.size()) - 2; i >= 0; --i) {
        const std::optional<TiledPicture> shown = history.undo();
        if (!shown || !samePixels(shown->toImage(), recorded[i])) {
            *why = QString("undo to step %1").arg(i);
            return false;
        }
    }
    for (int i = 1; i < recorded.size(); ++i) {
        const std::optional<TiledPicture> shown = history.redo();
        if (!shown || !samePixels(shown->toImage(), recorded[i])) {
            *why = QString("redo to step %1").arg(i);
            return false;
        }
    }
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

private:
    QTemporaryDir m_spill;
};

void TestHistorySpill::init()
{
    TileVault::instance().setSpillFolder(m_spill.path());
}

void TestHistorySpill::cleanupTestCase()
{
    TileVault::instance().setBudgets(TileVault::defaultBudgets());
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
    QTest::newRow("disk full while spilling") << qint64(0) << true;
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
    const QList<QImage> recorded = recordSteps(history, 13, 5);
    QVERIFY(!recorded.isEmpty());
    // Two strokes in a row share every tile they did not touch, before and after spilling.
    const int shared = history.colUndo()[7].picture.sharedTileCount(history.colUndo()[6].picture);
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
    QCOMPARE(history.colUndo()[7].picture.sharedTileCount(history.colUndo()[6].picture), shared);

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

QTEST_GUILESS_MAIN(TestHistorySpill)
#include "test_historyspill.moc"
