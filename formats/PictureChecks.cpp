#include "formats/PictureChecks.h"

#include "formats/JpegTurbo.h"

#include <QList>
#include <QSet>
#include <cctype>
#include <cstring>
#include <limits>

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

// Reads that stay inside the data: past its end every byte is 0, which no header takes for a
// size.
struct Reader {
    const QByteArray& d;
    bool bigEndian = false;

    bool holds(qint64 at, qint64 n) const
    {
        return at >= 0 && n >= 0 && at <= d.size() && n <= d.size() - at;
    }
    quint64 u8(qint64 at) const { return holds(at, 1) ? quint8(d[qsizetype(at)]) : 0; }
    quint64 u16(qint64 at) const
    {
        return bigEndian ? u8(at) << 8 | u8(at + 1) : u8(at) | u8(at + 1) << 8;
    }
    quint64 u32(qint64 at) const
    {
        return bigEndian ? u16(at) << 16 | u16(at + 2) : u16(at) | u16(at + 2) << 16;
    }
    quint64 u64(qint64 at) const
    {
        return bigEndian ? u32(at) << 32 | u32(at + 4) : u32(at) | u32(at + 4) << 32;
    }
};

QSize sizeOf(quint64 width, quint64 height)
{
    constexpr quint64 most = std::numeric_limits<int>::max();
    return QSize(int(qMin(width, most)), int(qMin(height, most)));
}

// The first directory, as libtiff reads it: the picture's size, and the largest strip or tile,
// which libtiff's RGBA path allocates whole in the file's own samples (extra samples too).
DeclaredBound tiffBound(const QByteArray& d)
{
    DeclaredBound out;
    if (!d.startsWith("II") && !d.startsWith("MM")) return out;
    const Reader r{d, d.startsWith("MM")};
    const bool big = r.u16(2) == 43;
    if (!big && r.u16(2) != 42) return out;
    const qint64 ifd = big ? qint64(qMin<quint64>(r.u64(8), quint64(d.size()))) : qint64(r.u32(4));
    const int countBytes = big ? 8 : 2, entryBytes = big ? 20 : 12, inlineBytes = big ? 8 : 4;
    if (!r.holds(ifd, countBytes)) return out;
    const quint64 entries = big ? r.u64(ifd) : r.u16(ifd);
    if (entries > quint64(d.size() - ifd) / entryBytes) return out;
    quint64 width = 0, height = 0, samples = 1, bits = 1, rowsPerStrip = 0, tileW = 0, tileH = 0;
    for (quint64 i = 0; i < entries; ++i) {
        const qint64 at = ifd + countBytes + qint64(i) * entryBytes;
        const quint64 type = r.u16(at + 2);
        const quint64 count = big ? r.u64(at + 4) : r.u32(at + 4);
        // libtiff takes a size in any integer type, signed ones too (read here unsigned, which
        // can only make them larger).
        const int itemBytes = type == 1 || type == 6                 ? 1
                              : type == 3 || type == 8               ? 2
                              : type == 4 || type == 9 || type == 13 ? 4
                              : type >= 16 && type <= 18             ? 8
                                                                     : 0;
        if (itemBytes == 0 || count == 0) continue; // not a size
        qint64 where = at + 4 + (big ? 8 : 4);
        if (count > quint64(inlineBytes / itemBytes))
            where = qint64(qMin<quint64>(big ? r.u64(where) : r.u32(where), quint64(d.size())));
        const quint64 value = itemBytes == 1   ? r.u8(where)
                              : itemBytes == 2 ? r.u16(where)
                              : itemBytes == 4 ? r.u32(where)
                                               : r.u64(where);
        // A tag given twice counts at its larger value: libtiff keeps the first.
        switch (r.u16(at)) {
        case 256:
            width = qMax(width, value);
            break;
        case 257:
            height = qMax(height, value);
            break;
        case 258: // libtiff takes one value for every sample
            bits = qMax(bits, value);
            break;
        case 277:
            samples = qMax(samples, value);
            break;
        case 278:
            rowsPerStrip = qMax(rowsPerStrip, value);
            break;
        case 322:
            tileW = qMax(tileW, value);
            break;
        case 323:
            tileH = qMax(tileH, value);
            break;
        default:
            break;
        }
    }
    if (width == 0 || height == 0) return out;
    out.size = sizeOf(width, height);
    const bool tiled = tileW && tileH;
    const double unitW = double(tiled ? tileW : width);
    const double unitH = double(tiled ? tileH : qMin(rowsPerStrip ? rowsPerStrip : height, height));
    const double bytes = unitW * unitH * double(qMax<quint64>(samples, 1)) * double(bits) / 8;
    out.bufferBytes = bytes > 4e18 ? std::numeric_limits<qint64>::max() : qint64(bytes);
    return out;
}

