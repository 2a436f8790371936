#include "formats/PictureCopy.h"

#include "image/PixelMemory.h"

#include <QIODevice>
#include <QtEndian>
#include <cstring>
#include <lz4.h>
#include <new>
#include <vector>

namespace morvane
{

namespace
{

constexpr char kMagic[4] = {'M', 'V', 'R', 'P'};
constexpr quint32 kVersion = 1;
constexpr int kBandRows = 64;
// As large as a canvas may be.
constexpr qint32 kMaxSide = 32767;
constexpr qint64 kMaxPixels = qint64(1) << 28;

struct Header {
    char magic[4];
    quint32 version;
    qint32 width;
    qint32 height;
    qint32 format;
    qint32 bandRows;
};

bool keptFormat(qint32 f)
{
    return f == QImage::Format_RGB32 || f == QImage::Format_ARGB32 ||
           f == QImage::Format_ARGB32_Premultiplied;
}

bool writeAll(QIODevice& device, const void* data, qint64 size)
{
    return device.write(static_cast<const char*>(data), size) == size;
}

bool readAll(QIODevice& device, void* data, qint64 size)
{
    return device.read(static_cast<char*>(data), size) == size;
}

// The rows of one band, packed one after another.
void packBand(const QImage& picture, int y0, int rows, char* out)
{
    const size_t rowBytes = size_t(picture.width()) * 4;
    for (int y = 0; y < rows; ++y)
        std::memcpy(out + y * rowBytes, picture.constScanLine(y0 + y), rowBytes);
}

} // namespace

bool writePictureCopy(QIODevice& device, const QImage& source)
{
    QImage picture = source;
    if (!keptFormat(picture.format()))
        picture = source.convertToFormat(source.hasAlphaChannel() ? QImage::Format_ARGB32
                                                                  : QImage::Format_RGB32);
    if (picture.isNull()) return false;
    Header h{};
    std::memcpy(h.magic, kMagic, 4);
    h.version = qToLittleEndian(kVersion);
    h.width = qToLittleEndian(qint32(picture.width()));
    h.height = qToLittleEndian(qint32(picture.height()));
    h.format = qToLittleEndian(qint32(picture.format()));
    h.bandRows = qToLittleEndian(qint32(kBandRows));
    if (!writeAll(device, &h, sizeof h)) return false;
    const int bandBytes = picture.width() * 4 * kBandRows;
    try {
        std::vector<char> band(static_cast<size_t>(bandBytes));
        std::vector<char> packed(size_t(LZ4_compressBound(bandBytes)));
        for (int y0 = 0; y0 < picture.height(); y0 += kBandRows) {
            const int rows = qMin(kBandRows, picture.height() - y0);
            packBand(picture, y0, rows, band.data());
            const int size = LZ4_compress_default(band.data(), packed.data(),
                                                  rows * picture.width() * 4, int(packed.size()));
            const quint32 length = qToLittleEndian(quint32(size));
            if (size <= 0 || !writeAll(device, &length, 4) ||
                !writeAll(device, packed.data(), size))
                return false;
        }
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

QImage readPictureCopy(QIODevice& device)
{
    Header h{};
    if (!readAll(device, &h, sizeof h) || std::memcmp(h.magic, kMagic, 4) != 0) return {};
    const qint32 width = qFromLittleEndian(h.width), height = qFromLittleEndian(h.height);
    const qint32 format = qFromLittleEndian(h.format);
    if (qFromLittleEndian(h.version) != kVersion || qFromLittleEndian(h.bandRows) != kBandRows ||
        width < 1 || height < 1 || width > kMaxSide || height > kMaxSide ||
        qint64(width) * height > kMaxPixels || !keptFormat(format))
        return {};
    QImage picture = newPicture(width, height, QImage::Format(format));
    if (picture.isNull()) return {};
    const int bandBytes = width * 4 * kBandRows;
    const size_t rowBytes = size_t(width) * 4;
    try {
        std::vector<char> band(static_cast<size_t>(bandBytes));
        std::vector<char> packed(size_t(LZ4_compressBound(bandBytes)));
        for (int y0 = 0; y0 < height; y0 += kBandRows) {
            const int rows = qMin(kBandRows, height - y0);
            quint32 length = 0;
            if (!readAll(device, &length, 4)) return {};
            length = qFromLittleEndian(length);
            if (length == 0 || length > packed.size() || !readAll(device, packed.data(), length))
                return {};
            const int expected = rows * width * 4;
            if (LZ4_decompress_safe(packed.data(), band.data(), int(length), expected) != expected)
                return {};
            for (int y = 0; y < rows; ++y)
                std::memcpy(picture.scanLine(y0 + y), band.data() + y * rowBytes, rowBytes);
        }
    } catch (const std::bad_alloc&) {
        return {};
    }
    return picture;
}

} // namespace morvane
