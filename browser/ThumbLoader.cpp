#include "browser/ThumbLoader.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QThread>
#include <mutex>
#include <utility>
#include <vector>

namespace morvane
{

namespace
{
// How long one hand-over may keep the owning thread: long enough to place a good batch of small
// thumbnails, short enough that a 60 Hz repaint or a key press never waits noticeably.
constexpr qint64 kSliceNs = 6'000'000;
} // namespace

// What the workers share with the loader, all under the mutex: the generation they were started
// for, the finished results, and the loader itself until it goes. A worker wakes the loader only
// while it is there, so nothing ever reaches a destroyed loader; one wake-up stands for every
// result queued until the loader collects them.
struct ThumbLoader::Shared {
    explicit Shared(qint64 budgetBytes) : budget(budgetBytes) {}
    // Has its own lock, never taken while the mutex below is held.
    DecodeBudget budget;
    std::mutex mutex; // the standard one, which a thread checker sees
    ThumbLoader* receiver = nullptr;
    int generation = 0;
    std::vector<Result> done;
    bool wakePosted = false;
};

ThumbLoader::ThumbLoader(QObject* parent, int threads, qint64 memoryBudget)
    : QObject(parent),
      shared_(std::make_shared<Shared>(memoryBudget > 0 ? memoryBudget : kDefaultMemoryBudget))
{
    qRegisterMetaType<morvane::Thumbnail>();
    shared_->receiver = this;
    decodes_.setMaxRunning(threads > 0 ? threads : defaultThreadCount());
    slicer_.setInterval(0);
    connect(&slicer_, &QTimer::timeout, this, &ThumbLoader::handOver);
}

int ThumbLoader::defaultThreadCount()
{
    return qMax(1, QThread::idealThreadCount() - 1);
}

ThumbLoader::~ThumbLoader()
{
    {
        const std::lock_guard lock(shared_->mutex);
        shared_->receiver = nullptr;
        ++shared_->generation;
        shared_->done.clear();
    }
    shared_->budget.wake();
    // decodes_ ends first of the members: it drops the queued decodes and waits for the running.
}

qint64 ThumbLoader::memoryPeak() const
{
    return shared_->budget.peak();
}

qint64 ThumbLoader::memoryBudget() const
{
    return shared_->budget.limit();
}

void ThumbLoader::cancel()
{
    {
        const std::lock_guard lock(shared_->mutex);
        generation_ = ++shared_->generation;
        shared_->done.clear();
    }
    shared_->budget.wake();
    decodes_.dropQueued();
    finished_.clear();
    nextHanded_ = nextRequest_;
    pending_ = 0;
    slicer_.stop();
}

void ThumbLoader::start(const QStringList& paths)
{
    cancel();
    for (int i = 0; i < paths.size(); ++i)
        queue(i, paths.at(i));
}

void ThumbLoader::add(const QString& path)
{
    queue(-1, path);
}

void ThumbLoader::queue(int index, const QString& path)
{
    ++pending_;
    const int generation = generation_;
    const qint64 request = nextRequest_++;
    std::shared_ptr<Shared> shared = shared_;
    decodes_.run([shared, generation, request, index, path] {
        {
            const std::lock_guard lock(shared->mutex);
            if (shared->generation != generation) return;
        }
        Result r{generation, request, index, path, {}};
        // Every request must be answered, or the ones after it would wait for ever.
        const auto abandoned = [&shared, generation] {
            const std::lock_guard lock(shared->mutex);
            return shared->generation != generation;
        };
        try {
            r.thumbnail = decodeThumbnail(path, &shared->budget, abandoned);
        } catch (...) {
            r.thumbnail = Thumbnail();
        }
        const std::lock_guard lock(shared->mutex);
        ThumbLoader* loader = shared->receiver;
        if (!loader || shared->generation != generation) return;
        shared->done.push_back(std::move(r));
        if (shared->wakePosted) return;
        shared->wakePosted = true;
        QMetaObject::invokeMethod(
            loader, [loader] { loader->handOver(); }, Qt::QueuedConnection);
    });
}

void ThumbLoader::collect()
{
    std::vector<Result> done;
    {
        const std::lock_guard lock(shared_->mutex);
        shared_->wakePosted = false;
        done.swap(shared_->done);
    }
    for (Result& r : done)
        if (r.generation == generation_ && r.request >= nextHanded_)
            finished_.emplace(r.request, std::move(r));
}

// Hands over the results that are next in order until the slice is used up; the rest wait for
// the timer, which lets everything else queued on this thread run first.
void ThumbLoader::handOver()
{
    collect();
    QElapsedTimer clock;
    clock.start();
    const int generation = generation_;
    bool handed = false;
    for (auto it = finished_.find(nextHanded_); it != finished_.end();
         it = finished_.find(nextHanded_)) {
        const Result r = std::move(it->second);
        finished_.erase(it);
        ++nextHanded_;
        pending_ = qMax(0, pending_ - 1);
        handed = true;
        emit ready(r.index, r.path, r.thumbnail);
        // A receiver may start another folder from its slot.
        if (generation != generation_ || clock.nsecsElapsed() > kSliceNs) break;
    }
    if (handed && generation == generation_) emit handedOver();
    if (finished_.count(nextHanded_))
        slicer_.start();
    else
        slicer_.stop();
}

bool ThumbLoader::waitForDone(int msecs, const std::function<bool()>& letEventsRun)
{
    QDeadlineTimer deadline(msecs < 0 ? QDeadlineTimer::Forever : QDeadlineTimer(msecs));
    while (pending_ > 0 && !deadline.hasExpired()) {
        decodes_.waitForDone(10);
        if (!letEventsRun()) return false;
    }
    return pending_ == 0;
}

} // namespace morvane
