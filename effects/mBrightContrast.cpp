/*
 * Shifts the colour channels of a picture by a fixed amount, or moves them away from or toward the
 * middle, row by row. The two picture functions wrap their amount in a ChannelRule and hand rows
 * to applyRow, which takes four pixels at once where SSE2 and the rule permit and sends the rest
 * through applyToPixel. One row can use both paths, so they must agree exactly: a change to
 * ContrastColor needs its match in the vector code.
 */
#include "effects/mBrightContrast.h"

#include "base/Color.h"

#include <algorithm>
#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace morvane
{

namespace
{

// Rows between two progress reports.
constexpr int kReportRows = 64;

// The channel arithmetic of one pass: a brightness shift, or a contrast amount.
struct ChannelRule {
    bool contrast = false;
    // Added to each channel for brightness; for contrast it is the s of ContrastColor.
    int amount = 0;

    // One brightness channel value.
    int apply(int x) const { return std::clamp(x + amount, 0, 255); }
    // The vector pass is exact while every result stays in 0..255 without a limit below 0 on
    // the upper half or above 255 on the lower half.
    bool vectorSafe() const { return !contrast || std::abs(amount) <= 127; }
};

quint32 applyToPixel(const ChannelRule& rule, quint32 p)
{
    // An amount of 200 turns a red of 130 into -70, which LimitHigh lets through; JoinColor then
    // borrows from green (red 186, green one lower), so the channels cannot be worked out
    // separately here.
    if (rule.contrast) // as the colour routines join it, even for amounts past the limits
        return (p & 0xFF000000u) |
               (toQRgb(JoinColor(ContrastColor(SplitColor(fromQRgb(p)), qint16(rule.amount)))) &
                0xFFFFFFu);
    return (p & 0xFF000000u) | quint32(rule.apply(int(p >> 16 & 0xFF))) << 16 |
           quint32(rule.apply(int(p >> 8 & 0xFF))) << 8 | quint32(rule.apply(int(p & 0xFF)));
}

void applyRow(const ChannelRule& rule, const quint32* src, quint32* dst, int count)
{
    int x = 0;
#if defined(__SSE2__)
    if (rule.vectorSafe()) {
        // Amounts in the three colour bytes of each pixel, none in the fourth.
        const int a = std::min(std::abs(rule.amount), 255);
        // The zero top byte keeps the fourth byte of each pixel unchanged. Capping the amount at
        // 255 loses nothing, since a shift of 255 already saturates.
        const __m128i amount = _mm_set1_epi32(a | a << 8 | a << 16);
        // For contrast this is the direction of the upper half: s = -10 takes 200 to 210 and 100
        // to 90, and s = 10 swaps the directions.
        const bool up = rule.contrast ? rule.amount <= 0 : rule.amount >= 0;
        // Each group is loaded before it is stored, so src and dst may be the same row, as
        // BrightenPicture passes them.
        for (; x + 4 <= count; x += 4) {
            const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + x));
            const __m128i plus = _mm_adds_epu8(p, amount), minus = _mm_subs_epu8(p, amount);
            __m128i out;
            if (!rule.contrast) {
                out = up ? plus : minus;
            } else {
                const __m128i upper = _mm_cmplt_epi8(p, _mm_setzero_si128()); // bytes >= 128
                const __m128i hi = up ? plus : minus, lo = up ? minus : plus;
                out = _mm_or_si128(_mm_and_si128(upper, hi), _mm_andnot_si128(upper, lo));
            }
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + x), out);
        }
    }
#endif
    for (; x < count; ++x)
        dst[x] = applyToPixel(rule, src[x]);
}

RaisedError applyPicture(const ChannelRule& rule, const QImage& src, QImage& dst,
                         const EffectProgress& progress)
{
    const QImage source =
        src.format() == QImage::Format_RGB32 ? src : src.convertToFormat(QImage::Format_RGB32);
    if (!prepareEffectPicture(dst, source.size())) return outOfMemory();
    const int h = source.height();
    for (int y = 0; y < h; ++y) {
        // A picture 200 rows high reports 0, 32, 64 and 96 percent; 100 is not reported here.
        if (progress && y % kReportRows == 0) progress(100.0 * y / h);
        applyRow(rule, reinterpret_cast<const quint32*>(source.constScanLine(y)),
                 reinterpret_cast<quint32*>(dst.scanLine(y)), source.width());
    }
    return {};
}

} // namespace

qint32 JoinColor(const ColorParts& parts)
{
    return qint32(parts.red) + 256 * qint32(parts.green) + 65536 * qint32(parts.blue);
}

ColorParts SplitColor(qint32 c)
{
    return {qint16((c / 65536) % 256), qint16((c / 256) % 256), qint16(c & 0xFF)};
}

qint16 LimitHigh(qint16 x)
{
    return x > 255 ? qint16(255) : x;
}

qint16 LimitLow(qint16 x)
{
    return x < 0 ? qint16(0) : x;
}

ColorParts ContrastColor(ColorParts parts, qint16 s)
{
    const auto move = [s](qint16 x) {
        return x >= 128 ? LimitHigh(qint16(x - s)) : LimitLow(qint16(x + s));
    };
    return {move(parts.blue), move(parts.green), move(parts.red)};
}

qint16 contrastAmount(int v)
{
    // A slider at 7 gives -1.4 and so -1; positive sliders give a negative s, which spreads the
    // channels.
    return qint16(std::lround(-v / 5.0));
}

RaisedError BrightenPicture(qint16 v, QImage& pic, const EffectProgress& progress)
{
    if (pic.isNull()) return {};
    if (pic.format() == QImage::Format_RGB32 && pic.isDetached()) {
        // Unshared: in place, each row read and written in turn.
        const ChannelRule rule{false, v};
        for (int y = 0; y < pic.height(); ++y) {
            if (progress && y % kReportRows == 0) progress(100.0 * y / pic.height());
            auto* row = reinterpret_cast<quint32*>(pic.scanLine(y));
            applyRow(rule, row, row, pic.width());
        }
        return {};
    }
    QImage out;
    const RaisedError e = applyPicture({false, v}, pic, out, progress);
    if (!e.raised()) pic = out;
    return e;
}

RaisedError ContrastPicture(const QImage& src, qint16 s, QImage& dst,
                            const EffectProgress& progress)
{
    if (src.isNull()) {
        dst = QImage();
        return {};
    }
    return applyPicture({true, s}, src, dst, progress);
}

} // namespace morvane
