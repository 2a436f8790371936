#pragma once
// Work off the user-interface thread, owned. Every piece of background work belongs to a
// TaskOwner, usually a member of the window or object the work is for, declared last so that it
// ends first. When the owner ends it
// drops what has not started and waits for what is running, and only for that: no task of an
// owner ever runs after the owner is gone, so a task may use its owner's members freely.
//
// Owners share one pool of threads (or use a pool of the caller's own). An owner may run its
// tasks one at a time in the order given (a lane: requests to the X server, writes to one file),
// or at most a few at a time. A running task sees through its CancelToken when its owner asks it
// to stop, and should return soon after.
//
// At program end finishAllTasks() cancels every owner left and waits for what runs; no task starts
// after it. It runs by itself when the application object goes.

#include <QtGlobal>
#include <atomic>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

class QThreadPool;

namespace morvane
{

namespace detail
{
struct TaskState;
}

// What a running task checks to learn that its owner wants it to stop.
class CancelToken
{
public:
    bool canceled() const { return m_flag->load(std::memory_order_acquire); }

private:
    friend struct detail::TaskState;
    explicit CancelToken(std::shared_ptr<const std::atomic<bool>> flag) : m_flag(std::move(flag)) {}
    std::shared_ptr<const std::atomic<bool>> m_flag;
};

class TaskOwner
{
public:
    enum class Order {
        Parallel, // as many at once as the pool (and setMaxRunning) allows
        InOrder,  // one at a time, in the order given
    };

    // `pool` null: the pool every owner shares. A pool of the caller's must outlive the owner.
    explicit TaskOwner(Order order = Order::Parallel, QThreadPool* pool = nullptr);
    // One task at a time, in order, on a thread of this owner's own named `threadName`: for work
    // that waits (on another program, the disk, a time) or that the program waits for, which must
    // neither hold a shared thread nor wait for one while thumbnails of a big folder hold them all
    // on a machine of few cores.
    explicit TaskOwner(const char* threadName);
    // Cancels, then waits for the tasks running now.
    ~TaskOwner();
    TaskOwner(const TaskOwner&) = delete;
    TaskOwner& operator=(const TaskOwner&) = delete;

    // At most this many of this owner's tasks at once (1 for InOrder, which keeps it so).
    void setMaxRunning(int count);
    int maxRunning() const;

    // Queues a task; it gets a CancelToken when it takes one. False, and the task never runs,
    // after cancel() or at program end.
    template <typename F> bool run(F&& task)
    {
        if constexpr (std::is_invocable_v<F&, const CancelToken&>)
            return enqueue(std::function<void(const CancelToken&)>(std::forward<F>(task)));
        else
            return enqueue([t = std::forward<F>(task)](const CancelToken&) mutable { t(); });
    }

    // Called (on the cancelling thread) each time the owner cancels, ends or is ended by program
    // end: for a task that sleeps on a wait of its own, to wake it. It may reach only what lives
    // as long as the owner (declare the owner after it), and must not end owners.
    void setCancelHandler(std::function<void()> wake);

    // Drops the tasks not yet started; those running go on. The owner takes more tasks.
    void dropQueued();
    // Drops the tasks not yet started, asks those running to stop, and takes no more tasks.
    void cancel();
    bool isCanceled() const;
    // Waits until no task of this owner runs or waits to run; false when msecs (>= 0) passed
    // first. Only for owners whose tasks finish by themselves: the waiting thread does nothing
    // else meanwhile.
    bool waitForDone(int msecs = -1);
    // Tasks queued or running.
    int pending() const;

    QThreadPool* pool() const;
    // The pool every owner shares: as many threads as the machine has cores.
    static QThreadPool* sharedPool();

private:
    bool enqueue(std::function<void(const CancelToken&)> task);
    std::unique_ptr<QThreadPool> m_ownPool; // ends after the destructor has waited for the tasks
    std::shared_ptr<detail::TaskState> m_state;
    bool m_inOrder = false;
};

// Runs the jobs on this thread and on idle threads of `helpers`' pool together, at most
// `helpers.maxRunning()` at once, and returns when all are done. Jobs no helper took in time run
// on this thread, so a busy pool costs speed, never a wait.
void runSideBySide(TaskOwner& helpers, std::vector<std::function<void()>> jobs);

// Program end: cancels every owner still alive and waits for their running tasks, then for the
// shared pool's threads. Later tasks are refused. Safe to call more than once.
void finishAllTasks();

} // namespace morvane
