// Background work owned by its window: an ended owner's tasks never run, its end waits for what
// runs (and only for that), a lane keeps order, and program end joins what is left.

#include "base/TaskOwner.h"

#include <QElapsedTimer>
#include <QScopeGuard>
#include <QSemaphore>
#include <QTest>
#include <QThreadPool>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

using namespace morvane;

class TestTaskOwner : public QObject
{
    Q_OBJECT

private slots:
    void endWaitsForTheRunningTaskOnly();
    void queuedTasksOfAnEndedOwnerNeverRun();
    void runningTaskSeesTheCancelAndNoMoreIsTaken();
    void tasksKeepToTheOwnersLimit_data();
    void tasksKeepToTheOwnersLimit();
    void aTaskQueuedWhileAnotherRunsStartsBesideIt();
    void droppedTasksNeverRunAndTheOwnerGoesOn();
    void anOwnerEndedByItsOwnTaskDoesNotWaitForIt();
    void sideBySideRunsEveryJobOnce_data();
    void sideBySideRunsEveryJobOnce();
    // Last: after program end no task of this process runs any more.
    void programEndJoinsWhatIsLeftAndRefusesMore();
};

// A task that has started says so, then holds its pool thread until let go.
struct Gate {
    QSemaphore started;
    QSemaphore release;
    void hold()
    {
        started.release();
        release.acquire();
    }
};

void TestTaskOwner::endWaitsForTheRunningTaskOnly()
{
    QThreadPool pool;
    pool.setMaxThreadCount(2);
    TaskOwner other(TaskOwner::Order::Parallel, &pool);
    Gate busy;
    QVERIFY(other.run([&] { busy.hold(); })); // another owner's task holds one thread throughout

    std::atomic<bool> finished{false};
    QSemaphore started;
    {
        TaskOwner owner(TaskOwner::Order::Parallel, &pool);
        QVERIFY(owner.run([&] {
            started.release();
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            finished = true;
        }));
        QVERIFY(started.tryAcquire(1, 5000));
    }
    QVERIFY(finished); // the end waited for it
    busy.release.release();
    QVERIFY(other.waitForDone(5000));
}

void TestTaskOwner::queuedTasksOfAnEndedOwnerNeverRun()
{
    QThreadPool pool;
    pool.setMaxThreadCount(1);
    TaskOwner other(TaskOwner::Order::Parallel, &pool);
    Gate busy;
    QVERIFY(other.run([&] { busy.hold(); }));
    QVERIFY(busy.started.tryAcquire(1, 5000));

    // What the tasks touch lives exactly as long as their owner, as a window's members would.
    auto counter = std::make_unique<int>(0);
    // An end that waited for the pool would wait for ever; this lets the busy thread go later.
    QSemaphore letGo;
    std::atomic<bool> watchdogLetGo{false};
    std::thread watchdog([&] {
        if (letGo.tryAcquire(1, 3000)) return;
        watchdogLetGo = true;
        busy.release.release();
    });
    QElapsedTimer ending;
    {
        TaskOwner owner(TaskOwner::Order::Parallel, &pool);
        for (int i = 0; i < 5; ++i)
            QVERIFY(owner.run([&counter] { ++*counter; }));
        QCOMPARE(owner.pending(), 5);
        ending.start();
    } // must not wait for the other owner's task that holds the only thread
    const qint64 took = ending.elapsed();
    counter.reset(); // a late task faults here
    letGo.release();
    watchdog.join();
    if (!watchdogLetGo) busy.release.release();
    QVERIFY2(took < 2000, qPrintable(QString("the end took %1 ms").arg(took)));
    QVERIFY(pool.waitForDone(5000));
    QVERIFY(!counter);
}

void TestTaskOwner::runningTaskSeesTheCancelAndNoMoreIsTaken()
{
    TaskOwner owner;
    QSemaphore started;
    std::atomic<bool> stopped{false};
    QVERIFY(owner.run([&](const CancelToken& token) {
        started.release();
        while (!token.canceled())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        stopped = true;
    }));
    QVERIFY(started.tryAcquire(1, 5000));
    owner.cancel();
    QVERIFY(owner.isCanceled());
    QVERIFY(owner.waitForDone(5000));
    QVERIFY(stopped);
    bool ran = false;
    QVERIFY(!owner.run([&] { ran = true; }));
    QVERIFY(owner.waitForDone(1000));
    QVERIFY(!ran);
}

void TestTaskOwner::tasksKeepToTheOwnersLimit_data()
{
    QTest::addColumn<bool>("inOrder");
    QTest::addColumn<int>("limit"); // 0: none beyond the pool's
    QTest::addColumn<int>("mostAtOnce");
    QTest::newRow("lane") << true << 0 << 1;
    QTest::newRow("lane ignores a wider limit") << true << 3 << 1;
    QTest::newRow("two at a time") << false << 2 << 2;
    QTest::newRow("the pool's threads") << false << 0 << 4;
}

