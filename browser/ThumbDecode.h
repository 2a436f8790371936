#pragma once
// Decoding a picture file straight to thumbnail size: JPEG decodes at a reduced scale, and the
// checks of opening keep a huge or damaged file from costing more than opening it would. The
// decodes that run at once share a memory budget, reserved from each picture's declared size
// before any of it is read.

#include <QImage>
#include <QSize>
#include <QString>
#include <condition_variable>
#include <functional>
#include <mutex>

namespace morvane
{

struct Thumbnail {
    QImage image;      // the picture scaled to `shown`; null when the file could not be read
    QSize pictureSize; // the whole picture's size, as the file declares it
    QSize shown;       // the size the thumbnail rule gives it in its frame
};

// Bytes that decodes on several threads take together: each reserves what it will need before it
// starts and waits while the others hold too much of the rest. One that needs more than the
// whole budget runs alone, so every picture that opens also gets its thumbnail.
class DecodeBudget
{
public:
    explicit DecodeBudget(qint64 bytes) : limit_(bytes) {}
    // Takes bytes once they fit. False, holding nothing, when abandoned() turns true while
    // waiting; it is asked whenever the budget changes, on wake(), and every few milliseconds.
    bool reserve(qint64 bytes, const std::function<bool()>& abandoned = {});
    void release(qint64 bytes);
    // Lets every waiting decode ask its abandoned() again (after a cancel).
    void wake();
    qint64 limit() const { return limit_; }
    qint64 held() const;
    // The most ever held at once.
    qint64 peak() const;

private:
    // The standard ones, which a thread checker sees, unlike Qt's.
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    const qint64 limit_;
    qint64 held_ = 0;
    qint64 peak_ = 0;
    int holders_ = 0;
};

// The memory a thumbnail decode of a picture declaring `size` takes at most: the file's bytes,
// and the whole picture as the format's decoder builds it before it is scaled down.
qint64 thumbnailDecodeCost(const QByteArray& format, const QByteArray& header, QSize size,
                           qint64 fileBytes);

// Reads the file at path and scales it to the thumbnail rule's size. Thread-safe: it touches
// nothing but the file and the budget. With a budget, the decode first reserves its cost there
// and gives up, with a null thumbnail, when abandoned() says so while it waits.
Thumbnail decodeThumbnail(const QString& path, DecodeBudget* budget = nullptr,
                          const std::function<bool()>& abandoned = {});

} // namespace morvane
