/*
 * Copies pixels between a bitmap of 8, 15, 16, 24 or 32 bits and a PixelArray of blue, green, red
 * triples, one row at a time. The bitmap is first described by a BitmapRows view that points into
 * the image's own buffer, so the image must outlive the view. GetBitmapPixels settles the depth
 * and hands it back; SetBitmapPixels needs that same depth, since it decides how triples become
 * bytes. At 15 and 16 bits the triples hold raw field values, not 0 to 255.
 */
#include "effects/vbHelper.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace morvane::vbHelper
{

namespace
{

constexpr qint32 kInvalidBitsError = qint32(0x800403E9u);
constexpr qint32 kPaletteError = qint32(0x800403EAu);

// An error of the helper's own, with the routine that raised it.
RaisedError raisedBy(const QString& source, qint32 number, const QString& description)
{
    RaisedError e;
    e.number = number;
    e.description = description;
    e.source = source;
    return e;
}

int sixteenBitsFor(int bitsPerPixel)
{
    return bitsPerPixel == 15 ? 32 : 64; // the green field's range
}

// Index of the palette colour nearest to (red, green, blue); ties go to the lower index.
int nearestIndex(const QList<QRgb>& palette, int red, int green, int blue)
{
    int best = 0;
    // Below zero means no colour has been measured yet; an empty palette gives index 0.
    long long bestDistance = -1;
    for (int i = 0; i < palette.size(); ++i) {
        const int dr = qRed(palette[i]) - red, dg = qGreen(palette[i]) - green,
                  db = qBlue(palette[i]) - blue;
        const long long distance = 1LL * dr * dr + 1LL * dg * dg + 1LL * db * db;
        if (bestDistance < 0 || distance < bestDistance) {
            bestDistance = distance;
            best = i;
        }
    }
    return best;
}

// White painted into a one-pixel copy of a 16-bit picture, read back as the first two bytes.
bool whiteIsFiveFiveFive(const QImage& bitmap)
{
    // White is 0x7FFF with five bits of green and 0xFFFF with six, so the top bit of the second
    // byte tells the layouts apart. Painting a copy leaves the bitmap itself untouched.
    QImage probe = bitmap.copy(0, 0, 1, 1);
    if (probe.isNull()) return false;
    probe.setPixel(0, 0, 0xFFFFFFFFu);
    const uchar* b = probe.constBits();
    return (b[1] & 0x80) == 0;
}

BitmapRows describe(const QImage& bitmap)
{
    BitmapRows rows;
    rows.width = bitmap.width();
    rows.height = bitmap.height();
    rows.bytesPerRow = bitmap.bytesPerLine();
    rows.bitsPerPixel = bitmap.depth();
    rows.bits = bitmap.constBits();
    switch (bitmap.format()) {
    case QImage::Format_Indexed8:
        rows.palette = bitmap.colorTable();
        break;
    case QImage::Format_RGB555:
    case QImage::Format_RGB16:
        rows.fiveFiveFive = whiteIsFiveFiveFive(bitmap);
        break;
    case QImage::Format_RGB888:
        rows.redFirst = true;
        break;
    case QImage::Format_BGR888:
        break;
    case QImage::Format_RGB32:
        rows.spareByte = 0xFF; // Qt's RGB32 pixels are opaque words
        break;
    case QImage::Format_ARGB32:
        rows.spareByte = 0xFF;
        break;
    default:
        // Not one of the device layouts: no number of bits per pixel reads as valid for it.
        if (validBitsPerPixel(rows.bitsPerPixel)) rows.bitsPerPixel = -rows.bitsPerPixel;
        break;
    }
    return rows;
}

} // namespace

bool PixelArray::resize(int width, int height)
{
    // The size stays zero until the buffer exists, so a failed allocation leaves a consistent
    // empty array.
    m_width = m_height = 0;
    m_pixels.clear();
    if (width <= 0 || height <= 0) return true;
    try {
        m_pixels.resize(size_t(width) * size_t(height));
    } catch (const std::bad_alloc&) {
        m_pixels = {};
        return false;
    }
    m_width = width;
    m_height = height;
    return true;
}

BitmapRows bitmapRows(const QImage& bitmap)
{
    return describe(bitmap);
}

BitmapRows writableBitmapRows(QImage& bitmap)
{
    BitmapRows rows = describe(bitmap);
    if (!bitmap.isNull()) {
        rows.writableBits = bitmap.bits(); // detaches: writing never reaches a shared picture
        // Detaching may have moved the pixels, so the read pointer set by describe must follow or
        // it would still point at the shared buffer.
        rows.bits = rows.writableBits;
    }
    return rows;
}

bool validBitsPerPixel(int bitsPerPixel)
{
    switch (bitsPerPixel) {
    case 8:
    case 15:
    case 16:
    case 24:
    case 32:
        return true;
    default:
        return false;
    }
}

RaisedError invalidBitsPerPixel(int bitsPerPixel)
{
    return raisedBy(QStringLiteral("DDBHelper.GetBitmapPixels"), kInvalidBitsError,
                    QStringLiteral("Invalid number of bits per pixel: ") +
                        QString::number(std::abs(bitsPerPixel)));
}

qsizetype packedBytesPerRow(int bitsPerPixel, int width)
{
    if (!validBitsPerPixel(bitsPerPixel)) return 0;
    // Depth 15 takes two bytes a pixel, where 15 / 8 would give one. Odd lengths are then rounded
    // up to even: three pixels at 24 bits are 9 bytes and give 10.
    const qsizetype bytes = qsizetype(width) * (bitsPerPixel == 15 ? 2 : bitsPerPixel / 8);
    return bytes + (bytes & 1);
}

RaisedError MatchColorPalette(const QImage& picture)
{
    // Only the number of colours is checked; nothing is matched or changed, and pictures in other
    // formats pass.
    if (picture.format() != QImage::Format_Indexed8) return {};
    if (picture.colorCount() < 1 || picture.colorCount() > 256)
        return raisedBy(QStringLiteral("DDBHelper.MatchColorPalette"), kPaletteError,
                        QStringLiteral("Error matching bitmap palette"));
    return {};
}

void unpackRow(const BitmapRows& bitmap, int bitsPerPixel, int y, PixelTriple* out, int count)
{
    const uchar* row = bitmap.bits + qsizetype(y) * bitmap.bytesPerRow;
    switch (bitsPerPixel) {
    case 8:
        for (int x = 0; x < count; ++x) {
            const int i = row[x];
            const QRgb c = i < bitmap.palette.size() ? bitmap.palette[i] : 0; // unread: black
            out[x] = {quint8(qBlue(c)), quint8(qGreen(c)), quint8(qRed(c))};
        }
        break;
    case 15:
    case 16: {
        const int greens = sixteenBitsFor(bitsPerPixel);
        // Red sits above the ranges of blue and green, in units of 1024 at depth 15 and 2048 at
        // depth 16. The word 4660 at depth 16 splits into blue 20, green 17 and red 2.
        const int redUnit = 32 * greens;
        for (int x = 0; x < count; ++x) {
            const int value = row[2 * x + 1] * 256 + row[2 * x];
            out[x] = {quint8(value % 32), quint8(value / 32 % greens), quint8(value / redUnit)};
        }
        break;
    }
    case 24:
        if (!bitmap.redFirst) {
            // A straight copy works because PixelTriple holds its bytes as blue, green, red, the
            // order of this format.
            std::memcpy(out, row, size_t(count) * 3);
            break;
        }
        for (int x = 0; x < count; ++x)
            out[x] = {row[3 * x + 2], row[3 * x + 1], row[3 * x]};
        break;
    case 32:
        for (int x = 0; x < count; ++x)
            out[x] = {row[4 * x], row[4 * x + 1], row[4 * x + 2]};
        break;
    default:
        break;
    }
}

void packRow(BitmapRows& bitmap, int bitsPerPixel, int y, PixelTriple* in, int count)
{
    uchar* row = bitmap.writableBits + qsizetype(y) * bitmap.bytesPerRow;
    // Counts the pixel bytes written so that the padding can be cleared at the end: three pixels
    // at 24 bits in a 12-byte row use 9 and clear 3. An unknown depth would leave this 0 and clear
    // the whole row; SetBitmapPixels refuses one beforehand.
    qsizetype used = 0;
    switch (bitsPerPixel) {
    case 8: {
        // Minus one equals no colour, so the first pixel is looked up; a run of equal pixels then
        // searches the palette once.
        int lastColour = -1, lastIndex = 0;
        for (int x = 0; x < count; ++x) {
            const PixelTriple& p = in[x];
            const int colour = p.red | p.green << 8 | p.blue << 16;
            if (colour != lastColour) {
                lastIndex = nearestIndex(bitmap.palette, p.red, p.green, p.blue);
                lastColour = colour;
            }
            row[x] = uchar(lastIndex);
        }
        used = count;
        break;
    }
    case 15:
    case 16: {
        const int greens = sixteenBitsFor(bitsPerPixel);
        for (int x = 0; x < count; ++x) {
            PixelTriple& p = in[x];
            // The limits are written back into the caller's array. Without them a red of 40 at
            // depth 16 would make a word of at least 81920, too large for two bytes, and a green
            // of 70 would carry into red.
            p.red = std::min<quint8>(p.red, 31);
            p.green = std::min<quint8>(p.green, quint8(greens - 1));
            p.blue = std::min<quint8>(p.blue, 31);
            // The reverse of unpackRow: red 2, green 17 and blue 20 give 4660, stored as the bytes
            // 52 and 18.
            const int value = (p.red * greens + p.green) * 32 + p.blue;
            row[2 * x] = uchar(value % 256);
            row[2 * x + 1] = uchar(value / 256);
        }
        used = 2 * qsizetype(count);
        break;
    }
    case 24:
        if (!bitmap.redFirst) {
            std::memcpy(row, in, size_t(count) * 3);
        } else {
            for (int x = 0; x < count; ++x) {
                row[3 * x] = in[x].red;
                row[3 * x + 1] = in[x].green;
                row[3 * x + 2] = in[x].blue;
            }
        }
        used = 3 * qsizetype(count);
        break;
    case 32:
        for (int x = 0; x < count; ++x) {
            row[4 * x] = in[x].blue;
            row[4 * x + 1] = in[x].green;
            row[4 * x + 2] = in[x].red;
            row[4 * x + 3] = bitmap.spareByte;
        }
        used = 4 * qsizetype(count);
        break;
    default:
        break;
    }
    // A whole row leaves no stale bytes behind it: the rest of the row is zero.
    if (count == bitmap.width && used < bitmap.bytesPerRow)
        std::memset(row + used, 0, size_t(bitmap.bytesPerRow - used));
}

RaisedError GetBitmapPixels(const BitmapRows& bitmap, PixelArray& pixels, int& bitsPerPixel)
{
    bitsPerPixel = bitmap.bitsPerPixel;
    // Both 16-bit layouts report a depth of 16, so the white probe made in describe decides; the
    // caller receives 15 for five-bit green.
    if (bitsPerPixel == 16 && bitmap.fiveFiveFive) bitsPerPixel = 15;
    if (!validBitsPerPixel(bitsPerPixel)) return invalidBitsPerPixel(bitsPerPixel);
    // An invalid depth has returned by now with pixels as it was; running out of memory here
    // leaves it empty.
    if (!pixels.resize(bitmap.width, bitmap.height)) return outOfMemory();
    for (int y = 0; y < bitmap.height; ++y)
        unpackRow(bitmap, bitsPerPixel, y, pixels.row(y), bitmap.width);
    return {};
}

RaisedError GetBitmapPixels(const QImage& bitmap, PixelArray& pixels, int& bitsPerPixel)
{
    const BitmapRows rows = bitmapRows(bitmap);
    if (rows.bitsPerPixel == 8) {
        bitsPerPixel = 8;
        const RaisedError e = MatchColorPalette(bitmap);
        if (e.raised()) return e;
    }
    return GetBitmapPixels(rows, pixels, bitsPerPixel);
}

RaisedError SetBitmapPixels(BitmapRows& bitmap, int bitsPerPixel, PixelArray& pixels)
{
    if (!validBitsPerPixel(bitsPerPixel)) return invalidBitsPerPixel(bitsPerPixel);
    if (!bitmap.writableBits) return {};
    // Only the common top-left area is written. With an array narrower than the bitmap, packRow
    // gets a partial row and leaves the rest of that row alone.
    const int width = std::min(pixels.width(), bitmap.width);
    const int height = std::min(pixels.height(), bitmap.height);
    for (int y = 0; y < height; ++y)
        packRow(bitmap, bitsPerPixel, y, pixels.row(y), width);
    return {};
}

RaisedError SetBitmapPixels(QImage& bitmap, int bitsPerPixel, PixelArray& pixels)
{
    // Checked before the view is made, because writableBitmapRows would detach a shared picture,
    // copying it only to fail.
    if (!validBitsPerPixel(bitsPerPixel)) return invalidBitsPerPixel(bitsPerPixel);
    BitmapRows rows = writableBitmapRows(bitmap);
    return SetBitmapPixels(rows, bitsPerPixel, pixels);
}

} // namespace morvane::vbHelper
