#include "formats/ReadAhead.h"

#include "base/TaskOwner.h"

#include <QMutex>
#include <QMutexLocker>
#include <future>
#include <memory>

namespace morvane
{

namespace
{

struct Pending {
    QString path;
    std::future<ReadResult> result;
};

QMutex mutex;
Pending pending;

// One read at a time; never destroyed, so program end is what joins a read still running. On a
// thread of its own: Open waits for the read, which must not wait for other work to leave the
// shared threads.
TaskOwner& reader()
{
    static auto* owner = new TaskOwner("morvane read-ahead");
    return *owner;
}

} // namespace

void readPictureAhead(const QString& path)
{
    // Only the task holds the promise: a task dropped unrun breaks it, and the wait ends.
    auto promise = std::make_shared<std::promise<ReadResult>>();
    QMutexLocker lock(&mutex);
    reader().dropQueued(); // an earlier read not yet started never starts
    pending.path = path;
    pending.result = promise->get_future();
    const bool started = reader().run([promise, path] { promise->set_value(ReadPicture(path)); });
    if (!started) pending = {}; // program end: nothing to wait for, Open reads the file itself
}

std::optional<ReadResult> takePictureReadAhead(const QString& path)
{
    Pending taken;
    {
        QMutexLocker lock(&mutex);
        taken = std::move(pending);
        pending = {};
        if (taken.path != path) reader().dropQueued();
    }
    if (!taken.result.valid() || taken.path != path) return std::nullopt;
    try {
        return taken.result.get();
    } catch (const std::future_error&) {
        return std::nullopt; // never read: Open reads the file itself
    }
}

} // namespace morvane