void TestTaskOwner::tasksKeepToTheOwnersLimit()
{
    QFETCH(bool, inOrder);
    QFETCH(int, limit);
    QFETCH(int, mostAtOnce);
    QThreadPool pool;
    pool.setMaxThreadCount(4);
    TaskOwner owner(inOrder ? TaskOwner::Order::InOrder : TaskOwner::Order::Parallel, &pool);
    if (limit) owner.setMaxRunning(limit);

    std::mutex mutex;
    std::vector<int> done;
    std::atomic<int> now{0}, most{0};
    constexpr int kTasks = 200;
    for (int i = 0; i < kTasks; ++i)
        QVERIFY(owner.run([&, i] {
            const int at = ++now;
            for (int seen = most; at > seen && !most.compare_exchange_weak(seen, at);) {
            }
            std::this_thread::sleep_for(std::chrono::microseconds(200));
            {
                const std::lock_guard lock(mutex);
                done.push_back(i);
            }
            --now;
        }));
    QVERIFY(owner.waitForDone(20000));
    QCOMPARE(int(done.size()), kTasks);
    QVERIFY2(most <= mostAtOnce, qPrintable(QString("%1 at once").arg(most.load())));
    if (inOrder)
        for (int i = 0; i < kTasks; ++i)
            QCOMPARE(done[i], i);
    else
        QVERIFY(most > 1); // it really runs side by side
}

// Within the limit a task starts at once, however many of the owner's tasks run already.
void TestTaskOwner::aTaskQueuedWhileAnotherRunsStartsBesideIt()
{
    QThreadPool pool;
    pool.setMaxThreadCount(3);
    Gate gate;
    TaskOwner owner(TaskOwner::Order::Parallel, &pool);
    const auto letGo = qScopeGuard([&] { gate.release.release(3); }); // before the owner waits
    for (int i = 1; i <= 3; ++i) {
        QVERIFY(owner.run([&] { gate.hold(); }));
        QVERIFY2(gate.started.tryAcquire(1, 5000), qPrintable(QString("task %1").arg(i)));
    }
}

void TestTaskOwner::droppedTasksNeverRunAndTheOwnerGoesOn()
{
    TaskOwner owner(TaskOwner::Order::InOrder);
    Gate first;
    std::atomic<int> ran{0};
    QVERIFY(owner.run([&] { first.hold(); }));
    QVERIFY(first.started.tryAcquire(1, 5000));
    for (int i = 0; i < 3; ++i)
        QVERIFY(owner.run([&] { ran += 1; }));
    owner.dropQueued();
    QVERIFY(owner.run([&] { ran += 10; }));
    first.release.release();
    QVERIFY(owner.waitForDone(5000));
    QCOMPARE(ran.load(), 10);
}

void TestTaskOwner::anOwnerEndedByItsOwnTaskDoesNotWaitForIt()
{
    auto* owner = new TaskOwner;
    QSemaphore ended;
    QVERIFY(owner->run([&] {
        delete owner;
        ended.release();
    }));
    QVERIFY(ended.tryAcquire(1, 5000)); // a deadlock never gets here
}

void TestTaskOwner::sideBySideRunsEveryJobOnce_data()
{
    QTest::addColumn<bool>("poolBusy");
    QTest::newRow("idle pool") << false;
    // Every thread held by another owner: the caller does all the work, and never waits.
    QTest::newRow("every thread busy") << true;
}

void TestTaskOwner::sideBySideRunsEveryJobOnce()
{
    QFETCH(bool, poolBusy);
    QThreadPool pool;
    pool.setMaxThreadCount(3);
    TaskOwner other(TaskOwner::Order::Parallel, &pool);
    Gate busy;
    if (poolBusy) {
        for (int i = 0; i < 3; ++i)
            QVERIFY(other.run([&] { busy.hold(); }));
        QVERIFY(busy.started.tryAcquire(3, 5000));
    }
    constexpr int kJobs = 8;
    std::vector<std::atomic<int>> runs(kJobs);
    std::vector<std::thread::id> where(kJobs);
    {
        TaskOwner helpers(TaskOwner::Order::Parallel, &pool);
        std::vector<std::function<void()>> jobs;
        for (int i = 0; i < kJobs; ++i)
            jobs.push_back([&, i] {
                where[i] = std::this_thread::get_id();
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
                ++runs[i];
            });
        QElapsedTimer clock;
        clock.start();
        runSideBySide(helpers, std::move(jobs));
        QVERIFY(clock.elapsed() < 5000);
    }
    for (int i = 0; i < kJobs; ++i)
        QCOMPARE(runs[i].load(), 1);
    if (poolBusy)
        for (int i = 0; i < kJobs; ++i)
            QCOMPARE(where[i], std::this_thread::get_id());
    busy.release.release(3);
    QVERIFY(other.waitForDone(5000));
}

void TestTaskOwner::programEndJoinsWhatIsLeftAndRefusesMore()
{
    // Held like a file static that is never destroyed; its task sleeps on a wait of its own
    // until the cancel handler wakes it.
    static auto* left = new TaskOwner(TaskOwner::Order::InOrder);
    static std::mutex mutex;
    static std::condition_variable wake;
    left->setCancelHandler([] {
        const std::lock_guard lock(mutex);
        wake.notify_all();
    });
    QSemaphore started;
    std::atomic<bool> stopped{false};
    bool queuedRan = false;
    QVERIFY(left->run([&](const CancelToken& token) {
        started.release();
        std::unique_lock lock(mutex);
        wake.wait(lock, [&] { return token.canceled(); });
        lock.unlock();
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        stopped = true;
    }));
    QVERIFY(left->run([&] { queuedRan = true; }));
    QVERIFY(started.tryAcquire(1, 5000));

    finishAllTasks();
    QVERIFY(stopped);
    QVERIFY(!queuedRan);
    TaskOwner late;
    bool lateRan = false;
    QVERIFY(!late.run([&] { lateRan = true; }));
    QVERIFY(!left->run([&] { lateRan = true; }));
    QVERIFY(TaskOwner::sharedPool()->waitForDone(5000));
    QVERIFY(!lateRan);
}

QTEST_GUILESS_MAIN(TestTaskOwner)
#include "test_taskowner.moc"
