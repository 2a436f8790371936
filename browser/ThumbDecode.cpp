#include "browser/ThumbDecode.h"

#include "browser/ThumbGrid.h"
#include "formats/BmpMasks.h"
#include "formats/ImageReading.h"
#include "formats/PictureChecks.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <chrono>
#include <new>
#include <utility>

namespace morvane
{

bool DecodeBudget::reserve(qint64 bytes, const std::function<bool()>& abandoned)
{
    bytes = qMax<qint64>(bytes, 0);
    std::unique_lock lock(mutex_);
    while (holders_ > 0 && held_ + bytes > limit_) {
        // Asked without the lock: abandoned() takes its owner's own.
        lock.unlock();
        const bool stop = abandoned && abandoned();
        lock.lock();
        if (stop) return false;
        if (holders_ > 0 && held_ + bytes > limit_)
            changed_.wait_for(lock, std::chrono::milliseconds(20));
    }
    held_ += bytes;
    ++holders_;
    peak_ = qMax(peak_, held_);
    return true;
}

void DecodeBudget::release(qint64 bytes)
{
    {
        const std::lock_guard lock(mutex_);
        held_ -= qMax<qint64>(bytes, 0);
        --holders_;
    }
    changed_.notify_all();
}

void DecodeBudget::wake()
{
    changed_.notify_all();
}

qint64 DecodeBudget::held() const
{
    const std::lock_guard lock(mutex_);
    return held_;
}

qint64 DecodeBudget::peak() const
{
    const std::lock_guard lock(mutex_);
    return peak_;
}

qint64 thumbnailDecodeCost(const QByteArray& format, const QByteArray& header, QSize size,
                           qint64 fileBytes)
{
    qint64 perPixel = 4; // Qt's decoders build 32-bit pictures
    // A progressive JPEG keeps every coefficient of the whole picture, two bytes for each of up
    // to three samples a pixel, however small the output.
    if (format == "jpeg") perPixel = 6;
    // Sixteen-bit PNG decodes to 64-bit pixels.
    if (format == "png" && header.size() > 24 && quint8(header[24]) == 16) perPixel = 8;
    const qint64 pixels = qint64(qMax(size.width(), 0)) * qMax(size.height(), 0);
    return qMax<qint64>(fileBytes, 0) + pixels * perPixel;
}

namespace
{

class Reservation
{
public:
    Reservation(DecodeBudget* budget, qint64 bytes, const std::function<bool()>& abandoned)
        : budget_(budget), bytes_(bytes)
    {
        held_ = !budget_ || budget_->reserve(bytes_, abandoned);
    }
    ~Reservation()
    {
        if (budget_ && held_) budget_->release(bytes_);
    }
    Reservation(const Reservation&) = delete;
    Reservation& operator=(const Reservation&) = delete;
    bool held() const { return held_; }

private:
    DecodeBudget* budget_;
    qint64 bytes_;
    bool held_ = false;
};

// A BMP's size from its own header: Qt gives a picture stored top-down a negative height, and
// no size at all for the headers that only Morvane's own reader takes.
QSize sizeToDecode(const QByteArray& format, const QByteArray& data, QImageReader& reader)
{
    if (format == "bmp") return declaredBound(format, data).size;
    return declaredPictureSize(format, data, reader);
}

QByteArray readAllOf(QFile& file)
{
    try {
        file.seek(0);
        return file.readAll();
    } catch (const std::bad_alloc&) {
        return {};
    }
}

} // namespace

Thumbnail decodeThumbnail(const QString& path, DecodeBudget* budget,
                          const std::function<bool()>& abandoned)
{
    Thumbnail t;
    if (!QFileInfo(path).isFile()) return t;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return t;
    // The size first, from the header alone: the file is read only once its cost is reserved.
    const QByteArray header = file.peek(64);
    const QByteArray format = sniffPictureFormat(header);
    if (format.isEmpty()) return t;
    QSize declared;
    {
        QImageReader probe(&file, format);
        declared = sizeToDecode(format, header, probe);
    }
    if (!declared.isValid() || declared.isEmpty()) return t;
    if (qint64(declared.width()) * declared.height() > kMaxPicturePixels) return t;
    const Reservation memory(budget, thumbnailDecodeCost(format, header, declared, file.size()),
                             abandoned);
    if (!memory.held()) return t;

    const QByteArray data = readAllOf(file);
    if (data.isEmpty()) return t;
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    reader.setAllocationLimit(kAllocationLimitMb);
    // The structure checks of opening, the JPEG scan limit among them.
    if (sizeToDecode(format, data, reader) != declared) return t;
    if (!checkPicture(format, data).ok) return t;

    t.pictureSize = declared;
    t.shown = thumbnailSize(declared);
    reader.setScaledSize(t.shown);
    QImage decoded;
    // The BMP layouts that opening reads with Morvane's own reader are read with it here too.
    if (format == "bmp") {
        MaskedBmp own = readMaskedBmp(data);
        if (own.status == MaskedBmpStatus::TooShort || own.status == MaskedBmpStatus::NoMemory)
            return t;
        decoded = std::move(own.image);
    }
    try {
        if (decoded.isNull() && (!reader.read(&decoded) || decoded.isNull())) return t;
    } catch (const std::bad_alloc&) {
        return t;
    }
    if (decoded.size() != t.shown)
        decoded = decoded.scaled(t.shown, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    t.image = decoded.convertToFormat(
        decoded.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    return t;
}

} // namespace morvane
