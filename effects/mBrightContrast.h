#pragma once
// Brightness and contrast arithmetic on 24-bit colour values and on whole pictures. A colour value
// is red + 256 * green + 65536 * blue.

#include "effects/EffectPicture.h"

#include <QImage>

namespace morvane
{

struct ColorParts {
    qint16 blue = 0;
    qint16 green = 0;
    qint16 red = 0;

    friend bool operator==(const ColorParts&, const ColorParts&) = default;
};

// red + 256 * green + 65536 * blue
qint32 JoinColor(const ColorParts& parts);
// red = the low byte, green = (c / 256) mod 256, blue = (c / 65536) mod 256
ColorParts SplitColor(qint32 c);
// 255 above 255, else x
qint16 LimitHigh(qint16 x);
// 0 below 0, else x
qint16 LimitLow(qint16 x);
// Each channel x: x >= 128 becomes LimitHigh(x - s), x < 128 becomes LimitLow(x + s). A negative
// s pushes channels away from the middle, a positive one pulls them toward it (and across it).
ColorParts ContrastColor(ColorParts parts, qint16 s);
// The contrast amount of a slider value v: -v / 5 rounded to the nearest (never halfway).
qint16 contrastAmount(int v);

// Adds v to each channel of every pixel, limited to 0..255. Works in place on an unshared
// picture; a shared one gets a buffer of its own, written from the shared pixels in the same
// pass. `progress` hears the share of rows done now and then. Error 7 when memory runs out; the
// picture is then unchanged.
RaisedError BrightenPicture(qint16 v, QImage& pic, const EffectProgress& progress = {});

// dst := src with ContrastColor(s) applied to every pixel, RGB32.
RaisedError ContrastPicture(const QImage& src, qint16 s, QImage& dst,
                            const EffectProgress& progress = {});

} // namespace morvane
