#include "base/TaskOwner.h"

#include <QCoreApplication>
#include <QThreadPool>
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <vector>

#if defined(__SANITIZE_THREAD__)
#include <sanitizer/tsan_interface.h>
#endif

namespace morvane
{

namespace detail
{

using Task = std::function<void(const CancelToken&)>;

// What an owner and the pool's runnables share: the runnables keep it alive after the owner is
// gone, and find then that there is nothing left for them to do.
struct TaskState {
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<Task> queue;
    int scheduled = 0; // runnables handed to the pool and not yet finished
    int running = 0;   // tasks executing now
    int maxRunning = 1;
    const std::shared_ptr<std::atomic<bool>> canceled = std::make_shared<std::atomic<bool>>(false);
    QThreadPool* pool = nullptr;
    // Apart from `mutex`, so that a handler may take locks its owner also holds while queuing.
    std::mutex wakeMutex;
    std::function<void()> wake;

    void callWake()
    {
        const std::lock_guard lock(wakeMutex);
        if (wake) wake();
    }

    CancelToken token() const { return CancelToken(canceled); }
};

} // namespace detail

namespace
{

using detail::Task;
using detail::TaskState;

// The state whose task this thread runs now, so that an owner destroyed by its own task does not
// wait for that task.
thread_local const TaskState* runningHere = nullptr;

struct Registry {
    std::mutex mutex;
    std::vector<std::pair<const TaskState*, std::weak_ptr<TaskState>>> owners;
    std::atomic<bool> finished{false};
    std::atomic<bool> hooked{false};
};

// Never destroyed: owners held by statics may end after main.
Registry& registry()
{
    static Registry* r = new Registry;
    return *r;
}

// Program end joins what is left even when main never says so: the application object's end.
void hookProgramEnd()
{
    Registry& r = registry();
    if (r.hooked) return;
    const std::lock_guard lock(r.mutex);
    if (r.hooked || !QCoreApplication::instance()) return;
    r.hooked = true;
    qAddPostRoutine([] {
        finishAllTasks();
        // A later application object (a test program may make several) hooks again.
        const std::lock_guard again(registry().mutex);
        registry().hooked = false;
    });
}

// Runs the owner's tasks one after another until none is left, the owner cancels, or another
// runnable should take over because the owner's limit fell.
void drain(const std::shared_ptr<TaskState>& s)
{
    std::unique_lock lock(s->mutex);
    for (;;) {
        if (s->queue.empty() || s->canceled->load() || s->running >= s->maxRunning) break;
        Task task = std::move(s->queue.front());
        s->queue.pop_front();
        ++s->running;
        lock.unlock();
        runningHere = s.get();
        task(s->token());
        task = nullptr; // what it captured goes before the owner may
        runningHere = nullptr;
        lock.lock();
        --s->running;
        s->changed.notify_all();
    }
    --s->scheduled;
    s->changed.notify_all();
}

// Starts runnables up to the owner's limit; called with the state's lock held, returns how many
// to hand to the pool once it is released. A runnable busy with a task takes no queued one until
// it is done, so the tasks running count beside those queued.
int runnablesWanted(TaskState& s)
{
    const int wanted = std::min<qsizetype>(s.maxRunning, s.running + s.queue.size()) - s.scheduled;
    if (wanted <= 0) return 0;
    s.scheduled += wanted;
    return wanted;
}

// The pool hands a runnable to its thread under a lock of Qt's own, which a thread checker does
// not see when Qt is built without it; the hand-over is told to the checker here.
class Drainer : public QRunnable
{
public:
    explicit Drainer(std::shared_ptr<TaskState> state) : m_state(std::move(state))
    {
#if defined(__SANITIZE_THREAD__)
        __tsan_release(this);
#endif
    }
    void run() override
    {
#if defined(__SANITIZE_THREAD__)
        __tsan_acquire(this);
#endif
        drain(m_state);
    }

private:
    const std::shared_ptr<TaskState> m_state;
};

void startRunnables(const std::shared_ptr<TaskState>& s, int count)
{
    for (int i = 0; i < count; ++i)
        s->pool->start(new Drainer(s));
}

// Drops the queue and raises the flag; returns the dropped tasks, to be destroyed unlocked.
std::deque<Task> cancelLocked(TaskState& s)
{
    s.canceled->store(true, std::memory_order_release);
    std::deque<Task> dropped;
    dropped.swap(s.queue);
    s.changed.notify_all();
    return dropped;
}

void cancelAndWait(TaskState& s)
{
    std::deque<Task> dropped;
    {
        const std::lock_guard lock(s.mutex);
        dropped = cancelLocked(s);
    }
    s.callWake();
    std::unique_lock lock(s.mutex);
    const int self = runningHere == &s ? 1 : 0;
    s.changed.wait(lock, [&] { return s.running <= self; });
}

} // namespace

TaskOwner::TaskOwner(Order order, QThreadPool* pool) : m_state(std::make_shared<TaskState>())
{
    m_state->pool = pool ? pool : sharedPool();
    m_state->maxRunning = order == Order::InOrder ? 1 : m_state->pool->maxThreadCount();
    m_inOrder = order == Order::InOrder;
    hookProgramEnd();
    Registry& r = registry();
    const std::lock_guard lock(r.mutex);
    r.owners.emplace_back(m_state.get(), m_state);
}

namespace
{
QThreadPool* oneThreadPool(const char* name)
{
    auto* pool = new QThreadPool;
    pool->setMaxThreadCount(1);
    pool->setObjectName(QString::fromLatin1(name));
    return pool;
}
} // namespace

TaskOwner::TaskOwner(const char* threadName) : TaskOwner(Order::InOrder, oneThreadPool(threadName))
{
    m_ownPool.reset(m_state->pool);
}

TaskOwner::~TaskOwner()
{
    {
        Registry& r = registry();
        const std::lock_guard lock(r.mutex);
        std::erase_if(r.owners, [&](const auto& o) { return o.first == m_state.get(); });
    }
    cancelAndWait(*m_state);
    // Program end may still hold the state; what the handler reaches ends with this owner.
    std::function<void()> wake;
    const std::lock_guard lock(m_state->wakeMutex);
    wake.swap(m_state->wake);
}

void TaskOwner::setMaxRunning(int count)
{
    if (m_inOrder) return;
    int more = 0;
    {
        const std::lock_guard lock(m_state->mutex);
        m_state->maxRunning = std::max(1, count);
        more = runnablesWanted(*m_state);
    }
    startRunnables(m_state, more);
}

int TaskOwner::maxRunning() const
{
    const std::lock_guard lock(m_state->mutex);
    return m_state->maxRunning;
}

bool TaskOwner::enqueue(Task task)
{
    hookProgramEnd(); // an owner made before the application object hooks at its first task
    int more = 0;
    {
        const std::lock_guard lock(m_state->mutex);
        if (m_state->canceled->load() || registry().finished.load()) return false;
        m_state->queue.push_back(std::move(task));
        more = runnablesWanted(*m_state);
    }
    startRunnables(m_state, more);
    return true;
}

void TaskOwner::dropQueued()
{
    std::deque<Task> dropped;
    const std::lock_guard lock(m_state->mutex);
    dropped.swap(m_state->queue);
    m_state->changed.notify_all();
}

void TaskOwner::setCancelHandler(std::function<void()> wake)
{
    const std::lock_guard lock(m_state->wakeMutex);
    m_state->wake = std::move(wake);
}

void TaskOwner::cancel()
{
    std::deque<Task> dropped;
    {
        const std::lock_guard lock(m_state->mutex);
        dropped = cancelLocked(*m_state);
    }
    m_state->callWake();
}

bool TaskOwner::isCanceled() const
{
    return m_state->canceled->load();
}

bool TaskOwner::waitForDone(int msecs)
{
    std::unique_lock lock(m_state->mutex);
    const auto done = [&] { return m_state->queue.empty() && m_state->running == 0; };
    if (msecs < 0) {
        m_state->changed.wait(lock, done);
        return true;
    }
    return m_state->changed.wait_for(lock, std::chrono::milliseconds(msecs), done);
}

int TaskOwner::pending() const
{
    const std::lock_guard lock(m_state->mutex);
    return int(m_state->queue.size()) + m_state->running;
}

QThreadPool* TaskOwner::pool() const
{
    return m_state->pool;
}

QThreadPool* TaskOwner::sharedPool()
{
    // Never destroyed, like the registry; finishAllTasks waits for its threads.
    static QThreadPool* pool = [] {
        auto* p = new QThreadPool;
        p->setObjectName("morvane tasks");
        return p;
    }();
    return pool;
}

// Runs the jobs on this thread and on the helpers' idle threads together and returns when all are
// done. A busy pool only leaves more of them to this thread; helpers that have not started by
// then are dropped, and one that starts after the last job was taken finds nothing left and
// touches only the shared counters it keeps alive.
void runSideBySide(TaskOwner& helpers, std::vector<std::function<void()>> jobs)
{
    struct Shared {
        std::vector<std::function<void()>> jobs;
        std::atomic<size_t> next{0};
        std::atomic<size_t> done{0};
        std::mutex mutex;
        std::condition_variable allDone;
    };
    auto shared = std::make_shared<Shared>();
    shared->jobs = std::move(jobs);
    const size_t count = shared->jobs.size();
    auto work = [shared, count] {
        for (size_t i; (i = shared->next.fetch_add(1)) < count;) {
            shared->jobs[i]();
            if (shared->done.fetch_add(1) + 1 == count) {
                const std::lock_guard<std::mutex> lock(shared->mutex);
                shared->allDone.notify_all();
            }
        }
    };
    const int helping = std::min(int(count) - 1, helpers.maxRunning() - 1);
    for (int i = 0; i < helping; ++i)
        helpers.run(work);
    work();
    {
        std::unique_lock<std::mutex> lock(shared->mutex);
        shared->allDone.wait(lock, [&] { return shared->done.load() == count; });
    }
    helpers.dropQueued();
}

void finishAllTasks()
{
    std::vector<std::shared_ptr<TaskState>> left;
    {
        Registry& r = registry();
        const std::lock_guard lock(r.mutex);
        r.finished.store(true);
        for (const auto& [state, weak] : r.owners)
            if (auto s = weak.lock()) left.push_back(std::move(s));
    }
    // Outside the registry's lock: a task that ends may end owners of its own.
    for (const auto& s : left)
        cancelAndWait(*s);
    TaskOwner::sharedPool()->waitForDone();
}

} // namespace morvane
