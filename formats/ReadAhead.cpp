#include "formats/ReadAhead.h"

#include <QMutex>
#include <QMutexLocker>
#include <future>
#include <system_error>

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

} // namespace

void readPictureAhead(const QString& path)
{
    std::future<ReadResult> dropped;
    QMutexLocker lock(&mutex);
    dropped = std::move(pending.result); // waited for outside the lock, when this returns
    pending.path = path;
    try {
        pending.result = std::async(std::launch::async, [path] { return ReadPicture(path); });
    } catch (const std::system_error&) {
        pending.result = {}; // no thread to be had: Open reads the file itself
    }
}

std::optional<ReadResult> takePictureReadAhead(const QString& path)
{
    std::future<ReadResult> result;
    QString forPath;
    {
        QMutexLocker lock(&mutex);
        result = std::move(pending.result);
        forPath = std::move(pending.path);
        pending = {};
    }
    if (!result.valid() || forPath != path) return std::nullopt;
    return result.get();
}

} // namespace morvane
