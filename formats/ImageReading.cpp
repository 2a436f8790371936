#include "formats/ImageReading.h"

#include "base/PixelMemory.h"
#include "formats/BmpMasks.h"
#include "formats/FileError.h"
#include "formats/JpegTurbo.h"
#include "formats/PictureChecks.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QPainter>
#include <new>
#include <utility>

namespace morvane
{

namespace
{

ReadResult failure(int number, const QString& detail = QString())
{
    ReadResult r;
    r.error = makeError(number, detail);
    return r;
}

// A picture with alpha is painted over white, so black at alpha 128 comes out as grey 127. A null
// result means there was no memory for the picture.
QImage toWorkingFormat(const QImage& decoded)
{
    if (!decoded.hasAlphaChannel()) return decoded.convertToFormat(QImage::Format_RGB32);
    QImage out = newFilledPicture(decoded.size(), QImage::Format_RGB32, qRgb(255, 255, 255));
    if (out.isNull()) return out;
    QPainter painter(&out);
    painter.drawImage(0, 0, decoded);
    painter.end();
    return out;
}

// Decodes what the reader holds into the working format, refusing a picture that decodes larger
// than Morvane opens (a damaged GIF can decode larger than it declared).
ReadResult decodeInto(QImageReader& reader, QImage decoded)
{
    // Qt can decode into the picture passed in when its size and format already match, which is
    // what lets a caller supply cleared pixels; a null one is allocated by the reader.
    if (!reader.read(&decoded) || decoded.isNull())
        return failure(ErrorNumber::InvalidPicture, reader.errorString());
    if (qint64(decoded.width()) * decoded.height() > kMaxPicturePixels)
        return failure(ErrorNumber::OutOfMemory);
    ReadResult r;
    r.image = toWorkingFormat(decoded);
    if (r.image.isNull()) return failure(ErrorNumber::OutOfMemory);
    return r;
}

ReadResult readData(const QByteArray& data)
{
    const QByteArray format = sniffPictureFormat(data);
    if (format.isEmpty())
        return failure(ErrorNumber::InvalidPicture,
                       QStringLiteral("not a BMP, JPEG, GIF or PNG file"));
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    reader.setAllocationLimit(kAllocationLimitMb);

    const QSize declared = declaredPictureSize(format, data, reader);
    // An invalid size (-1 x -1) means the reader could not tell, and decodeInto measures the
    // result instead. A size such as 0 x 10 is valid yet empty, and is refused here.
    if (declared.isValid()) {
        if (declared.isEmpty())
            return failure(ErrorNumber::InvalidPicture,
                           QStringLiteral("the picture declares no pixels"));
        // Widened before multiplying: 65535 x 65535 is 4294836225, too large for an int.
        if (qint64(declared.width()) * declared.height() > kMaxPicturePixels)
            return failure(ErrorNumber::OutOfMemory,
                           QStringLiteral("%1 x %2 pixels is larger than Morvane can open")
                               .arg(declared.width())
                               .arg(declared.height()));
    }
    const PictureCheck check = checkPicture(format, data);
    if (!check.ok) return failure(ErrorNumber::InvalidPicture, check.reason);

    if (format == "jpeg") {
        // Straight into the working format: Qt's reader decodes to intermediate rows and copies.
        ReadResult r;
        const JpegDecode result = ReadJpegData(data, kMaxPicturePixels, &r.image);
        // Any result other than Done or Failed falls through to Qt's reader below.
        if (result == JpegDecode::Done) return r;
        if (result == JpegDecode::Failed) return failure(ErrorNumber::InvalidPicture);
    }

    if (format == "bmp") {
        const MaskedBmp own = readMaskedBmp(data);
        if (own.status == MaskedBmpStatus::TooShort)
            return failure(ErrorNumber::InvalidPicture, QStringLiteral("pixel data cut short"));
        if (own.status == MaskedBmpStatus::NoMemory) return failure(ErrorNumber::OutOfMemory);
        // Any other status leaves the file to Qt's BMP decoder.
        if (own.status == MaskedBmpStatus::Done) {
            ReadResult r;
            r.image = toWorkingFormat(own.image);
            if (r.image.isNull()) return failure(ErrorNumber::OutOfMemory);
            return r;
        }
    }

    QImage decoded;
    // Qt's BMP decoder leaves the pixels that RLE data skips or never reaches as they were in
    // memory; handing it a cleared picture of the right size and format makes them index 0.
    if (format == "bmp" && declared.isValid()) {
        decoded = newPicture(declared, reader.imageFormat());
        if (!decoded.isNull()) {
            if (decoded.format() == QImage::Format_Indexed8) decoded.setColorCount(256);
            decoded.fill(0);
        }
    }
    // Moved so that the decoder holds the only reference; a shared picture would be copied on its
    // first write.
    return decodeInto(reader, std::move(decoded));
}

} // namespace

// The names returned are the ones readData compares with and hands to QImageReader. Data shorter
// than a signature does not match it.
QByteArray sniffPictureFormat(const QByteArray& d)
{
    if (d.startsWith("BM")) return "bmp";
    if (d.startsWith("\xFF\xD8")) return "jpeg";
    if (d.startsWith("GIF87a") || d.startsWith("GIF89a")) return "gif";
    if (d.startsWith("\x89PNG\r\n\x1A\n")) return "png";
    return {};
}

QSize declaredPictureSize(const QByteArray& format, const QByteArray& data, QImageReader& reader)
{
    if (format == "gif" && data.size() >= 10) return declaredBound(format, data).size;
    return reader.size();
}

ReadResult ReadPicture(const QString& path)
{
    const QFileInfo info(path);
    if (path.isEmpty() || !info.exists()) return failure(ErrorNumber::FileNotFound);
    if (info.isDir()) return failure(ErrorNumber::PathFileAccess);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return failure(info.isReadable() ? ErrorNumber::PathFileAccess
                                         : ErrorNumber::PermissionDenied);
    if (file.size() == 0)
        return failure(ErrorNumber::InvalidPicture, QStringLiteral("the file is empty"));
    // The structure checks need the whole file; a file is small next to its decoded pixels. Its
    // bytes are held in huge-page memory, given straight back once the picture is decoded.
    const qint64 size = file.size();
    PixelBuffer bytes(qsizetype(size), PixelInit::Uninitialized);
    if (bytes.isNull()) return failure(ErrorNumber::OutOfMemory);
    // The buffer starts uninitialized, so a short read must fail here or the decoders would take
    // its unfilled tail for file data.
    if (file.read(reinterpret_cast<char*>(bytes.data()), size) != size)
        return failure(ErrorNumber::PathFileAccess);
    // fromRawData does not copy, so the buffer must stay in place until readData returns.
    ReadResult read = readData(
        QByteArray::fromRawData(reinterpret_cast<const char*>(bytes.data()), qsizetype(size)));
    bytes.discard();
    return read;
}

ReadResult ReadPictureData(const QByteArray& data)
{
    if (data.isEmpty()) return failure(ErrorNumber::InvalidPicture, QStringLiteral("no data"));
    return readData(data);
}

namespace
{

// The picture types Morvane takes from other programs, each with the first bytes its files
// always start with. A type without a sure signature is not taken: handing unknown bytes to
// Qt lets it guess a decoder from the content, and some of its decoders accept nearly anything.
struct OfferedType {
    const char* mimeType;
    const char* format;
};
constexpr OfferedType kOfferedTypes[] = {
    {"image/png", "png"},   {"image/bmp", "bmp"}, {"image/x-bmp", "bmp"}, {"image/x-ms-bmp", "bmp"},
    {"image/jpeg", "jpeg"}, {"image/gif", "gif"}, {"image/tiff", "tiff"}, {"image/webp", "webp"},
};

bool hasSignatureOf(const QByteArray& format, const QByteArray& d)
{
    if (format == "tiff")
        return d.startsWith(QByteArray("II*\0", 4)) || d.startsWith(QByteArray("MM\0*", 4));
    if (format == "webp") return d.size() >= 12 && d.startsWith("RIFF") && d.mid(8, 4) == "WEBP";
    // JPEG's start-of-image marker is always followed by another marker.
    if (format == "jpeg") return d.startsWith("\xFF\xD8\xFF");
    return sniffPictureFormat(d) == format;
}

} // namespace

QByteArray offeredPictureFormat(const QByteArray& mimeType)
{
    for (const OfferedType& t : kOfferedTypes)
        if (mimeType == t.mimeType)
            return QImageReader::supportedImageFormats().contains(t.format) ? QByteArray(t.format)
                                                                            : QByteArray();
    return {};
}

ReadResult ReadOfferedPictureData(const QByteArray& data, const QByteArray& mimeType)
{
    if (data.isEmpty()) return failure(ErrorNumber::InvalidPicture, QStringLiteral("no data"));
    const QByteArray format = offeredPictureFormat(mimeType);
    if (format.isEmpty())
        return failure(ErrorNumber::InvalidPicture,
                       QStringLiteral("%1 is no picture type Morvane reads")
                           .arg(QString::fromLatin1(mimeType)));
    if (!hasSignatureOf(format, data))
        return failure(
            ErrorNumber::InvalidPicture,
            QStringLiteral("the data offered as %1 is not a %2 picture")
                .arg(QString::fromLatin1(mimeType), QString::fromLatin1(format).toUpper()));
    if (!sniffPictureFormat(data).isEmpty()) return readData(data);
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    reader.setDecideFormatFromContent(false);
    reader.setAllocationLimit(kAllocationLimitMb);
    // Judged from the header before any decoder sees the bytes: libtiff, for one, allocates
    // its strips itself, past Qt's limit.
    const PictureCheck bound =
        checkDeclaredBound(format, data, kMaxPicturePixels, qint64(kAllocationLimitMb) << 20);
    if (!bound.ok)
        return failure(bound.tooLarge ? ErrorNumber::OutOfMemory : ErrorNumber::InvalidPicture,
                       bound.reason);
    return decodeInto(reader, QImage());
}

// Units are decimal and the division drops the remainder: 999 stays in bytes, 1999 gives 1 Kb,
// 999999 gives 999 Kb and 1000000 gives 1 Mb. The unit text brings its own leading space.
SizeTextParts SizeText(qint64 bytes)
{
    if (bytes < 1000) return {bytes, QStringLiteral(" Bytes")};
    if (bytes >= 1000000) return {bytes / 1000000, QStringLiteral(" Mb")};
    return {bytes / 1000, QStringLiteral(" Kb")};
}

} // namespace morvane
