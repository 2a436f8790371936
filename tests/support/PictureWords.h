#pragma once
// Pictures of random colours, and word-for-word comparison of 32-bit pictures: QImage's own
// operator== ignores the fourth byte of RGB32.

#include "PictureDiff.h"

#include <QImage>
#include <QRandomGenerator>
#include <cstring>

namespace morvane::test
{

inline QImage randomPicture(int w, int h, quint32 seed)
{
    QImage img(w, h, QImage::Format_RGB32);
    QRandomGenerator rng(seed);
    for (int y = 0; y < h; ++y) {
        auto* line = reinterpret_cast<quint32*>(img.scanLine(y));
        for (int x = 0; x < w; ++x)
            line[x] = 0xFF000000u | (rng.generate() & 0xFFFFFFu);
    }
    return img;
}

inline bool sameWords(const QImage& a, const QImage& b)
{
    if (a.size() != b.size() || a.depth() != 32 || b.depth() != 32) return false;
    for (int y = 0; y < a.height(); ++y)
        if (std::memcmp(a.constScanLine(y), b.constScanLine(y), size_t(a.width()) * 4) != 0)
            return false;
    return true;
}

} // namespace morvane::test
