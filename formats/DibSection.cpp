#include "formats/DibSection.h"

#include <algorithm>
#include <climits>
#include <new>

namespace morvane
{

bool cDIBSection::Create(int lWidth, int lHeight)
{
    ClearUp();
    // Rows must stay addressable with int strides.
    if (lWidth <= 0 || lHeight <= 0 || lWidth > (INT_MAX - 3) / 3) return false;
    const int stride = bytesPerScanLine(lWidth);
    try {
        m_bits.assign(size_t(stride) * size_t(lHeight), 0);
    } catch (const std::bad_alloc&) {
        return false;
    } catch (const std::length_error&) {
        return false;
    }
    m_width = lWidth;
    m_height = lHeight;
    m_stride = stride;
    return true;
}

void cDIBSection::CreateFromPicture(const QImage& picThis)
{
    if (!Create(picThis.width(), picThis.height())) return;
    LoadPictureBlt(picThis);
}

void cDIBSection::LoadPictureBlt(const QImage& src, int lSrcLeft, int lSrcTop, int lSrcWidth,
                                 int lSrcHeight)
{
    if (m_bits.empty() || src.isNull()) return;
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
    const int rx = direct ? left : 0;
    const int ry = direct ? top : 0;
    for (int y = 0; y < h; ++y) {
        const auto* in = reinterpret_cast<const QRgb*>(rgb.constScanLine(ry + y)) + rx;
        uchar* out = m_bits.data() + size_t(m_height - 1 - (destY + y)) * size_t(m_stride) +
                     size_t(destX) * 3;
        for (int x = 0; x < w; ++x) {
            const QRgb p = in[x];
            out[0] = uchar(qBlue(p));
            out[1] = uchar(qGreen(p));
            out[2] = uchar(qRed(p));
            out += 3;
        }
    }
}

void cDIBSection::ClearUp()
{
    std::vector<uchar>().swap(m_bits);
    m_width = m_height = m_stride = 0;
}

} // namespace morvane
