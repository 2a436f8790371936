#pragma once
// Morvane's colour values: red + 256 * green + 65536 * blue in a signed 32-bit integer, as the
// program's own arithmetic expects. -1 means "no colour" (a read outside the picture).
// Conversion to and from Qt's ARGB happens here and nowhere else.

#include <QColor>
#include <QRgb>
#include <QtGlobal>

namespace morvane
{

using Rgb24 = qint32;

constexpr Rgb24 kNoColor = -1;

constexpr Rgb24 rgb24(int red, int green, int blue)
{
    return red + 256 * green + 65536 * blue;
}

constexpr int red24(Rgb24 c)
{
    return c & 0xFF;
}
constexpr int green24(Rgb24 c)
{
    return (c >> 8) & 0xFF;
}
constexpr int blue24(Rgb24 c)
{
    return (c >> 16) & 0xFF;
}

// Opaque Qt pixel for a colour value; only the low 24 bits count.
constexpr QRgb toQRgb(Rgb24 c)
{
    return 0xFF000000u | (quint32(red24(c)) << 16) | (quint32(green24(c)) << 8) |
           quint32(blue24(c));
}

constexpr Rgb24 fromQRgb(QRgb p)
{
    return rgb24(int((p >> 16) & 0xFF), int((p >> 8) & 0xFF), int(p & 0xFF));
}

inline QColor toQColor(Rgb24 c)
{
    return QColor::fromRgb(toQRgb(c));
}
inline Rgb24 fromQColor(const QColor& c)
{
    return rgb24(c.red(), c.green(), c.blue());
}

} // namespace morvane