DeclaredBound webpBound(const QByteArray& d)
{
    DeclaredBound out;
    if (!d.startsWith("RIFF") || d.mid(8, 4) != "WEBP") return out;
    const Reader r{d};
    const QByteArray chunk = d.mid(12, 4);
    if (chunk == "VP8X") {
        out.size = sizeOf(1 + (r.u16(24) | r.u8(26) << 16), 1 + (r.u16(27) | r.u8(29) << 16));
    } else if (chunk == "VP8L" && r.u8(20) == 0x2F) {
        const quint64 bits = r.u32(21);
        out.size = sizeOf(1 + (bits & 0x3FFF), 1 + ((bits >> 14) & 0x3FFF));
    } else if (chunk == "VP8 " && d.mid(23, 3) == "\x9D\x01\x2A") {
        out.size = sizeOf(r.u16(26) & 0x3FFF, r.u16(28) & 0x3FFF);
    }
    return out;
}

QSize pngSizeAt(const QByteArray& d, qint64 at)
{
    if (d.mid(qsizetype(at), 8) != QByteArray("\x89PNG\r\n\x1A\n", 8)) return {};
    const Reader r{d, true};
    return sizeOf(r.u32(at + 16), r.u32(at + 20));
}

// The largest picture of an icon file: its entries say at most 256, but the picture an entry
// points at, PNG or bitmap, declares its own size, and that is what gets decoded.
DeclaredBound iconBound(const QByteArray& d)
{
    DeclaredBound out;
    const Reader r{d};
    const quint64 count = r.u16(4);
    if (r.u16(0) != 0 || (r.u16(2) != 1 && r.u16(2) != 2) || count == 0) return out;
    if (!r.holds(6, qint64(count) * 16)) return out;
    int width = 0, height = 0;
    for (quint64 i = 0; i < count; ++i) {
        const qint64 entry = 6 + qint64(i) * 16;
        QSize size(r.u8(entry) ? int(r.u8(entry)) : 256,
                   r.u8(entry + 1) ? int(r.u8(entry + 1)) : 256);
        const qint64 at = qint64(r.u32(entry + 12));
        const QSize png = pngSizeAt(d, at);
        if (png.isValid())
            size = size.expandedTo(png);
        else if (r.u32(at) >= 12)
            size = size.expandedTo(
                sizeOf(r.u32(at + 4) & 0x7FFFFFFF, (r.u32(at + 8) & 0x7FFFFFFF) / 2));
        width = qMax(width, size.width());
        height = qMax(height, size.height());
    }
    out.size = QSize(width, height);
    return out;
}

// The numbers after a Netpbm magic, comments skipped.
DeclaredBound pnmBound(const QByteArray& d)
{
    DeclaredBound out;
    if (d.size() < 3 || d[0] != 'P' || d[1] < '1' || d[1] > '6') return out;
    quint64 numbers[2] = {0, 0};
    qsizetype pos = 2;
    for (quint64& n : numbers) {
        while (pos < d.size() && (std::isspace(quint8(d[pos])) || d[pos] == '#')) {
            if (d[pos] == '#')
                while (pos < d.size() && d[pos] != '\n')
                    ++pos;
            else
                ++pos;
        }
        if (pos >= d.size() || !std::isdigit(quint8(d[pos]))) return out;
        while (pos < d.size() && std::isdigit(quint8(d[pos])))
            n = qMin<quint64>(n * 10 + quint64(d[pos++] - '0'), quint64(1) << 40);
    }
    out.size = sizeOf(numbers[0], numbers[1]);
    return out;
}

quint64 numberAfter(const QByteArray& d, const char* key)
{
    qsizetype pos = d.indexOf(key);
    if (pos < 0) return 0;
    pos += qsizetype(std::strlen(key));
    while (pos < d.size() && (d[pos] == ' ' || d[pos] == '\t'))
        ++pos;
    quint64 n = 0;
    while (pos < d.size() && std::isdigit(quint8(d[pos])))
        n = qMin<quint64>(n * 10 + quint64(d[pos++] - '0'), quint64(1) << 40);
    return n;
}

DeclaredBound xbmBound(const QByteArray& d)
{
    DeclaredBound out;
    const QByteArray head = d.left(4096);
    out.size = sizeOf(numberAfter(head, "_width"), numberAfter(head, "_height"));
    return out;
}

// The first string of an XPM: "width height colours characters-per-pixel".
DeclaredBound xpmBound(const QByteArray& d)
{
    DeclaredBound out;
    const qsizetype brace = d.indexOf('{');
    const qsizetype quote = brace < 0 ? -1 : d.indexOf('"', brace);
    if (quote < 0) return out;
    const QList<QByteArray> values =
        d.mid(quote + 1, 100).split('"').value(0).simplified().split(' ');
    if (values.size() < 2) return out;
    out.size = sizeOf(values[0].toULongLong(), values[1].toULongLong());
    return out;
}

