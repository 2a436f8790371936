#include "tools/ClipboardPicture.h"

#include "base/PixelMemory.h"
#include "formats/FileError.h"

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QHash>
#include <QImageWriter>
#include <QMimeData>
#include <QPainter>

namespace morvane
{

namespace
{

// Image types as other programs name them, the lossless and common ones first.
QStringList offeredImageTypes(const QMimeData* data)
{
    return pictureTypesAmong(data->formats());
}

} // namespace

QStringList pictureTypesAmong(const QStringList& types)
{
    static const QStringList preferred = {"image/png",  "image/bmp",     "image/x-bmp",
                                          "image/jpeg", "image/gif",     "image/tiff",
                                          "image/webp", "image/x-ms-bmp"};
    QStringList ordered;
    for (const QString& type : preferred)
        if (types.contains(type) && !offeredPictureFormat(type.toLatin1()).isEmpty())
            ordered << type;
    return ordered;
}

namespace
{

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

// Morvane's own copy on the clipboard: the picture itself for this process, and for other
// programs encoded only when one asks, in the type it asks for. PNG is written with light
// compression: nearly the size of the default level at a fraction of its time, and another
// program pasting a photo waits for that encode.
class PictureMimeData final : public QMimeData
{
public:
    explicit PictureMimeData(const QImage& picture) : picture_(picture) {}
    const QImage& picture() const { return picture_; }

    QStringList formats() const override
    {
        QStringList out = {"application/x-qt-image", "image/png", "image/bmp"};
        for (const QByteArray& type : QImageWriter::supportedMimeTypes())
            if (!out.contains(QString::fromLatin1(type))) out << QString::fromLatin1(type);
        return out;
    }
    bool hasFormat(const QString& type) const override { return formats().contains(type); }

protected:
    QVariant retrieveData(const QString& type, QMetaType wanted) const override
    {
        if (type == "application/x-qt-image") return picture_;
        if (!type.startsWith("image/")) return {};
        if (wanted.id() == QMetaType::QImage) return picture_;
        auto cached = encoded_.constFind(type);
        if (cached != encoded_.constEnd()) return *cached;
        const QList<QByteArray> names = QImageWriter::imageFormatsForMimeType(type.toLatin1());
        if (names.isEmpty()) return {};
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, names.first());
        if (type == "image/png") writer.setQuality(kPngQuality);
        if (!writer.write(picture_)) return {};
        encoded_.insert(type, bytes);
        return bytes;
    }

private:
    static constexpr int kPngQuality = 80; // Qt's scale: zlib level 2
    QImage picture_;
    mutable QHash<QString, QByteArray> encoded_;
};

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
    // Our own copy, still on the clipboard: no encoding and decoding on the way back.
    if (const auto* own = dynamic_cast<const PictureMimeData*>(data)) {
        out.present = true;
        out.read.image = own->picture();
        return out;
    }
    // Encoded bytes first: they tell the picture's size before it is decoded.
    for (const QString& type : offeredImageTypes(data)) {
        const QByteArray bytes = data->data(type);
        if (bytes.isEmpty()) continue;
        out.present = true;
        out.read = ReadOfferedPictureData(bytes, type.toLatin1());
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
        out.read.error = makeError(ErrorNumber::OutOfMemory);
    }
    return out;
}

OfferedPicture readClipboardPicture()
{
    return readPicture(QGuiApplication::clipboard()->mimeData());
}

void putClipboardPicture(const QImage& picture)
{
    QGuiApplication::clipboard()->setMimeData(new PictureMimeData(picture));
}

void clearClipboard()
{
    QGuiApplication::clipboard()->clear();
}

} // namespace morvane
