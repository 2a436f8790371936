/*
 * Turns a QImage into a stream of a fixed header and LZ4-packed bands of rows, and turns such a
 * stream back into a picture. Writer and reader walk the same layout: the header, its CRC, then
 * for each band a prefix of packed length and CRC followed by the packed bytes. Both reuse one
 * buffer for the plain rows and one for the packed rows, so beyond the picture itself they need
 * memory for about two bands. The reader checks each value before it sizes, fills or casts
 * anything with it, and a failure at any step gives up the whole picture.
 */
#include "formats/PictureCopy.h"

#include "base/PictureLimits.h"
#include "base/PixelMemory.h"

#include <QIODevice>
#include <QtEndian>
#include <array>
#include <cstring>
#include <lz4.h>
#include <new>
#include <vector>

namespace morvane
{

namespace
{

constexpr char kMagic[4] = {'M', 'V', 'R', 'P'};
// 2 adds a checksum of the header and of each band's rows. Copies of version 1, left by a run of
// an earlier Morvane, are still read: LZ4 and the sizes are checked, the pixels cannot be.
constexpr quint32 kVersion = 2;
constexpr quint32 kUncheckedVersion = 1;
// The reader refuses any other value in the header, so changing this makes the copies already on
// disk unreadable.
constexpr int kBandRows = 64;

// Goes to the device as raw bytes, so the fields must stay free of padding, and their order and
// sizes are the file format. The numbers are held in little-endian order.
struct Header {
    char magic[4];
    quint32 version;
    qint32 width;
    qint32 height;
    qint32 format;
    qint32 bandRows;
};
static_assert(sizeof(Header) == 24);

// CRC-32C (Castagnoli) in software, eight bytes a step: over a gigabyte a second.
using CrcTables = std::array<std::array<quint32, 256>, 8>;

constexpr CrcTables makeCrcTables()
{
    CrcTables t{};
    for (quint32 i = 0; i < 256; ++i) {
        quint32 c = i;
        for (int k = 0; k < 8; ++k)
            c = c & 1 ? (c >> 1) ^ 0x82f63b78u : c >> 1;
        t[0][i] = c;
    }
    // t[n][i] is the effect of byte i followed by n zero bytes, got by pushing the entry of table
    // n - 1 through one more zero byte.
    for (int n = 1; n < 8; ++n)
        for (int i = 0; i < 256; ++i)
            t[n][i] = (t[n - 1][i] >> 8) ^ t[0][t[n - 1][i] & 0xff];
    return t;
}

constexpr CrcTables kCrc = makeCrcTables();

// Put together byte by byte, which gives the same value on any byte order and, unlike a pointer
// cast, can run at compile time.
constexpr quint32 load32(const unsigned char* p)
{
    return quint32(p[0]) | quint32(p[1]) << 8 | quint32(p[2]) << 16 | quint32(p[3]) << 24;
}

constexpr quint32 crc32cTables(const unsigned char* p, size_t size)
{
    quint32 crc = ~0u;
    for (; size >= 8; p += 8, size -= 8) {
        const quint32 lo = crc ^ load32(p), hi = load32(p + 4);
        // The first of the eight bytes still has seven after it and so uses table 7; the last has
        // none and uses table 0.
        crc = kCrc[7][lo & 0xff] ^ kCrc[6][(lo >> 8) & 0xff] ^ kCrc[5][(lo >> 16) & 0xff] ^
              kCrc[4][lo >> 24] ^ kCrc[3][hi & 0xff] ^ kCrc[2][(hi >> 8) & 0xff] ^
              kCrc[1][(hi >> 16) & 0xff] ^ kCrc[0][hi >> 24];
    }
    for (; size > 0; ++p, --size)
        crc = kCrc[0][(crc ^ *p) & 0xff] ^ (crc >> 8);
    return ~crc;
}

// The check values of the standard (RFC 3720); nine bytes take both kinds of step.
constexpr unsigned char kCheckInput[] = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
static_assert(crc32cTables(kCheckInput, 9) == 0xe3069283u);
constexpr std::array<unsigned char, 32> kAscending = [] {
    std::array<unsigned char, 32> a{};
    for (int i = 0; i < 32; ++i)
        a[i] = static_cast<unsigned char>(i);
    return a;
}();
static_assert(crc32cTables(kAscending.data(), 32) == 0x46dd794eu);

#if defined(__x86_64__)
// The processor's own instruction, several times faster still.
__attribute__((target("sse4.2"))) quint32 crc32cInstruction(const unsigned char* p, size_t size)
{
    quint64 crc = ~0u;
    for (; size >= 8; p += 8, size -= 8) {
        quint64 v;
        // memcpy because p need not be aligned for a quint64.
        std::memcpy(&v, p, 8);
        crc = __builtin_ia32_crc32di(crc, v);
    }
    auto c = quint32(crc);
    for (; size > 0; ++p, --size)
        c = __builtin_ia32_crc32qi(c, *p);
    return ~c;
}
#endif

} // namespace

quint32 crc32c(const void* data, size_t size)
{
    const auto* p = static_cast<const unsigned char*>(data);
#if defined(__x86_64__)
    // Asked once, at the first call. Both ways give the same checksum, so a copy written on one
    // processor can be checked on another.
    static const bool instruction = __builtin_cpu_supports("sse4.2");
    if (instruction) return crc32cInstruction(p, size);
#endif
    return crc32cTables(p, size);
}

namespace
{

// Each of these takes four bytes a pixel, which every width * 4 below relies on.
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
    // Catches a null source as well as a conversion that failed.
    if (picture.isNull()) return false;
    Header h{};
    std::memcpy(h.magic, kMagic, 4);
    h.version = qToLittleEndian(kVersion);
    h.width = qToLittleEndian(qint32(picture.width()));
    h.height = qToLittleEndian(qint32(picture.height()));
    h.format = qToLittleEndian(qint32(picture.format()));
    h.bandRows = qToLittleEndian(qint32(kBandRows));
    // Taken over the header as stored, after the byte order is set, so the reader can check it
    // before converting any field.
    const quint32 headerCrc = qToLittleEndian(crc32c(&h, sizeof h));
    if (!writeAll(device, &h, sizeof h) || !writeAll(device, &headerCrc, 4)) return false;
    const int bandBytes = picture.width() * 4 * kBandRows;
    try {
        std::vector<char> band(static_cast<size_t>(bandBytes));
        std::vector<char> packed(size_t(LZ4_compressBound(bandBytes)));
        for (int y0 = 0; y0 < picture.height(); y0 += kBandRows) {
            // The last band may be shorter: a height of 150 gives bands of 64, 64 and 22 rows.
            const int rows = qMin(kBandRows, picture.height() - y0);
            packBand(picture, y0, rows, band.data());
            const int size = LZ4_compress_default(band.data(), packed.data(),
                                                  rows * picture.width() * 4, int(packed.size()));
            // The CRC is of the plain rows, so it also covers what decompression makes of them.
            const quint32 prefix[2] = {
                qToLittleEndian(quint32(size)),
                qToLittleEndian(crc32c(band.data(), size_t(rows) * picture.width() * 4))};
            // LZ4 returns 0 when it fails. Bands already written stay on the device, so after
            // false the caller must discard the output.
            if (size <= 0 || !writeAll(device, prefix, sizeof prefix) ||
                !writeAll(device, packed.data(), size))
                return false;
        }
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

QImage readPictureCopy(QIODevice& device, bool* outOfMemory)
{
    // Cleared first, so that an early return reads as a bad copy and not as a lack of memory.
    if (outOfMemory) *outOfMemory = false;
    Header h{};
    if (!readAll(device, &h, sizeof h) || std::memcmp(h.magic, kMagic, 4) != 0) return {};
    const quint32 version = qFromLittleEndian(h.version);
    const bool checked = version == kVersion;
    if (!checked && version != kUncheckedVersion) return {};
    quint32 headerCrc = 0;
    if (checked &&
        (!readAll(device, &headerCrc, 4) || qFromLittleEndian(headerCrc) != crc32c(&h, sizeof h)))
        return {};
    const qint32 width = qFromLittleEndian(h.width), height = qFromLittleEndian(h.height);
    const qint32 format = qFromLittleEndian(h.format);
    // Comes before the allocation and the cast to QImage::Format, both of which use these numbers
    // as they are.
    if (qFromLittleEndian(h.bandRows) != kBandRows || width < 1 || height < 1 ||
        !withinCanvasLimits(width, height) || !keptFormat(format))
        return {};
    QImage picture = newPicture(width, height, QImage::Format(format));
    if (picture.isNull()) {
        if (outOfMemory) *outOfMemory = true;
        return {};
    }
    const int bandBytes = width * 4 * kBandRows;
    const size_t rowBytes = size_t(width) * 4;
    try {
        std::vector<char> band(static_cast<size_t>(bandBytes));
        std::vector<char> packed(size_t(LZ4_compressBound(bandBytes)));
        for (int y0 = 0; y0 < height; y0 += kBandRows) {
            const int rows = qMin(kBandRows, height - y0);
            quint32 prefix[2] = {};
            // A version 1 band has only the length before it; reading eight bytes there would
            // swallow the start of its packed data.
            if (!readAll(device, prefix, checked ? 8 : 4)) return {};
            const quint32 length = qFromLittleEndian(prefix[0]);
            // The upper bound keeps the read inside the buffer.
            if (length == 0 || length > packed.size() || !readAll(device, packed.data(), length))
                return {};
            const int expected = rows * width * 4;
            // A negative result means malformed data, and a smaller one a band that lacks rows;
            // both differ from expected.
            if (LZ4_decompress_safe(packed.data(), band.data(), int(length), expected) != expected)
                return {};
            if (checked && qFromLittleEndian(prefix[1]) != crc32c(band.data(), size_t(expected)))
                return {};
            for (int y = 0; y < rows; ++y)
                std::memcpy(picture.scanLine(y0 + y), band.data() + y * rowBytes, rowBytes);
        }
    } catch (const std::bad_alloc&) {
        if (outOfMemory) *outOfMemory = true;
        return {};
    }
    return picture;
}

} // namespace morvane
