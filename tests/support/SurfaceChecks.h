#pragma once
// Looking at what a drawing surface holds: bounds of the ink, its colours, and pictures written
// as text rows.

#include "document/DrawingSurface.h"

#include <QStringList>
#include <algorithm>
#include <initializer_list>

namespace morvane::test
{

inline constexpr Rgb24 kWhite = 0xFFFFFF;
inline constexpr Rgb24 kRed = rgb24(255, 0, 0);
inline constexpr Rgb24 kBlue = rgb24(0, 0, 255);
inline constexpr Rgb24 kGreen = rgb24(0, 255, 0);

// Bounding rect of the pixels whose colour is not `back`.
inline QRect paintedBounds(const DrawingSurface& s, Rgb24 back = kWhite)
{
    QRect r;
    for (int y = 0; y < s.height(); ++y)
        for (int x = 0; x < s.width(); ++x)
            if (s.Point(x, y) != back) r |= QRect(x, y, 1, 1);
    return r;
}

// Every pixel of the surface is one of the allowed colours.
inline bool onlyColours(const DrawingSurface& s, std::initializer_list<Rgb24> allowed)
{
    for (int y = 0; y < s.height(); ++y)
        for (int x = 0; x < s.width(); ++x)
            if (std::find(allowed.begin(), allowed.end(), s.Point(x, y)) == allowed.end())
                return false;
    return true;
}

inline QRect diffBounds(const QImage& a, const QImage& b)
{
    QRect r;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y)) r |= QRect(x, y, 1, 1);
    return r;
}

// A picture drawn as text: '#' is black, '.' white, digits are small distinct colours.
inline QImage fromArt(const QStringList& rows)
{
    QImage img(int(rows.first().size()), int(rows.size()), QImage::Format_RGB32);
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const QChar c = rows[y][x];
            const Rgb24 v = c == '#' ? 0 : c == '.' ? kWhite : rgb24(c.digitValue() * 20, 0, 0);
            img.setPixel(x, y, toQRgb(v));
        }
    return img;
}

// The surface as text: `marked` as 'o', black '#', white '.', anything else '?'.
inline QStringList toArt(const DrawingSurface& s, Rgb24 marked)
{
    QStringList rows;
    for (int y = 0; y < s.height(); ++y) {
        QString row;
        for (int x = 0; x < s.width(); ++x) {
            const Rgb24 c = s.Point(x, y);
            row += c == marked ? 'o' : c == 0 ? '#' : c == kWhite ? '.' : '?';
        }
        rows << row;
    }
    return rows;
}

} // namespace morvane::test
