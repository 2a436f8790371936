#include "formats/PictureChecks.h"

#include "formats/JpegTurbo.h"

#include <cstring>

namespace morvane
{

namespace
{

PictureCheck bad(const char* reason)
{
    return {false, QString::fromLatin1(reason)};
}

quint32 le16(const QByteArray& d, qsizetype at)
{
    return quint32(quint8(d[at])) | quint32(quint8(d[at + 1])) << 8;
}
quint32 le32(const QByteArray& d, qsizetype at)
{
    return le16(d, at) | le16(d, at + 2) << 16;
}

// Walks RLE4 or RLE8 pixel data. Runs that reach past a row's end are cut off, as every reader
// does; pixels below the last row and jumps out of the picture are damage (bad files built to
// overrun decoders' buffers).
PictureCheck checkRle(const QByteArray& d, qint64 offBits, qint64 width, qint64 rows, bool four)
{
    const qsizetype size = d.size();
    const auto* b = reinterpret_cast<const quint8*>(d.constData());
    qint64 x = 0, y = 0;
    for (qsizetype pos = offBits; pos >= 14 && pos + 1 < size;) {
        const quint8 count = b[pos], code = b[pos + 1];
        pos += 2;
        if (count > 0) { // a run of one value (two alternating for RLE4)
            if (y >= rows) return bad("compressed pixels below the last row");
            x += count;
            continue;
        }
        switch (code) {
        case 0: // end of row
            x = 0;
            ++y;
            break;
        case 1: // end of picture
            return {};
        case 2: // jump right and down
            if (pos + 1 >= size) return {};
            x += b[pos];
            y += b[pos + 1];
            pos += 2;
            if (x > width || y > rows) return bad("compressed data jumps out of the picture");
            break;
        default: { // pixels stored as they are, padded to a 16-bit boundary
            if (y >= rows) return bad("compressed pixels below the last row");
            const qsizetype bytes = four ? (code + 1) / 2 : code;
            pos += bytes + (bytes & 1);
            x += code;
            break;
        }
        }
    }
    return {}; // data that ends without its end code: the reader leaves the rest blank
}

PictureCheck checkBmp(const QByteArray& d)
{
    const qsizetype size = d.size();
    if (size < 26) return bad("file too short");
    const qint64 offBits = le32(d, 10);
    const quint32 headerSize = le32(d, 14);
    qint64 width, height;
    quint32 bitCount, compression = 0, colorsUsed = 0;
    int paletteEntrySize = 4;
    if (headerSize == 12) {
        width = le16(d, 18);
        height = qint16(le16(d, 20));
        bitCount = le16(d, 24);
        paletteEntrySize = 3;
    } else if (headerSize >= 40 && size >= 14 + 40) {
        width = qint32(le32(d, 18));
        height = qint32(le32(d, 22));
        bitCount = le16(d, 28);
        compression = le32(d, 30);
        colorsUsed = le32(d, 46);
    } else {
        return {}; // the decoder judges headers it does not know
    }
    if (width <= 0 || height == 0) return {};
    const bool rle = compression == 1 || compression == 2;
    if (rle && height < 0) return bad("compressed picture stored top-down");
    if (rle) return checkRle(d, qint64(le32(d, 10)), width, height, compression == 2);
    const bool plain = compression == 0 || compression == 3 || compression == 6;
    if (!plain) return {};
    const qint64 rows = height < 0 ? -height : height;
    // Each factor is bounded by the file before they are multiplied: a row or a row count
    // larger than the whole file is already cut short, and the product cannot overflow.
    const qint64 stride = (width * qMin<qint64>(bitCount, 64) + 31) / 32 * 4;
    if (offBits < 14 || stride > size || rows > size || offBits + stride * rows > size)
        return bad("pixel data cut short");

    if (bitCount != 1 && bitCount != 4 && bitCount != 8) return {};
    qint64 paletteStart = 14 + qint64(headerSize);
    if (headerSize == 40 && compression == 3) paletteStart += 12;
    qint64 entries = colorsUsed ? colorsUsed : (qint64(1) << bitCount);
    entries = qMin(entries, qint64(1) << bitCount);
    const qint64 room = (offBits - paletteStart) / paletteEntrySize;
    if (room < entries) entries = qMax<qint64>(room, 0);
    if (entries >= (qint64(1) << bitCount)) return {};
    const int perByte = 8 / int(bitCount);
    const qint64 usedBytes = (width * bitCount + 7) / 8;
    for (qint64 row = 0; row < rows; ++row) {
        const quint8* p = reinterpret_cast<const quint8*>(d.constData()) + offBits + row * stride;
        for (qint64 i = 0; i < usedBytes; ++i) {
            for (int k = 0; k < perByte; ++k) {
                if (i * perByte + k >= width) break;
                const int shift = 8 - int(bitCount) * (k + 1);
                if (((p[i] >> shift) & ((1 << bitCount) - 1)) >= entries)
                    return bad("colour index outside the palette");
            }
        }
    }
    return {};
}

// Walks the JPEG markers up to the end-of-image marker; a file that ends first was cut short.
PictureCheck checkJpeg(const QByteArray& d)
{
    const qsizetype size = d.size();
    const auto* b = reinterpret_cast<const quint8*>(d.constData());
    if (size < 4 || b[0] != 0xFF || b[1] != 0xD8) return bad("no start of image");
    qsizetype pos = 2;
    int scans = 0;
    while (pos < size) {
        if (b[pos] != 0xFF) { // stray bytes before a marker; decoders skip them
            ++pos;
            continue;
        }
        while (pos < size && b[pos] == 0xFF)
            ++pos;
        if (pos >= size) break;
        const quint8 marker = b[pos++];
        if (marker == 0xD9) return scans > 0 ? PictureCheck{} : bad("no image data");
        if (marker == 0x00 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) continue;
        if (pos + 2 > size) break;
        const qsizetype length = (qsizetype(b[pos]) << 8) | b[pos + 1];
        if (length < 2) return bad("bad segment length");
        pos += length;
        if (marker != 0xDA) continue;
        // Judged here, before any decoder spends its time on them (CMYK files go to Qt's).
        if (++scans > kMaxJpegScans) return bad("more than 500 scans");
        // Entropy-coded data runs to the next marker that is not a stuffed zero or a restart.
        while (pos + 1 < size) {
            // Jump from one FF byte to the next: most of a file is scan data without any.
            const auto* ff =
                static_cast<const quint8*>(std::memchr(b + pos, 0xFF, size_t(size - pos)));
            if (!ff) {
                pos = size;
                break;
            }
            pos = ff - b;
            if (pos + 1 < size && b[pos + 1] != 0x00 &&
                !(b[pos + 1] >= 0xD0 && b[pos + 1] <= 0xD7) && b[pos + 1] != 0xFF)
                break;
            ++pos;
        }
        if (pos + 1 >= size) break;
    }
    return bad("file cut short");
}

} // namespace

PictureCheck checkPicture(const QByteArray& format, const QByteArray& data)
{
    if (format == "bmp") return checkBmp(data);
    if (format == "jpeg") return checkJpeg(data);
    return {};
}

} // namespace morvane
