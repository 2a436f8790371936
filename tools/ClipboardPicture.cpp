#include "tools/ClipboardPicture.h"

#include "formats/FileError.h"
#include "image/PixelMemory.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImageReader>
#include <QMimeData>
#include <QPainter>

namespace morvane
{

namespace
{

// Image types as other programs name them, the lossless and common ones first.
QStringList offeredImageTypes(const QMimeData* data)
{
    static const QStringList preferred = {"image/png",  "image/bmp",     "image/x-bmp",
                                          "image/jpeg", "image/gif",     "image/tiff",
                                          "image/webp", "image/x-ms-bmp"};
    QStringList readable;
    const QList<QByteArray> supported = QImageReader::supportedMimeTypes();
    for (const QString& type : data->formats())
        if (type.startsWith("image/") && supported.contains(type.toLatin1())) readable << type;
    QStringList ordered;
    for (const QString& type : preferred)
        if (readable.contains(type)) ordered << type;
    for (const QString& type : readable)
        if (!ordered.contains(type)) ordered << type;
    return ordered;
}

// Transparent pixels show white, as on an opened picture.
QImage opaque(const QImage& image)
{
    if (!image.hasAlphaChannel()) return image.convertToFormat(QImage::Format_RGB32);
    QImage out = newFilledPicture(image.size(), QImage::Format_RGB32, qRgb(255, 255, 255));
    if (out.isNull()) return out;
    QPainter painter(&out);
    painter.drawImage(0, 0, image);
    return out;
}

} // namespace

bool holdsPicture(const QMimeData* data)
{
    return data && (data->hasImage() || !offeredImageTypes(data).isEmpty());
}

bool clipboardHoldsPicture()
{
    return holdsPicture(QGuiApplication::clipboard()->mimeData());
}

OfferedPicture readPicture(const QMimeData* data)
{
    OfferedPicture out;
    if (!data) return out;
    // Encoded bytes first: they tell the picture's size before it is decoded.
    for (const QString& type : offeredImageTypes(data)) {
        const QByteArray bytes = data->data(type);
        if (bytes.isEmpty()) continue;
        out.present = true;
        out.read = ReadOfferedPictureData(bytes);
        if (out.read.ok()) return out;
    }
    if (out.present) return out;
    if (!data->hasImage()) return out;
    // A picture held in this process (Morvane's own copy) comes as an image already.
    const QImage image = qvariant_cast<QImage>(data->imageData());
    if (image.isNull()) return out;
    out.present = true;
    out.read.image = opaque(image);
    if (out.read.image.isNull()) {
        out.read.errorNumber = ErrorNumber::OutOfMemory;
        out.read.description = errorDescription(ErrorNumber::OutOfMemory);
    }
    return out;
}

OfferedPicture readClipboardPicture()
{
    return readPicture(QGuiApplication::clipboard()->mimeData());
}

void putClipboardPicture(const QImage& picture)
{
    QGuiApplication::clipboard()->setImage(picture);
}

void clearClipboard()
{
    QGuiApplication::clipboard()->clear();
}

} // namespace morvane
