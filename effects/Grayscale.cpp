/*
 * Turns a picture gray along one of two paths. Rows of 32-bit pixels go straight from source words
 * to result words, while other depths are unpacked one row at a time into triples, averaged in
 * place and packed back at the same depth. The depth and the palette are checked before a result
 * picture is made. GrayPixels applies the same row averaging to an array the caller already holds.
 */
#include "effects/Grayscale.h"

#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace morvane
{

using vbHelper::BitmapRows;
using vbHelper::PixelArray;
using vbHelper::PixelTriple;

namespace
{

// One 32-bit row: unpack, average and pack in one go. `spare` is the fourth byte written.
void grayRow32(const quint32* src, quint32* dst, int count, quint8 spare)
{
    const quint32 top = quint32(spare) << 24;
    int x = 0;
#if defined(__SSE2__)
    const __m128i byteMask = _mm_set1_epi32(0xFF);
    const __m128i one = _mm_set1_epi32(1);
    // n / 3 for n < 65536 is the high half of n * 0xAAAB, shifted right once more.
    const __m128i third = _mm_set1_epi16(short(0xAAAB));
    const __m128i topBits = _mm_set1_epi32(int(top));
    for (; x + 8 <= count; x += 8) {
        __m128i sums[2];
        for (int h = 0; h < 2; ++h) {
            const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + x + 4 * h));
            const __m128i b = _mm_and_si128(p, byteMask);
            const __m128i g = _mm_and_si128(_mm_srli_epi32(p, 8), byteMask);
            const __m128i r = _mm_and_si128(_mm_srli_epi32(p, 16), byteMask);
            // Adding 1 before the truncating division rounds to nearest: a sum of 4 becomes 5 and
            // gives 1, a sum of 5 becomes 6 and gives 2.
            sums[h] = _mm_add_epi32(_mm_add_epi32(b, g), _mm_add_epi32(r, one));
        }
        const __m128i packed = _mm_packs_epi32(sums[0], sums[1]); // sums are at most 766
        // White shows the largest case: 765 + 1 = 766, the high half of 766 * 43691 is 510, and
        // the last shift gives 255.
        const __m128i avg = _mm_srli_epi16(_mm_mulhi_epu16(packed, third), 1);
        // Widens the eight averages back to 32 bits, low four first, which is the order the pack
        // put them in.
        for (int h = 0; h < 2; ++h) {
            const __m128i a = h == 0 ? _mm_unpacklo_epi16(avg, _mm_setzero_si128())
                                     : _mm_unpackhi_epi16(avg, _mm_setzero_si128());
            const __m128i grey = _mm_or_si128(_mm_or_si128(a, _mm_slli_epi32(a, 8)),
                                              _mm_or_si128(_mm_slli_epi32(a, 16), topBits));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + x + 4 * h), grey);
        }
    }
#endif
    // Takes the up to seven pixels left after the blocks of eight, or the whole row without SSE2.
    for (; x < count; ++x) {
        const quint32 p = src[x];
        const quint32 a =
            quint32(grayAverage(int((p >> 16) & 0xFF), int((p >> 8) & 0xFF), int(p & 0xFF)));
        dst[x] = top | a << 16 | a << 8 | a;
    }
}

// A picture of src's format and size (with its colour table) for the gray result.
bool prepareLike(const QImage& src, QImage& dst)
{
    if (src.format() == QImage::Format_RGB32) return prepareEffectPicture(dst, src.size());
    const qint64 bytes = qint64(src.bytesPerLine()) * src.height();
    if (effectSeams().refuseAllocation && effectSeams().refuseAllocation(bytes)) {
        dst = QImage();
        return false;
    }
    dst = QImage(src.size(), src.format());
    if (dst.isNull()) return false;
    // A new indexed picture has no colours of its own, and its pixels are only indices into this
    // table.
    dst.setColorTable(src.colorTable());
    return true;
}

} // namespace

void grayRow(PixelTriple* row, int count)
{
    for (int x = 0; x < count; ++x) {
        const quint8 a = quint8(grayAverage(row[x].red, row[x].green, row[x].blue));
        row[x] = {a, a, a};
    }
}

void GrayPixels(PixelArray& pixels)
{
    for (int y = 0; y < pixels.height(); ++y)
        grayRow(pixels.row(y), pixels.width());
}

RaisedError grayscalePicture(const QImage& src, QImage& dst, int& bitsPerPixel)
{
    const BitmapRows in = vbHelper::bitmapRows(src);
    // A 16-bit picture flagged fiveFiveFive counts as 15 from here on, for the check, the
    // unpacking, the packing and the caller's figure.
    bitsPerPixel = in.bitsPerPixel == 16 && in.fiveFiveFive ? 15 : in.bitsPerPixel;
    if (!vbHelper::validBitsPerPixel(bitsPerPixel))
        return vbHelper::invalidBitsPerPixel(bitsPerPixel);
    const RaisedError palette = vbHelper::MatchColorPalette(src);
    if (palette.raised()) return palette;
    const QImage source = src; // keeps the rows alive even when dst is the same picture
    // When dst is the same RGB32 picture, source still shares its buffer, so dst is not detached
    // and gets a new one instead of overwriting pixels yet to be read.
    if (!prepareLike(source, dst)) return outOfMemory();
    BitmapRows out = vbHelper::writableBitmapRows(dst);
    const int w = source.width(), h = source.height();
    if (bitsPerPixel == 32) {
        for (int y = 0; y < h; ++y)
            grayRow32(reinterpret_cast<const quint32*>(in.bits + y * in.bytesPerRow),
                      reinterpret_cast<quint32*>(out.writableBits + y * out.bytesPerRow), w,
                      out.spareByte);
        return {};
    }
    // Row by row through one row of the pixel array, which stays in cache.
    PixelArray row;
    if (!row.resize(w, 1)) {
        // The result picture already exists by now, so it is dropped to keep the failure from
        // handing back unwritten pixels.
        dst = QImage();
        return outOfMemory();
    }
    for (int y = 0; y < h; ++y) {
        vbHelper::unpackRow(in, bitsPerPixel, y, row.row(0), w);
        grayRow(row.row(0), w);
        vbHelper::packRow(out, bitsPerPixel, y, row.row(0), w);
    }
    return {};
}

} // namespace morvane
