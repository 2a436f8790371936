#pragma once
// A 24-bit device-independent pixel buffer with a fixed, known layout, handed to the JPEG
// codec: 3 bytes per pixel in the order blue, green, red; every row padded to a multiple of
// 4 bytes; rows stored bottom-up (the first row in memory is the bottom row of the picture).

#include "base/PixelMemory.h"

#include <QImage>

namespace morvane
{

class cDIBSection
{
public:
    // Makes an empty buffer of the given size (all bytes 0), dropping any earlier one. False,
    // with the object left empty, when the size is not positive or the memory is not there.
    bool Create(int lWidth, int lHeight);
    // Create with the picture's size, then copy the whole picture in. Leaves the object empty
    // when Create fails.
    void CreateFromPicture(const QImage& picThis);
    // Copies a block of src from (lSrcLeft, lSrcTop) to (0, 0) of the buffer; a negative width
    // or height stands for the buffer's own. The block is clipped to both pictures.
    void LoadPictureBlt(const QImage& src, int lSrcLeft = 0, int lSrcTop = 0, int lSrcWidth = -1,
                        int lSrcHeight = -1);
    // Back to empty.
    void ClearUp();

    int Width() const { return m_width; }
    int Height() const { return m_height; }
    // 3 * Width rounded up to a multiple of 4.
    int BytesPerScanLine() const { return m_stride; }
    // First pixel byte (bottom row, leftmost pixel); nullptr while empty.
    uchar* DIBSectionBitsPtr() { return m_bits.data(); }
    const uchar* DIBSectionBitsPtr() const { return m_bits.data(); }

    // Row y of the picture, counted from the top as QImage does.
    const uchar* pictureRow(int y) const
    {
        return m_bits.data() + size_t(m_height - 1 - y) * size_t(m_stride);
    }

    static int bytesPerScanLine(int width) { return (3 * width + 3) & ~3; }

private:
    bool allocate(int width, int height, bool clear);
    // Copies a w x h block of an RGB32 or ARGB32 picture at (left, top) to (destX, destY).
    void copyRgb32(const QImage& rgb, int left, int top, int w, int h, int destX, int destY);
    // Picture rows [from, to) of a same-sized picture, with their padding cleared.
    void fillRows(const QImage& rgb, int from, int to);

    // Pooled: a large picture's buffer of the same size is reused by the next save.
    PixelBuffer m_bits;
    int m_width = 0;
    int m_height = 0;
    int m_stride = 0;
};

} // namespace morvane
