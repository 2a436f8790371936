#include "browser/ThumbLoader.h"

#include <QDeadlineTimer>
#include <QMutex>
#include <QMutexLocker>
#include <QThread>
#include <atomic>

namespace morvane
{

// What the workers share with the loader: the generation they were started for, and the loader
// itself until it goes. A worker posts its result only under the mutex and only while the
// loader is there, so no result ever reaches a destroyed loader.
struct ThumbLoader::Ticket {
    QMutex mutex;
    ThumbLoader* receiver = nullptr;
    std::atomic<int> generation{0};
};

ThumbLoader::ThumbLoader(QObject* parent) : QObject(parent), ticket_(std::make_shared<Ticket>())
{
    qRegisterMetaType<morvane::Thumbnail>();
    ticket_->receiver = this;
    // Leave the user-interface thread a core of its own on small machines.
    pool_.setMaxThreadCount(qMax(1, QThread::idealThreadCount()));
}

ThumbLoader::~ThumbLoader()
{
    {
        QMutexLocker lock(&ticket_->mutex);
        ticket_->receiver = nullptr;
        ++ticket_->generation;
    }
    pool_.clear();
    pool_.waitForDone();
}

void ThumbLoader::cancel()
{
    generation_ = ++ticket_->generation;
    pool_.clear();
    pending_ = 0;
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
    std::shared_ptr<Ticket> ticket = ticket_;
    pool_.start([ticket, generation, index, path] {
        if (ticket->generation.load() != generation) return;
        const Thumbnail t = decodeThumbnail(path);
        QMutexLocker lock(&ticket->mutex);
        ThumbLoader* loader = ticket->receiver;
        if (!loader || ticket->generation.load() != generation) return;
        QMetaObject::invokeMethod(
            loader,
            [loader, generation, index, path, t] { loader->deliver(generation, index, path, t); },
            Qt::QueuedConnection);
    });
}

void ThumbLoader::deliver(int generation, int index, const QString& path, const Thumbnail& t)
{
    if (generation != generation_) return;
    pending_ = qMax(0, pending_ - 1);
    emit ready(index, path, t);
}

bool ThumbLoader::waitForDone(int msecs, const std::function<bool()>& letEventsRun)
{
    QDeadlineTimer deadline(msecs < 0 ? QDeadlineTimer::Forever : QDeadlineTimer(msecs));
    while (pending_ > 0 && !deadline.hasExpired()) {
        pool_.waitForDone(10);
        if (!letEventsRun()) return false;
    }
    return pending_ == 0;
}

} // namespace morvane
