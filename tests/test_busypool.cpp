// Background work that must go on while other owners hold every thread of the shared pool.

#include "base/PixelMemory.h"
#include "base/TaskOwner.h"
#include "effects/TileVault.h"
#include "effects/UndoHistory.h"
#include "formats/ReadAhead.h"
#include "formats/RecoveryStore.h"

#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>
#include <atomic>
#include <chrono>
#include <thread>

using namespace morvane;

namespace
{

QImage noisy(int width, int height, quint32 seed)
{
    QImage image(width, height, QImage::Format_RGB32);
    QRandomGenerator random(seed);
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<quint32*>(image.scanLine(y));
        for (int x = 0; x < width; ++x)
            row[x] = qRgb((x + int(seed) * 7) & 255, y & 255, int(random.bounded(16)));
    }
    return image;
}

// Holds every thread of the shared pool, as a big folder's thumbnail decodes do on a machine of
// one or two cores, until it goes.
class SharedPoolHeld
{
public:
    SharedPoolHeld()
    {
        const int threads = TaskOwner::sharedPool()->maxThreadCount();
        m_owner.setMaxRunning(threads);
        for (int i = 0; i < threads; ++i)
            m_owner.run([this](const CancelToken& stop) {
                QElapsedTimer held;
                held.start();
                while (!m_release.load() && !stop.canceled() && held.elapsed() < 60000)
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
            });
    }
    ~SharedPoolHeld() { m_release.store(true); }

private:
    std::atomic<bool> m_release{false};
    TaskOwner m_owner;
};

} // namespace

class TestBusyPool : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();
    void packsWhileTheSharedPoolIsBusy();
    void copiesAreWrittenWhileTheSharedPoolIsBusy();
    void openDoesNotWaitForTheSharedThreads();
    void spareIsMadeReadyWhileTheSharedPoolIsBusy();

private:
    QTemporaryDir m_spill;
};

void TestBusyPool::initTestCase()
{
    // A small machine: one thread for every owner that shares the pool.
    TaskOwner::sharedPool()->setMaxThreadCount(1);
}

void TestBusyPool::init()
{
    TileVault::instance().setSpillFolder(m_spill.path());
    TileVault::instance().setSpillLimit(qint64(1) << 30);
}

void TestBusyPool::cleanupTestCase()
{
    TileVault::instance().setBudgets(TileVault::defaultBudgets());
    TileVault::instance().setSpillLimit(-1);
}

// Recording past the memory budget waits for the worker when it falls far behind; the worker
// must not wait for thumbnails or copies that hold the shared threads.
void TestBusyPool::packsWhileTheSharedPoolIsBusy()
{
    TileVault& vault = TileVault::instance();
    vault.setBudgets({1 << 20, 64 << 20});
    vault.settle();
    const qint64 compressed = vault.stats().compressions;
    UndoHistory history;
    QElapsedTimer took;
    {
        const SharedPoolHeld busy;
        took.start();
        history.record(noisy(300, 200, 1));
        for (int i = 2; i <= 10; ++i)
            QVERIFY(history.record(noisy(300, 200, quint32(i))));
        QTRY_VERIFY_WITH_TIMEOUT(vault.stats().residentBytes <= (1 << 20), 5000);
    }
    QVERIFY(vault.stats().compressions > compressed);
    QVERIFY2(took.elapsed() < 8000, qPrintable(QString("%1 ms").arg(took.elapsed())));
}

// A copy for recovery is written while the shared threads are held: a crash then loses no more
// than it did when the copies had a thread of their own.
void TestBusyPool::copiesAreWrittenWhileTheSharedPoolIsBusy()
{
    QTemporaryDir folder;
    RecoveryStore store(folder.path());
    const SharedPoolHeld busy;
    QImage picture(64, 48, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    store.save(
        "busy", [picture] { return picture; }, "Untitled1", QString());
    QTRY_VERIFY_WITH_TIMEOUT(!store.pending("busy"), 5000);
    QVERIFY(!store.failed("busy"));
}

// The picture named on the command line is read ahead while the windows are built, and Open
// waits for that read: it must not wait for the shared threads' other work as well.
void TestBusyPool::openDoesNotWaitForTheSharedThreads()
{
    QTemporaryDir folder;
    const QString path = folder.filePath("ahead.bmp");
    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(Qt::darkRed);
    QVERIFY(picture.save(path, "BMP"));
    const SharedPoolHeld busy;
    QElapsedTimer took;
    took.start();
    readPictureAhead(path);
    const std::optional<ReadResult> read = takePictureReadAhead(path);
    QVERIFY2(took.elapsed() < 3000, qPrintable(QString("%1 ms").arg(took.elapsed())));
    QVERIFY(read && read->ok());
    QCOMPARE(read->image.pixel(0, 0), picture.pixel(0, 0));
}

// The spare a first write after a commit will want is made ready soon after it is asked for,
// whoever holds the shared threads.
void TestBusyPool::spareIsMadeReadyWhileTheSharedPoolIsBusy()
{
    const PixelPool::Keeper keeper;
    PixelPool::releaseSpares();
    const qsizetype bytes = 24 * PixelPool::kPooledMinimum + 4096; // a size no other test uses
    const SharedPoolHeld busy;
    PixelPool::prepareSpare(bytes);
    QTRY_VERIFY_WITH_TIMEOUT(PixelPool::stats().spareBytes >= PixelPool::mappedLength(bytes), 3000);
}

QTEST_GUILESS_MAIN(TestBusyPool)
#include "test_busypool.moc"
