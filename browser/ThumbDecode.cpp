/*
 * Turns a picture file into a thumbnail by reading it whole into memory, recognising the format
 * from its bytes and decoding only after the size and structure checks pass. Failures are not
 * reported separately: the caller gets a Thumbnail with a null image.
 */
#include "browser/ThumbDecode.h"

#include "browser/ThumbGrid.h"
#include "formats/ImageReading.h"
#include "formats/PictureChecks.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <new>

namespace morvane
{

namespace
{

QByteArray readWhole(const QString& path)
{
    const QFileInfo info(path);
    if (!info.isFile()) return {};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    try {
        return file.readAll();
    } catch (const std::bad_alloc&) {
        return {};
    }
}

} // namespace

Thumbnail decodeThumbnail(const QString& path)
{
    Thumbnail t;
    const QByteArray data = readWhole(path);
    const QByteArray format = sniffPictureFormat(data);
    if (format.isEmpty()) return t;
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    reader.setAllocationLimit(kAllocationLimitMb);
    const QSize declared = declaredPictureSize(format, data, reader);
    if (!declared.isValid() || declared.isEmpty()) return t;
    // Multiplied as 64-bit because declared sizes can overflow an int: 50,000 x 50,000 is
    // 2,500,000,000.
    if (qint64(declared.width()) * declared.height() > kMaxPicturePixels) return t;
    // The structure checks of opening; JPEG damage is handled by its decoder.
    if (format != "jpeg" && !checkPicture(format, data).ok) return t;

    // Both sizes are stored before decoding, so a picture that fails from here on still reports
    // them beside its null image.
    t.pictureSize = declared;
    t.shown = thumbnailSize(declared);
    reader.setScaledSize(t.shown);
    QImage decoded;
    try {
        if (!reader.read(&decoded) || decoded.isNull()) return t;
    } catch (const std::bad_alloc&) {
        return t;
    }
    // Guarantees that the image matches the size promised in shown, whatever size the reader
    // delivered.
    if (decoded.size() != t.shown)
        decoded = decoded.scaled(t.shown, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    t.image = decoded.convertToFormat(
        decoded.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    return t;
}

} // namespace morvane
