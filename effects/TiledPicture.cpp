#include "effects/TiledPicture.h"

#include "base/PixelMemory.h"
#include "effects/TileVault.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <unordered_map>
#include <unordered_set>

namespace morvane
{

namespace
{

bool isKeptFormat(QImage::Format f)
{
    return f == QImage::Format_RGB32 || f == QImage::Format_ARGB32 ||
           f == QImage::Format_ARGB32_Premultiplied;
}

// One tile's pixels: rows of the tile's width, `stride` pixels apart, `offset` pixels into its
// chunk. The chunk is a whole picture, a pooled block of several tiles or a block of its own;
// it may be compressed or spilled meanwhile, so the pixels are reached through a pin.
struct Tile {
    std::shared_ptr<TileChunk> chunk;
    qsizetype offset = 0;
    qsizetype stride = 0;

    bool sameStorage(const Tile& other) const
    {
        return chunk == other.chunk && offset == other.offset;
    }
};

// Keeps the chunk last read in memory while a loop goes over tiles, which mostly come from the
// same few chunks one after another.
class Pins
{
public:
    const quint32* pixels(const Tile& tile)
    {
        if (tile.chunk.get() != m_chunk) {
            m_bytes = tile.chunk->pin();
            m_chunk = tile.chunk.get();
        }
        return m_bytes ? reinterpret_cast<const quint32*>(m_bytes.get()) + tile.offset : nullptr;
    }

private:
    const TileChunk* m_chunk = nullptr;
    std::shared_ptr<const uchar> m_bytes;
};

} // namespace

struct TiledPicture::Data {
    int width = 0;
    int height = 0;
    int cols = 0;
    int rows = 0;
    QImage::Format format = QImage::Format_RGB32;
    std::vector<Tile> tiles;          // row by row, cols * rows
    std::shared_ptr<TileChunk> whole; // the picture every tile lies in, when the snapshot kept one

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

bool tileEquals(const Source& src, int x0, int y0, int tw, int th, const quint32* tile,
                qsizetype tileStride)
{
    if (!tile) return false; // unreadable: the tile is taken anew
    const size_t rowBytes = size_t(tw) * sizeof(quint32);
    for (int y = 0; y < th; ++y)
        if (std::memcmp(src.at(x0, y0 + y), tile + y * tileStride, rowBytes) != 0) return false;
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
// A block becomes a chunk only once it is filled, so the history's worker never reads it half
// written.
class TileStore
{
public:
    TileStore(const QImage& src, qsizetype changedPixels, bool everyTile)
    {
        if (everyTile) {
            m_picture = TileChunk::fromPicture(src);
        } else if (changedPixels * 4 >= PixelPool::kPooledMinimum) {
            m_block = std::make_shared<PixelBuffer>(changedPixels * 4, PixelInit::Uninitialized);
            if (m_block->isNull()) throw std::bad_alloc();
        }
    }

    const std::shared_ptr<TileChunk>& picture() const { return m_picture; }

    void take(const Source& src, int x0, int y0, int tw, int th, Tile& slot)
    {
        if (m_picture) {
            slot = {m_picture, (y0 * src.stride) / 4 + x0, src.stride / 4};
        } else if (m_block) {
            slot = {nullptr, m_used, tw};
            m_used += qsizetype(tw) * th;
            copyTileRows(src, x0, y0, tw, th,
                         reinterpret_cast<quint32*>(m_block->data()) + slot.offset);
            m_inBlock.push_back(&slot);
        } else {
            auto block = std::make_shared_for_overwrite<quint32[]>(size_t(tw) * th);
            copyTileRows(src, x0, y0, tw, th, block.get());
            const std::shared_ptr<const uchar> bytes(block, reinterpret_cast<uchar*>(block.get()));
            slot = {TileChunk::fromBytes(bytes, qsizetype(tw) * th * 4), 0, tw};
        }
    }

    // Hands the filled block to the tiles that lie in it.
    void finish()
    {
        if (!m_block) return;
        const std::shared_ptr<const uchar> bytes(m_block, m_block->data());
        const std::shared_ptr<TileChunk> chunk = TileChunk::fromBytes(bytes, m_used * 4);
        for (Tile* slot : m_inBlock)
            slot->chunk = chunk;
    }

private:
    std::shared_ptr<TileChunk> m_picture;
    std::shared_ptr<PixelBuffer> m_block;
    std::vector<Tile*> m_inBlock;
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
    Pins pins;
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
                    tileEquals(source, x0, y0, tw, th, pins.pixels(before), before.stride)) {
                    data->tiles[size_t(ty) * data->cols + tx] = before;
                    continue;
                }
            }
            changedPixels += qsizetype(tw) * th;
            ++changedTiles;
        }
    }

    TileStore store(src, changedPixels, changedTiles == int(data->tiles.size()));
    data->whole = store.picture();
    for (int ty = 0; ty < data->rows && changedTiles > 0; ++ty)
        for (int tx = 0; tx < data->cols; ++tx) {
            Tile& slot = data->tiles[size_t(ty) * data->cols + tx];
            if (!slot.chunk)
                store.take(source, tx * kTileSize, ty * kTileSize, data->tileWidth(tx),
                           data->tileHeight(ty), slot);
        }
    store.finish();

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
            if (a.tiles[size_t(ty) * a.cols + tx].sameStorage(b.tiles[size_t(ty) * b.cols + tx]))
                ++shared;
    return shared;
}

