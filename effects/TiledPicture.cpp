#include "effects/TiledPicture.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <unordered_set>

namespace morvane
{

namespace
{

using TileBlock = std::shared_ptr<const quint32[]>;

// Malloc header and shared-pointer control block of one tile, for the memory figures.
constexpr qint64 kTileOverhead = 32;

bool isKeptFormat(QImage::Format f)
{
    return f == QImage::Format_RGB32 || f == QImage::Format_ARGB32 ||
           f == QImage::Format_ARGB32_Premultiplied;
}

} // namespace

struct TiledPicture::Data {
    int width = 0;
    int height = 0;
    int cols = 0;
    int rows = 0;
    QImage::Format format = QImage::Format_RGB32;
    std::vector<TileBlock> tiles; // row by row, cols * rows

    int tileWidth(int tx) const { return std::min(kTileSize, width - tx * kTileSize); }
    int tileHeight(int ty) const { return std::min(kTileSize, height - ty * kTileSize); }
};

namespace
{

bool tileEquals(const uchar* bits, qsizetype stride, int x0, int y0, int tw, int th,
                const quint32* tile)
{
    const size_t rowBytes = size_t(tw) * sizeof(quint32);
    for (int y = 0; y < th; ++y) {
        const uchar* row = bits + (y0 + y) * stride + qsizetype(x0) * 4;
        if (std::memcmp(row, tile + size_t(y) * tw, rowBytes) != 0) return false;
    }
    return true;
}

TileBlock copyTile(const uchar* bits, qsizetype stride, int x0, int y0, int tw, int th)
{
    auto block = std::make_shared_for_overwrite<quint32[]>(size_t(tw) * th);
    const size_t rowBytes = size_t(tw) * sizeof(quint32);
    for (int y = 0; y < th; ++y) {
        const uchar* row = bits + (y0 + y) * stride + qsizetype(x0) * 4;
        std::memcpy(block.get() + size_t(y) * tw, row, rowBytes);
    }
    return block;
}

} // namespace

TiledPicture TiledPicture::fromImage(const QImage& image, const TiledPicture* previous,
                                     QRect changedArea)
{
    if (image.isNull()) return {};
    QImage src = image; // shares the buffer; nothing is copied
    if (!isKeptFormat(src.format())) {
        src = image.convertToFormat(QImage::Format_RGB32);
        if (src.isNull()) throw std::bad_alloc();
    }

    auto data = std::make_shared<Data>();
    data->width = src.width();
    data->height = src.height();
    data->cols = (data->width + kTileSize - 1) / kTileSize;
    data->rows = (data->height + kTileSize - 1) / kTileSize;
    data->format = src.format();
    data->tiles.resize(size_t(data->cols) * data->rows);

    const Data* prev = previous ? previous->m_data.get() : nullptr;
    const bool sameSize = prev && prev->width == data->width && prev->height == data->height;
    const bool useHint = sameSize && !changedArea.isEmpty();
    const QRect hint = changedArea & QRect(0, 0, data->width, data->height);

    const uchar* bits = src.constBits();
    const qsizetype stride = src.bytesPerLine();
    for (int ty = 0; ty < data->rows; ++ty) {
        const int y0 = ty * kTileSize;
        const int th = data->tileHeight(ty);
        for (int tx = 0; tx < data->cols; ++tx) {
            const int x0 = tx * kTileSize;
            const int tw = data->tileWidth(tx);
            TileBlock& slot = data->tiles[size_t(ty) * data->cols + tx];

            // Only a tile of the very same place and size can be shared: after a size change
            // the edge tiles of the old picture are narrower than the tiles now there.
            const TileBlock* before = nullptr;
            if (prev && tx < prev->cols && ty < prev->rows && prev->tileWidth(tx) == tw &&
                prev->tileHeight(ty) == th)
                before = &prev->tiles[size_t(ty) * prev->cols + tx];

            if (before) {
                if (useHint && !QRect(x0, y0, tw, th).intersects(hint)) {
                    slot = *before;
                    continue;
                }
                if (tileEquals(bits, stride, x0, y0, tw, th, before->get())) {
                    slot = *before;
                    continue;
                }
            }
            slot = copyTile(bits, stride, x0, y0, tw, th);
        }
    }

    TiledPicture result;
    result.m_data = std::move(data);
    return result;
}

int TiledPicture::width() const
{
    return m_data ? m_data->width : 0;
}
int TiledPicture::height() const
{
    return m_data ? m_data->height : 0;
}
QImage::Format TiledPicture::format() const
{
    return m_data ? m_data->format : QImage::Format_Invalid;
}
int TiledPicture::tileCount() const
{
    return m_data ? int(m_data->tiles.size()) : 0;
}

int TiledPicture::sharedTileCount(const TiledPicture& other) const
{
    if (!m_data || !other.m_data) return 0;
    const Data& a = *m_data;
    const Data& b = *other.m_data;
    int shared = 0;
    for (int ty = 0; ty < std::min(a.rows, b.rows); ++ty)
        for (int tx = 0; tx < std::min(a.cols, b.cols); ++tx)
            if (a.tiles[size_t(ty) * a.cols + tx] == b.tiles[size_t(ty) * b.cols + tx]) ++shared;
    return shared;
}

QImage TiledPicture::toImage() const
{
    QImage image;
    toImage(image);
    return image;
}

void TiledPicture::toImage(QImage& reuse, const TiledPicture* reuseHolds) const
{
    if (!m_data) {
        reuse = QImage();
        return;
    }
    const Data& d = *m_data;
    if (reuse.width() != d.width || reuse.height() != d.height || reuse.format() != d.format) {
        reuse = QImage(d.width, d.height, d.format);
        reuseHolds = nullptr;
        if (reuse.isNull()) return;
    }
    const Data* held = reuseHolds ? reuseHolds->m_data.get() : nullptr;
    if (held && (held->width != d.width || held->height != d.height)) held = nullptr;
    if (held == &d) return;

    uchar* bits = reuse.bits(); // detaches a shared buffer, keeping its pixels
    if (!bits) {
        reuse = QImage();
        return;
    }
    const qsizetype stride = reuse.bytesPerLine();
    for (int ty = 0; ty < d.rows; ++ty) {
        const int y0 = ty * kTileSize;
        const int th = d.tileHeight(ty);
        for (int tx = 0; tx < d.cols; ++tx) {
            const size_t index = size_t(ty) * d.cols + tx;
            if (held && held->tiles[index] == d.tiles[index]) continue;
            const int tw = d.tileWidth(tx);
            const quint32* tile = d.tiles[index].get();
            const size_t rowBytes = size_t(tw) * sizeof(quint32);
            for (int y = 0; y < th; ++y)
                std::memcpy(bits + (y0 + y) * stride + qsizetype(tx) * kTileSize * 4,
                            tile + size_t(y) * tw, rowBytes);
        }
    }
}

qint64 TiledPicture::heldBytes(const QList<TiledPicture>& pictures)
{
    std::unordered_set<const void*> seen;
    qint64 bytes = 0;
    for (const TiledPicture& picture : pictures) {
        const Data* d = picture.m_data.get();
        if (!d || !seen.insert(d).second) continue;
        bytes += qint64(sizeof(Data)) + qint64(d->tiles.capacity()) * qint64(sizeof(TileBlock));
        for (int ty = 0; ty < d->rows; ++ty)
            for (int tx = 0; tx < d->cols; ++tx) {
                const quint32* tile = d->tiles[size_t(ty) * d->cols + tx].get();
                if (seen.insert(tile).second)
                    bytes += qint64(d->tileWidth(tx)) * d->tileHeight(ty) * 4 + kTileOverhead;
            }
    }
    return bytes;
}

} // namespace morvane
