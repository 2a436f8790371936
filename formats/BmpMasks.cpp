/*
 * Decodes a BMP held in memory when its 16- or 32-bit pixels need their colour masks scaled.
 * readMaskedBmp settles on one mask per channel from the header and wraps each in a Channel, which
 * then extracts and scales that part of every pixel. Until the layout is accepted, an early return
 * hands back the default NotMine status; from then on the result is TooShort, NoMemory or Done.
 */
#include "formats/BmpMasks.h"

#include <bit>

namespace morvane
{

namespace
{

quint32 le16(const QByteArray& d, qsizetype at)
{
    // The quint8 casts keep a byte such as 0x80 from being sign-extended where char is signed.
    return quint32(quint8(d[at])) | quint32(quint8(d[at + 1])) << 8;
}
quint32 le32(const QByteArray& d, qsizetype at)
{
    return le16(d, at) | le16(d, at + 2) << 16;
}

// One channel of a packed pixel, scaled so that its largest value is 255.
struct Channel {
    quint32 mask = 0;
    int shift = 0;
    // Largest value of the shifted channel, 31 for mask 0x7C00. At 64 bits, max + 1 and v * 255
    // cannot overflow even for a full 32-bit mask.
    quint64 max = 0;

    explicit Channel(quint32 m) : mask(m)
    {
        if (!m) return;
        shift = std::countr_zero(m);
        max = (quint64(m) >> shift);
    }
    // Adding 1 to an unbroken run of ones clears them all: 31 & 32 is 0, while a gapped 5 & 6
    // leaves 4. A zero mask passes too.
    bool contiguous() const { return (max & (max + 1)) == 0; }
    int bits() const { return std::popcount(mask); }
    int operator()(quint32 pixel) const
    {
        // An absent channel has a max of 0, which must not reach the division.
        if (!mask) return 0;
        const quint64 v = (pixel & mask) >> shift;
        // Adding half of max rounds to nearest: a 5-bit 16 gives (4080 + 15) / 31 = 132.
        return int((v * 255 + max / 2) / max);
    }
};

} // namespace

MaskedBmp readMaskedBmp(const QByteArray& d)
{
    MaskedBmp result;
    if (d.size() < 14 + 40 || !d.startsWith("BM")) return result;
    const quint32 headerSize = le32(d, 14);
    // The Windows headers, whose masks follow the first 40 bytes (OS/2 headers differ).
    if (headerSize != 40 && headerSize != 52 && headerSize != 56 && headerSize != 108 &&
        headerSize != 124)
        return result;
    const qint64 width = qint32(le32(d, 18));
    // Held in 64 bits so that negating the lowest 32-bit height does not overflow.
    const qint64 height = qint32(le32(d, 22));
    const quint32 bitCount = le16(d, 28);
    const quint32 compression = le32(d, 30);
    if (width <= 0 || height == 0 || (bitCount != 16 && bitCount != 32)) return result;

    quint32 red, green, blue, alpha = 0;
    if (compression == 0) {
        if (bitCount != 16) return result; // 8 bits a channel: nothing to scale
        red = 0x7C00, green = 0x03E0, blue = 0x001F;
    } else if (compression == 3 || compression == 6) {
        const bool alphaMask = compression == 6 || headerSize >= 56;
        if (d.size() < 14 + 40 + (alphaMask ? 16 : 12)) return result;
        red = le32(d, 54), green = le32(d, 58), blue = le32(d, 62);
        if (alphaMask) alpha = le32(d, 66);
    } else {
        return result;
    }
    const Channel r(red), g(green), b(blue), a(alpha);
    for (const Channel* c : {&r, &g, &b, &a})
        if (!c->contiguous()) return result;
    auto wholeByte = [](const Channel& c) { return c.mask == 0 || c.bits() == 8; };
    // Qt reads whole-byte masks right, except behind the 52- and 56-byte headers and with
    // alpha bit fields, which it refuses.
    const bool qtRefuses = headerSize == 52 || headerSize == 56 || compression == 6;
    if (!qtRefuses && wholeByte(r) && wholeByte(g) && wholeByte(b) && wholeByte(a)) return result;

    const qint64 rows = height < 0 ? -height : height;
    // Rows are padded to 4 bytes: three 16-bit pixels are 48 bits, so (48 + 31) / 32 * 4 gives 8
    // bytes.
    const qint64 stride = (width * bitCount + 31) / 32 * 4;
    const qint64 offBits = le32(d, 10);
    // Bounded by the file before multiplying, so the product cannot overflow.
    if (offBits < 14 + qint64(headerSize) || stride > d.size() || rows > d.size() ||
        offBits + stride * rows > d.size()) {
        result.status = MaskedBmpStatus::TooShort;
        return result;
    }
    QImage image(int(width), int(rows), alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (image.isNull()) {
        result.status = MaskedBmpStatus::NoMemory;
        return result;
    }
    const auto* bytes = reinterpret_cast<const quint8*>(d.constData());
    for (qint64 y = 0; y < rows; ++y) {
        // Rows are stored bottom-up unless the height is negative.
        const quint8* in = bytes + offBits + stride * (height < 0 ? y : rows - 1 - y);
        auto* out = reinterpret_cast<QRgb*>(image.scanLine(int(y)));
        for (qint64 x = 0; x < width; ++x) {
            const quint32 p = bitCount == 16
                                  ? quint32(in[2 * x]) | quint32(in[2 * x + 1]) << 8
                                  : quint32(in[4 * x]) | quint32(in[4 * x + 1]) << 8 |
                                        quint32(in[4 * x + 2]) << 16 | quint32(in[4 * x + 3]) << 24;
            out[x] = qRgba(r(p), g(p), b(p), alpha ? a(p) : 255);
        }
    }
    result.status = MaskedBmpStatus::Done;
    result.image = image;
    return result;
}

} // namespace morvane
