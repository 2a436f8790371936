#pragma once
// Grayscale: every pixel's red, green and blue become their plain average, rounded to the
// nearest (a sum of three whole numbers over 3 is never halfway). All three weigh the same.

#include "effects/EffectPicture.h"
#include "effects/vbHelper.h"

#include <QImage>

namespace morvane
{

// round((red + green + blue) / 3)
constexpr int grayAverage(int red, int green, int blue)
{
    return (red + green + blue + 1) / 3;
}

// Averages every element of the array in place, on the values as they are (raw fields at 15
// and 16 bits, where green has twice the range of red and blue at 16).
void GrayPixels(vbHelper::PixelArray& pixels);
void grayRow(vbHelper::PixelTriple* row, int count);

// dst := src in gray: read through GetBitmapPixels' routines at src's bits per pixel, averaged,
// and written through SetBitmapPixels' at the same bits per pixel into a picture of src's format,
// a band of rows at a time. The canvas's RGB32 takes one fused pass. Reports the bits per pixel
// found. Raises what the pixel routines raise, and error 7 when memory runs out; dst is then
// null.
RaisedError grayscalePicture(const QImage& src, QImage& dst, int& bitsPerPixel);

} // namespace morvane
