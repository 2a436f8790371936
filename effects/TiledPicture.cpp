#include "effects/TiledPicture.h"

#include "image/PixelMemory.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <unordered_set>

namespace morvane
{

namespace
{

// Malloc header and shared-pointer control block of one tile, for the memory figures.
constexpr qint64 kTileOverhead = 32;

bool isKeptFormat(QImage::Format f)
{
    return f == QImage::Format_RGB32 || f == QImage::Format_ARGB32 ||
           f == QImage::Format_ARGB32_Premultiplied;
}

// One tile's pixels: rows of the tile's width, `stride` pixels apart. The storage is a block of
// its own, a part of a pooled block of several tiles, or a part of a whole picture; the pointer
// keeps whichever it is alive.
struct Tile {
    std::shared_ptr<const quint32> pixels;
    qsizetype stride = 0;
};

} // namespace

struct TiledPicture::Data {
    int width = 0;
    int height = 0;
    int cols = 0;
    int rows = 0;
    QImage::Format format = QImage::Format_RGB32;
    std::vector<Tile> tiles; // row by row, cols * rows
    QImage whole;            // the picture every tile lies in, when the snapshot kept one

    int tileWidth(int tx) const { return std::min(kTileSize, width - tx * kTileSize); }
    int tileHeight(int ty) const { return std::min(kTileSize, height - ty * kTileSize); }
};

namespace
{

struct Source {
    const uchar* bits;
    qsizetype stride; // bytes
    const quint32* at(int x, int y) const
    {
        return reinterpret_cast<const quint32*>(bits + y * stride + qsizetype(x) * 4);
    }
};

bool tileEquals(const Source& src, int x0, int y0, int tw, int th, const Tile& tile)
{
    const size_t rowBytes = size_t(tw) * sizeof(quint32);
    for (int y = 0; y < th; ++y)
        if (std::memcmp(src.at(x0, y0 + y), tile.pixels.get() + y * tile.stride, rowBytes) != 0)
            return false;
    return true;
}

void copyTileRows(const Source& src, int x0, int y0, int tw, int th, quint32* out)
{
    const size_t rowBytes = size_t(tw) * sizeof(quint32);
    for (int y = 0; y < th; ++y)
        std::memcpy(out + size_t(y) * tw, src.at(x0, y0 + y), rowBytes);
}

// Where the changed tiles get their storage. Every tile changed: the picture itself is kept.
// Enough pixels to fill a pooled buffer: one block for them all. Otherwise a block per tile.
class TileStore
{
public:
    TileStore(const QImage& src, qsizetype changedPixels, bool everyTile)
    {
        if (everyTile) {
            m_picture = std::make_shared<const QImage>(src);
        } else if (changedPixels * 4 >= PixelPool::kPooledMinimum) {
            auto block = std::make_shared<PixelBuffer>(changedPixels * 4, PixelInit::Uninitialized);
            if (block->isNull()) throw std::bad_alloc();
            m_block = std::move(block);
        }
    }

    const QImage* picture() const { return m_picture.get(); }

    Tile take(const Source& src, int x0, int y0, int tw, int th)
    {
        if (m_picture)
            return {std::shared_ptr<const quint32>(m_picture, src.at(x0, y0)), src.stride / 4};
        if (m_block) {
            quint32* out = reinterpret_cast<quint32*>(m_block->data()) + m_used;
            m_used += qsizetype(tw) * th;
            copyTileRows(src, x0, y0, tw, th, out);
            return {std::shared_ptr<const quint32>(m_block, out), tw};
        }
        auto block = std::make_shared_for_overwrite<quint32[]>(size_t(tw) * th);
        copyTileRows(src, x0, y0, tw, th, block.get());
        return {std::shared_ptr<const quint32>(block, block.get()), tw};
    }

private:
    std::shared_ptr<const QImage> m_picture;
    std::shared_ptr<PixelBuffer> m_block;
    qsizetype m_used = 0; // pixels of m_block handed out
};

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
    const Source source{src.constBits(), src.bytesPerLine()};

    // First the tiles that can be shared; the rest are left empty and counted.
    qsizetype changedPixels = 0;
    int changedTiles = 0;
    for (int ty = 0; ty < data->rows; ++ty) {
        const int y0 = ty * kTileSize;
        const int th = data->tileHeight(ty);
        for (int tx = 0; tx < data->cols; ++tx) {
            const int x0 = tx * kTileSize;
            const int tw = data->tileWidth(tx);
            // Only a tile of the very same place and size can be shared: after a size change
            // the edge tiles of the old picture are narrower than the tiles now there.
            if (prev && tx < prev->cols && ty < prev->rows && prev->tileWidth(tx) == tw &&
                prev->tileHeight(ty) == th) {
                const Tile& before = prev->tiles[size_t(ty) * prev->cols + tx];
                if ((useHint && !QRect(x0, y0, tw, th).intersects(hint)) ||
                    tileEquals(source, x0, y0, tw, th, before)) {
                    data->tiles[size_t(ty) * data->cols + tx] = before;
                    continue;
                }
            }
            changedPixels += qsizetype(tw) * th;
            ++changedTiles;
        }
    }

    TileStore store(src, changedPixels, changedTiles == int(data->tiles.size()));
    if (store.picture()) data->whole = *store.picture();
    for (int ty = 0; ty < data->rows && changedTiles > 0; ++ty)
        for (int tx = 0; tx < data->cols; ++tx) {
            Tile& slot = data->tiles[size_t(ty) * data->cols + tx];
            if (!slot.pixels)
                slot = store.take(source, tx * kTileSize, ty * kTileSize, data->tileWidth(tx),
                                  data->tileHeight(ty));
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
            if (a.tiles[size_t(ty) * a.cols + tx].pixels ==
                b.tiles[size_t(ty) * b.cols + tx].pixels)
                ++shared;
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
    const Data* held = reuseHolds ? reuseHolds->m_data.get() : nullptr;
    const bool sameShape =
        reuse.width() == d.width && reuse.height() == d.height && reuse.format() == d.format;
    if (!sameShape || (held && (held->width != d.width || held->height != d.height)))
        held = nullptr;
    if (held == &d) return;
    if (!sameShape || !reuse.isDetached()) {
        if (!d.whole.isNull()) {
            reuse = d.whole; // nothing to copy: a write to it detaches it
            return;
        }
        if (held) {
            makeWritable(reuse); // patching keeps the pixels of a shared buffer
        } else {
            // Every tile is written: the old pixels are not needed.
            reuse = newPicture(d.width, d.height, d.format);
            if (reuse.isNull()) return;
        }
    }
    uchar* bits = reuse.bits();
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
            if (held && held->tiles[index].pixels == d.tiles[index].pixels) continue;
            const int tw = d.tileWidth(tx);
            const Tile& tile = d.tiles[index];
            const size_t rowBytes = size_t(tw) * sizeof(quint32);
            for (int y = 0; y < th; ++y)
                std::memcpy(bits + (y0 + y) * stride + qsizetype(tx) * kTileSize * 4,
                            tile.pixels.get() + y * tile.stride, rowBytes);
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
        bytes += qint64(sizeof(Data)) + qint64(d->tiles.capacity()) * qint64(sizeof(Tile));
        for (int ty = 0; ty < d->rows; ++ty)
            for (int tx = 0; tx < d->cols; ++tx) {
                const quint32* tile = d->tiles[size_t(ty) * d->cols + tx].pixels.get();
                if (seen.insert(tile).second)
                    bytes += qint64(d->tileWidth(tx)) * d->tileHeight(ty) * 4 + kTileOverhead;
            }
    }
    return bytes;
}

} // namespace morvane
