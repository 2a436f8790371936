#pragma once
// Pictures of random opaque colours, and the comparison the tests check them with.

#include "PictureDiff.h"

#include <QImage>
#include <QRandomGenerator>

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

} // namespace morvane::test