void TiledPicture::touch() const
{
    if (!m_data) return;
    std::vector<const TileChunk*> chunks;
    for (const Tile& tile : m_data->tiles)
        if (chunks.empty() || chunks.back() != tile.chunk.get()) chunks.push_back(tile.chunk.get());
    TileVault::instance().touch(chunks.data(), qsizetype(chunks.size()));
}

QImage TiledPicture::toImage() const
{
    QImage image;
    toImage(image);
    return image;
}

bool TiledPicture::toImage(QImage& reuse, const TiledPicture* reuseHolds,
                           ChunkFailure* failure) const
{
    ChunkFailure ignored;
    ChunkFailure& why = failure ? *failure : ignored;
    if (!m_data) {
        reuse = QImage();
        return true;
    }
    const Data& d = *m_data;
    const Data* held = reuseHolds ? reuseHolds->m_data.get() : nullptr;
    const bool sameShape =
        reuse.width() == d.width && reuse.height() == d.height && reuse.format() == d.format;
    if (!sameShape || (held && (held->width != d.width || held->height != d.height)))
        held = nullptr;
    if (held == &d) return true;
    const bool newBuffer = !sameShape || !reuse.isDetached();
    std::unordered_map<const TileChunk*, std::shared_ptr<const uchar>> pins;
    if (newBuffer && d.whole) {
        std::shared_ptr<const uchar> pinned = d.whole->pin(&why);
        if (!pinned) return false;
        // Nothing to copy: a write to the picture detaches it.
        const QImage whole = d.whole->picture();
        if (!whole.isNull()) {
            reuse = whole;
            return true;
        }
        // Let go by the history's worker meanwhile: the pixels pinned are copied instead.
        pins.emplace(d.whole.get(), std::move(pinned));
    }

    // Every tile to write is read back first, so a step that cannot be read leaves `reuse` as it
    // was. Each chunk is pinned once, however many tiles lie in it.
    std::vector<const quint32*> pixels(d.tiles.size(), nullptr);
    const TileChunk* lastChunk = nullptr;
    const uchar* lastBytes = nullptr;
    for (size_t index = 0; index < d.tiles.size(); ++index) {
        const Tile& tile = d.tiles[index];
        if (held && held->tiles[index].sameStorage(tile)) continue;
        if (tile.chunk.get() != lastChunk) { // tiles of one chunk mostly come in a row
            auto [at, fresh] = pins.try_emplace(tile.chunk.get());
            if (fresh) at->second = tile.chunk->pin(&why);
            if (!at->second) return false; // memory ran out, or the spill file could not be read
            lastChunk = tile.chunk.get();
            lastBytes = at->second.get();
        }
        pixels[index] = reinterpret_cast<const quint32*>(lastBytes) + tile.offset;
    }

    QImage target = reuse;
    if (newBuffer) {
        if (held) {
            makeWritable(target); // patching keeps the pixels of a shared buffer
        } else {
            // Every tile is written: the old pixels are not needed.
            target = newPicture(d.width, d.height, d.format);
        }
        if (target.isNull() || target.isDetached() == false) {
            why.trouble = ChunkTrouble::OutOfMemory;
            return false;
        }
    } else {
        reuse = QImage(); // `target` is the one owner of the buffer while it is written
    }
    uchar* bits = target.bits();
    const qsizetype stride = target.bytesPerLine();
    for (int ty = 0; ty < d.rows; ++ty) {
        const int y0 = ty * kTileSize;
        const int th = d.tileHeight(ty);
        for (int tx = 0; tx < d.cols; ++tx) {
            const size_t index = size_t(ty) * d.cols + tx;
            const quint32* from = pixels[index];
            if (!from) continue;
            const Tile& tile = d.tiles[index];
            const size_t rowBytes = size_t(d.tileWidth(tx)) * sizeof(quint32);
            for (int y = 0; y < th; ++y)
                std::memcpy(bits + (y0 + y) * stride + qsizetype(tx) * kTileSize * 4,
                            from + y * tile.stride, rowBytes);
        }
    }
    reuse = std::move(target);
    return true;
}

qint64 TiledPicture::heldBytes(const QList<TiledPicture>& pictures)
{
    std::unordered_set<const void*> seen;
    qint64 bytes = 0;
    for (const TiledPicture& picture : pictures) {
        const Data* d = picture.m_data.get();
        if (!d || !seen.insert(d).second) continue;
        bytes += qint64(sizeof(Data)) + qint64(d->tiles.capacity()) * qint64(sizeof(Tile));
        for (const Tile& tile : d->tiles)
            if (seen.insert(tile.chunk.get()).second)
                bytes += tile.chunk->memoryBytes() + qint64(sizeof(TileChunk));
    }
    return bytes;
}

std::pair<qint64, qint64> TiledPicture::exclusiveBytes(const TiledPicture& picture,
                                                       const QList<TiledPicture>& others)
{
    const Data* d = picture.m_data.get();
    if (!d) return {0, 0};
    std::unordered_set<const TileChunk*> used;
    for (const TiledPicture& other : others)
        if (const Data* o = other.m_data.get(); o && o != d)
            for (const Tile& tile : o->tiles)
                used.insert(tile.chunk.get());
    qint64 memory = 0, spilled = 0;
    std::unordered_set<const TileChunk*> counted;
    for (const Tile& tile : d->tiles)
        if (!used.count(tile.chunk.get()) && counted.insert(tile.chunk.get()).second) {
            memory += tile.chunk->memoryBytes();
            spilled += tile.chunk->spilledBytes();
        }
    return {memory, spilled};
}

} // namespace morvane
