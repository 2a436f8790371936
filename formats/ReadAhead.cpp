#include "formats/ReadAhead.h"

#include "image/PixelMemory.h"

#include <QFile>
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

// The file is read into huge-page memory (a few faults instead of one per 4 KB of a fresh
// heap block); anything unusual goes through ReadPicture for its error numbers.
ReadResult readWhole(const QString& path)
{
    QFile file(path);
    if (file.open(QIODevice::ReadOnly)) {
        const qint64 size = file.size();
        PixelBuffer bytes(size, PixelInit::Uninitialized);
        if (!bytes.isNull() && file.read(reinterpret_cast<char*>(bytes.data()), size) == size) {
            ReadResult read = ReadPictureData(
                QByteArray::fromRawData(reinterpret_cast<const char*>(bytes.data()), size));
            bytes.discard();
            return read;
        }
    }
    return ReadPicture(path);
}

} // namespace

void readPictureAhead(const QString& path)
{
    std::future<ReadResult> dropped;
    QMutexLocker lock(&mutex);
    dropped = std::move(pending.result); // waited for outside the lock, when this returns
    pending.path = path;
    try {
        pending.result = std::async(std::launch::async, [path] { return readWhole(path); });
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
