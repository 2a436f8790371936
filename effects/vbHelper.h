#pragma once
// Whole-bitmap pixel access: a device bitmap's rows unpacked into an array of blue, green, red
// triples and packed back, for the bitmap layouts of 8, 15, 16, 24 and 32 bits per pixel. Qt
// stands in for the device bitmaps: Indexed8 (8), RGB555 and RGB16 (16, the layout found by
// probing), BGR888 and RGB888 (24), RGB32 and ARGB32 (32).
//
// The values in the array follow the bitmap: 0 to 255 at 8, 24 and 32 bits; the raw 5-bit fields
// at 15 bits; 5, 6 and 5 bits (red, green, blue) at 16 bits.

#include "effects/EffectPicture.h"

#include <QImage>
#include <QList>
#include <QRgb>
#include <vector>

namespace morvane::vbHelper
{

struct PixelTriple {
    quint8 blue = 0;
    quint8 green = 0;
    quint8 red = 0;
};
static_assert(sizeof(PixelTriple) == 3, "rows of triples are copied as 24-bit rows");

// Two-dimensional array indexed (x, y), rows one after the other.
class PixelArray
{
public:
    // False, leaving the array empty, when the memory cannot be had.
    bool resize(int width, int height);
    int width() const { return m_width; }
    int height() const { return m_height; }
    PixelTriple& operator()(int x, int y) { return m_pixels[index(x, y)]; }
    const PixelTriple& operator()(int x, int y) const { return m_pixels[index(x, y)]; }
    PixelTriple* row(int y) { return m_pixels.data() + index(0, y); }
    const PixelTriple* row(int y) const { return m_pixels.data() + index(0, y); }

private:
    size_t index(int x, int y) const { return size_t(y) * size_t(m_width) + size_t(x); }
    int m_width = 0;
    int m_height = 0;
    std::vector<PixelTriple> m_pixels;
};

// A device bitmap as the bitmap calls see it: its description and its raw rows, top row first.
struct BitmapRows {
    int width = 0;
    int height = 0;
    qsizetype bytesPerRow = 0;
    int bitsPerPixel = 0; // 16 for both 16-bit layouts; GetBitmapPixels tells them apart
    const uchar* bits = nullptr;
    uchar* writableBits = nullptr; // the same rows, when they may be written
    QList<QRgb> palette;           // 8 bits: the colours the bytes index
    bool redFirst = false;         // 24 bits: rows hold red, green, blue (Qt's RGB888)
    quint8 spareByte = 0;          // 32 bits: the fourth byte a written pixel gets
    bool fiveFiveFive = false;     // 16 bits: white reads 0x7FFF (set by the probe)
};

// The description of a picture standing for a device bitmap. 16-bit pictures are probed: their
// top-left pixel is painted white in a copy of it and read back. Qt's RGB32 keeps its fourth
// byte at 0xFF, so that is what pixels written into it get.
BitmapRows bitmapRows(const QImage& bitmap);
BitmapRows writableBitmapRows(QImage& bitmap);

// Bytes per row of the buffer SetBitmapPixels builds: W, 2W, 3W or 4W, odd counts raised by one.
// 0 for an invalid number of bits per pixel.
qsizetype packedBytesPerRow(int bitsPerPixel, int width);

// The error of a bits-per-pixel value other than 8, 15, 16, 24 or 32.
RaisedError invalidBitsPerPixel(int bitsPerPixel);
bool validBitsPerPixel(int bitsPerPixel);

// Fills `pixels` from the bitmap and reports its bits per pixel (15 for a 16-bit bitmap whose
// white has bit 15 clear). Raises 0x800403E9 for any other number of bits per pixel, and
// MatchColorPalette's error at 8 bits.
RaisedError GetBitmapPixels(const BitmapRows& bitmap, PixelArray& pixels, int& bitsPerPixel);
RaisedError GetBitmapPixels(const QImage& bitmap, PixelArray& pixels, int& bitsPerPixel);

// Writes `pixels` into the bitmap as `bitsPerPixel` lays them out, row by row, as far as both
// reach; at 15 and 16 bits the channels are first limited (to 31, or 31, 63, 31) in the array.
// At 8 bits each pixel gets the index of the nearest palette colour. Raises 0x800403E9 for an
// invalid number of bits per pixel.
RaisedError SetBitmapPixels(BitmapRows& bitmap, int bitsPerPixel, PixelArray& pixels);
RaisedError SetBitmapPixels(QImage& bitmap, int bitsPerPixel, PixelArray& pixels);

// Readies an 8-bit picture's palette for reading: Qt's indexed pictures already index their own
// colour table, so this only checks there is one (of at most 256 colours), raising 0x800403EA
// "Error matching bitmap palette" otherwise. Pictures of other depths pass.
RaisedError MatchColorPalette(const QImage& picture);

// Row routines behind the whole-bitmap ones, for passes that go band by band. `bitsPerPixel` is
// one of the valid values (15 and 16 being the two 16-bit layouts).
void unpackRow(const BitmapRows& bitmap, int bitsPerPixel, int y, PixelTriple* out, int count);
void packRow(BitmapRows& bitmap, int bitsPerPixel, int y, PixelTriple* in, int count);

} // namespace morvane::vbHelper
