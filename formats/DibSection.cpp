#include "formats/DibSection.h"

#include "base/TaskOwner.h"

#include <QtEndian>
#include <algorithm>
#include <climits>
#include <cstring>
#include <new>

namespace morvane
{

bool cDIBSection::Create(int lWidth, int lHeight)
{
    return allocate(lWidth, lHeight, true);
}

bool cDIBSection::allocate(int width, int height, bool clear)
{
    ClearUp();
    // Rows must stay addressable with int strides.
    if (width <= 0 || height <= 0 || width > (INT_MAX - 3) / 3) return false;
    const int stride = bytesPerScanLine(width);
    // A buffer about to be overwritten whole is not cleared first: on a large picture the
    // clearing costs as much as the copy.
    m_bits = PixelBuffer(qsizetype(stride) * height,
                         clear ? PixelInit::Zeroed : PixelInit::Uninitialized);
    if (m_bits.isNull()) return false;
    m_width = width;
    m_height = height;
    m_stride = stride;
    return true;
}

void cDIBSection::CreateFromPicture(const QImage& picThis)
{
    const bool direct =
        picThis.format() == QImage::Format_RGB32 || picThis.format() == QImage::Format_ARGB32;
    const QImage rgb = direct ? picThis : picThis.convertToFormat(QImage::Format_RGB32);
    if (rgb.isNull() || !allocate(rgb.width(), rgb.height(), false)) {
        ClearUp();
        return;
    }
    // The first touch of each page of a large buffer costs more than the copy itself; a second
    // core takes half the rows.
    if (qint64(m_stride) * m_height < (qint64(8) << 20)) {
        fillRows(rgb, 0, m_height);
        return;
    }
    const int half = m_height / 2;
    TaskOwner helper;
    runSideBySide(helper,
                  {[&] { fillRows(rgb, 0, half); }, [&] { fillRows(rgb, half, m_height); }});
}

void cDIBSection::fillRows(const QImage& rgb, int from, int to)
{
    copyRgb32(rgb, 0, from, m_width, to - from, 0, from);
    // Every pixel byte is written; the row padding is all that is left to clear.
    const int used = 3 * m_width;
    if (used < m_stride)
        for (int y = from; y < to; ++y)
            std::memset(m_bits.data() + size_t(m_height - 1 - y) * size_t(m_stride) + size_t(used),
                        0, size_t(m_stride - used));
}

void cDIBSection::LoadPictureBlt(const QImage& src, int lSrcLeft, int lSrcTop, int lSrcWidth,
                                 int lSrcHeight)
{
    if (m_bits.isNull() || src.isNull()) return;
    int w = lSrcWidth < 0 ? m_width : lSrcWidth;
    int h = lSrcHeight < 0 ? m_height : lSrcHeight;
    int left = lSrcLeft, top = lSrcTop, destX = 0, destY = 0;
    if (left < 0) {
        destX = -left;
        w += left;
        left = 0;
    }
    if (top < 0) {
        destY = -top;
        h += top;
        top = 0;
    }
    w = std::min({w, src.width() - left, m_width - destX});
    h = std::min({h, src.height() - top, m_height - destY});
    if (w <= 0 || h <= 0) return;

    const bool direct =
        src.format() == QImage::Format_RGB32 || src.format() == QImage::Format_ARGB32;
    const QImage rgb =
        direct ? src : src.copy(left, top, w, h).convertToFormat(QImage::Format_RGB32);
    if (rgb.isNull()) return;
    copyRgb32(rgb, direct ? left : 0, direct ? top : 0, w, h, destX, destY);
}

void cDIBSection::copyRgb32(const QImage& rgb, int left, int top, int w, int h, int destX,
                            int destY)
{
    for (int y = 0; y < h; ++y) {
        const auto* in = reinterpret_cast<const QRgb*>(rgb.constScanLine(top + y)) + left;
        uchar* out = m_bits.data() + size_t(m_height - 1 - (destY + y)) * size_t(m_stride) +
                     size_t(destX) * 3;
        // Four bytes at a time, blue first; the fourth lands where the next pixel begins and is
        // overwritten by it. The last pixel is stored byte by byte: its fourth byte could be the
        // first of the next row.
        for (int x = 0; x + 1 < w; ++x) {
            const quint32 bgrx = qToLittleEndian(quint32(in[x]));
            std::memcpy(out, &bgrx, 4);
            out += 3;
        }
        const QRgb last = in[w - 1];
        out[0] = uchar(qBlue(last));
        out[1] = uchar(qGreen(last));
        out[2] = uchar(qRed(last));
    }
}

void cDIBSection::ClearUp()
{
    m_bits.reset();
    m_width = m_height = m_stride = 0;
}

} // namespace morvane