DeclaredBound wbmpBound(const QByteArray& d)
{
    DeclaredBound out;
    const Reader r{d};
    if (d.size() < 4 || r.u8(0) != 0 || (r.u8(1) & 0x80)) return out;
    qint64 pos = 2;
    quint64 numbers[2] = {0, 0};
    for (quint64& n : numbers) {
        for (int k = 0; k < 5; ++k) { // at most 35 bits
            const quint64 byte = r.u8(pos++);
            n = n << 7 | (byte & 0x7F);
            if (!(byte & 0x80)) break;
        }
    }
    out.size = sizeOf(numbers[0], numbers[1]);
    return out;
}

// An Apple icon: its PNG entries declare their own size; the others (a table of contents, fixed
// sizes of at most 1024) add nothing larger.
DeclaredBound icnsBound(const QByteArray& d)
{
    DeclaredBound out;
    if (!d.startsWith("icns")) return out;
    const Reader r{d, true};
    QSize largest;
    for (qint64 at = 8; r.holds(at, 8);) {
        const qint64 length = qint64(r.u32(at + 4));
        if (length < 8) break;
        // Qt's reader allocates an entry whole at the length the table of contents gives, less
        // its 8-byte header (so 0 counts as 4 GB), before it finds the data shorter.
        if (d.mid(qsizetype(at), 4) == "TOC ")
            for (qint64 e = at + 8; !out.damaged && e + 8 <= qMin(at + length, qint64(d.size()));
                 e += 8)
                out.damaged = r.u32(e + 4) < 8 || r.u32(e + 4) > quint64(d.size());
        if (out.damaged) return out;
        const QSize png = pngSizeAt(d, at + 8);
        if (png.isValid()) largest = largest.expandedTo(png);
        at += length;
    }
    out.size = largest.isValid() ? largest : QSize(1024, 1024);
    return out;
}

QByteArray canonicalFormat(const QByteArray& format)
{
    const QByteArray f = format.toLower();
    if (f == "tif") return "tiff";
    if (f == "jpg") return "jpeg";
    if (f == "pbm" || f == "pgm" || f == "ppm") return "pnm";
    if (f == "cur") return "ico";
    return f;
}

} // namespace

PictureCheck checkPicture(const QByteArray& format, const QByteArray& data)
{
    if (format == "bmp") return checkBmp(data);
    if (format == "jpeg") return checkJpeg(data);
    return {};
}

DeclaredBound declaredBound(const QByteArray& format, const QByteArray& data)
{
    const QByteArray f = canonicalFormat(format);
    const Reader le{data};
    if (f == "tiff") return tiffBound(data);
    if (f == "webp") return webpBound(data);
    if (f == "ico") return iconBound(data);
    if (f == "pnm") return pnmBound(data);
    if (f == "xbm") return xbmBound(data);
    if (f == "xpm") return xpmBound(data);
    if (f == "wbmp") return wbmpBound(data);
    if (f == "icns") return icnsBound(data);
    if (f == "tga" && data.size() >= 18) return {sizeOf(le.u16(12), le.u16(14)), 0};
    if (f == "png") return {pngSizeAt(data, 0), 0};
    if (f == "gif" && data.size() >= 10) return {sizeOf(le.u16(6), le.u16(8)), 0};
    if (f == "bmp" && data.size() >= 26) {
        if (le.u32(14) == 12) return {sizeOf(le.u16(18), le.u16(20)), 0};
        const qint64 height = qint32(le.u32(22));
        return {sizeOf(le.u32(18) & 0x7FFFFFFF, quint64(qAbs(height))), 0};
    }
    return {};
}

PictureCheck checkDeclaredBound(const QByteArray& format, const QByteArray& data, qint64 maxPixels,
                                qint64 maxBufferBytes)
{
    static const QSet<QByteArray> readHere = {"tiff", "webp", "ico", "pnm", "xbm", "xpm",
                                              "wbmp", "icns", "tga", "png", "gif", "bmp"};
    // Any other decoder (MNG's, SVG's) allocates or draws as its data says, past any limit.
    if (!readHere.contains(canonicalFormat(format)))
        return bad("not a kind of picture Morvane takes from other programs");
    const DeclaredBound bound = declaredBound(format, data);
    if (bound.damaged) return bad("parts of the picture run past its end");
    if (!bound.size.isValid() || bound.size.isEmpty())
        return bad("the picture's header declares no size");
    if (qint64(bound.size.width()) * bound.size.height() > maxPixels)
        return {false,
                QStringLiteral("%1 x %2 pixels is larger than Morvane can open")
                    .arg(bound.size.width())
                    .arg(bound.size.height()),
                true};
    if (bound.bufferBytes > maxBufferBytes)
        return {false,
                QStringLiteral("its strips or tiles would take more than %1 MB to decode")
                    .arg(maxBufferBytes >> 20),
                true};
    return {};
}

} // namespace morvane
