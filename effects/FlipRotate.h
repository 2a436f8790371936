#pragma once
// Mirroring and quarter turns of a whole picture, row by row. The image window's flip and rotate
// commands run these on the canvas's picture and show the result through their work buffer.

#include "effects/EffectPicture.h"

#include <QImage>

namespace morvane
{

enum class FlipAxis {
    LeftRight, // destination column w - 1 - x receives source column x
    TopBottom  // destination row h - 1 - y receives source row y
};

// dst := src mirrored, same size, RGB32. dst's buffer is reused when it can be. False, with dst
// null, when the memory cannot be had.
bool flipPicture(const QImage& src, QImage& dst, FlipAxis axis);

// dst := src turned clockwise by `degrees` (90, 180 or 270), RGB32. For W x H source pixels:
//   90:  destination (j, i) = source (i, H - 1 - j), destination W' = H, H' = W;
//   180: destination (j, i) = source (W - 1 - j, H - 1 - i);
//   270: destination (j, i) = source (W - 1 - i, j), destination W' = H, H' = W.
// After destination row i is written, for every i that is a multiple of 5, `progress` gets
// 100 * i / H' (the rows are written in bands, so the reports of a band come together).
// False, with dst untouched, for any other angle; false, with dst null, when the memory cannot
// be had.
bool rotatePicture(const QImage& src, QImage& dst, int degrees,
                   const EffectProgress& progress = {});

} // namespace morvane
