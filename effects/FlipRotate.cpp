#include "effects/FlipRotate.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace morvane
{

namespace
{

using Word = quint32;

// Destination rows written together by a quarter turn, and source rows visited per step within
// them: a band's source columns stay in cache across its rows, and a step's tile of source and
// destination fits the first-level cache.
constexpr int kBand = 256;
constexpr int kStep = 64;

// The picture as 32-bit words, without copying the canvas's own format. The handle also keeps
// the source alive and shared, so a destination that is the very same image gets a new buffer.
QImage wordPicture(const QImage& src)
{
    return src.format() == QImage::Format_RGB32 ? src : src.convertToFormat(QImage::Format_RGB32);
}

// Rows of a 32-bit picture by index, with the stride in words.
struct Words {
    Word* base;
    qsizetype stride;
    Word* row(qsizetype y) const { return base + y * stride; }
};

Words wordsOf(const QImage& img)
{
    return {reinterpret_cast<Word*>(const_cast<uchar*>(img.constBits())), img.bytesPerLine() / 4};
}

void reverseWords(const Word* src, Word* dst, int n)
{
    int k = 0;
#if defined(__SSE2__)
    for (; k + 4 <= n; k += 4) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + n - k - 4));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + k),
                         _mm_shuffle_epi32(v, _MM_SHUFFLE(0, 1, 2, 3)));
    }
#endif
    for (; k < n; ++k)
        dst[k] = src[n - 1 - k];
}

// Four words from each of four source rows (s, s + ss, ...) become four words in each of four
// destination rows (d, d + ds, ...): a 4 x 4 transpose.
inline void transpose4(const Word* s, qsizetype ss, Word* d, qsizetype ds)
{
#if defined(__SSE2__)
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + ss));
    const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 2 * ss));
    const __m128i e = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 3 * ss));
    const __m128i ab0 = _mm_unpacklo_epi32(a, b), ce0 = _mm_unpacklo_epi32(c, e);
    const __m128i ab1 = _mm_unpackhi_epi32(a, b), ce1 = _mm_unpackhi_epi32(c, e);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d), _mm_unpacklo_epi64(ab0, ce0));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + ds), _mm_unpackhi_epi64(ab0, ce0));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 2 * ds), _mm_unpacklo_epi64(ab1, ce1));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 3 * ds), _mm_unpackhi_epi64(ab1, ce1));
#else
    for (int r = 0; r < 4; ++r)
        for (int k = 0; k < 4; ++k)
            d[r * ds + k] = s[k * ss + r];
#endif
}

// Source pixel of destination (j, i) for a quarter turn of a W x H source.
inline Word quarterSource(const Words& s, int w, int h, bool right, int j, int i)
{
    return right ? s.row(h - 1 - j)[i] : s.row(j)[w - 1 - i];
}

// Destination rows [i0, i1) of a quarter turn: 4 x 4 blocks, then the ragged edges pixel by
// pixel (at most three rows or columns).
void quarterBand(const Words& s, int w, int h, const Words& d, bool right, int i0, int i1)
{
    const int blockRows = i0 + (i1 - i0) / 4 * 4;
    const int blockCols = h / 4 * 4;
    for (int j0 = 0; j0 < blockCols; j0 += kStep) {
        const int j1 = std::min(blockCols, j0 + kStep);
        for (int i = i0; i < blockRows; i += 4)
            for (int j = j0; j < j1; j += 4) {
                if (right)
                    transpose4(s.row(h - 1 - j) + i, -s.stride, d.row(i) + j, d.stride);
                else
                    transpose4(s.row(j) + (w - 4 - i), s.stride, d.row(i + 3) + j, -d.stride);
            }
    }
    for (int i = i0; i < i1; ++i) {
        Word* out = d.row(i);
        for (int j = i < blockRows ? blockCols : 0; j < h; ++j)
            out[j] = quarterSource(s, w, h, right, j, i);
    }
}

void reportRows(const EffectProgress& progress, int from, int to, int rows)
{
    if (!progress) return;
    for (int i = (from + 4) / 5 * 5; i < to; i += 5)
        progress(100.0 * i / rows);
}

} // namespace

bool flipPicture(const QImage& src, QImage& dst, FlipAxis axis)
{
    const QImage source = wordPicture(src);
    if (!prepareEffectPicture(dst, source.size())) return false;
    const Words s = wordsOf(source);
    const Words d{reinterpret_cast<Word*>(dst.bits()), dst.bytesPerLine() / 4};
    const int w = source.width(), h = source.height();
    for (int y = 0; y < h; ++y) {
        if (axis == FlipAxis::LeftRight)
            reverseWords(s.row(y), d.row(y), w);
        else
            std::memcpy(d.row(y), s.row(h - 1 - y), size_t(w) * sizeof(Word));
    }
    return true;
}

bool rotatePicture(const QImage& src, QImage& dst, int degrees, const EffectProgress& progress)
{
    if (degrees != 90 && degrees != 180 && degrees != 270) return false;
    const QImage source = wordPicture(src);
    const int w = source.width(), h = source.height();
    const bool quarter = degrees != 180;
    if (!prepareEffectPicture(dst, quarter ? QSize(h, w) : QSize(w, h))) return false;
    const Words s = wordsOf(source);
    const Words d{reinterpret_cast<Word*>(dst.bits()), dst.bytesPerLine() / 4};
    const int rows = dst.height();
    if (!quarter) {
        for (int i = 0; i < rows; ++i) {
            reverseWords(s.row(h - 1 - i), d.row(i), w);
            if (i % 5 == 0) reportRows(progress, i, i + 1, rows);
        }
        return true;
    }
    for (int i0 = 0; i0 < rows; i0 += kBand) {
        const int i1 = std::min(rows, i0 + kBand);
        quarterBand(s, w, h, d, degrees == 90, i0, i1);
        reportRows(progress, i0, i1, rows);
    }
    return true;
}

} // namespace morvane
