// The chunks that hold a history step's tiles: made from a picture or from bytes, and pinned
// back into memory (from their packed form or the spill file) when a step is shown.

#include "base/PixelMemory.h"
#include "effects/ChunkCodec.h"
#include "effects/TileVault.h"

#include <new>

namespace morvane
{

namespace
{

// Fresh memory for `size` bytes: pooled for big chunks, the heap for single tiles.
std::shared_ptr<uchar> freshBytes(qsizetype size)
{
    if (size >= PixelPool::kPooledMinimum) {
        auto buffer = std::make_shared<PixelBuffer>(size, PixelInit::Uninitialized);
        if (buffer->isNull()) return {};
        // The returned pointer aims at the bytes but shares ownership of the PixelBuffer, which
        // lives until the last holder lets go.
        return std::shared_ptr<uchar>(buffer, buffer->data());
    }
    try {
        auto block = std::make_shared_for_overwrite<uchar[]>(size_t(size));
        return std::shared_ptr<uchar>(block, block.get());
    } catch (const std::bad_alloc&) {
        return {};
    }
}

} // namespace

std::shared_ptr<TileChunk> TileChunk::fromPicture(const QImage& picture)
{
    std::shared_ptr<TileChunk> chunk(new TileChunk());
    chunk->m_size = picture.sizeInBytes();
    chunk->m_pictureWidth = picture.width();
    chunk->m_pictureHeight = picture.height();
    chunk->m_pictureFormat = picture.format();
    auto held = std::make_shared<const QImage>(picture);
    // The copied handle shares the picture's pixels and keeps them alive; constBits, unlike bits,
    // does not detach it.
    chunk->m_resident = std::shared_ptr<const uchar>(held, held->constBits());
    chunk->m_picture = picture;
    // Comes last: add counts m_size, and the worker it may wake takes hold of the chunk through
    // weak_from_this, which needs the shared_ptr to exist.
    TileVault::instance().add(chunk.get());
    return chunk;
}

std::shared_ptr<TileChunk> TileChunk::fromBytes(std::shared_ptr<const uchar> bytes, qsizetype size)
{
    std::shared_ptr<TileChunk> chunk(new TileChunk());
    chunk->m_size = size;
    chunk->m_resident = std::move(bytes);
    TileVault::instance().add(chunk.get());
    return chunk;
}

TileChunk::~TileChunk()
{
    // forget takes the vault's lock, so the last owner must not let go of a chunk while holding
    // it.
    TileVault::instance().forget(this);
}

qint64 TileChunk::memoryBytes() const
{
    std::lock_guard lock(TileVault::instance().m_mutex);
    // A chunk read back keeps its packed form, so both parts can count at once.
    return (m_resident ? m_size : 0) + (m_packed ? m_packedLength : 0);
}

qint64 TileChunk::spilledBytes() const
{
    std::lock_guard lock(TileVault::instance().m_mutex);
    return m_fileOffset >= 0 ? m_fileLength : 0;
}

std::shared_ptr<const uchar> TileChunk::pin(ChunkFailure* failure)
{
    ChunkFailure ignored;
    ChunkFailure& why = failure ? *failure : ignored;
    TileVault& vault = TileVault::instance();
    std::unique_lock lock(vault.m_mutex);
    // compressOldest compares this count before and after packing, and keeps the pixels if it has
    // changed.
    ++m_uses;
    if (m_resident) {
        if (m_inResident)
            vault.m_residentLru.splice(vault.m_residentLru.end(), vault.m_residentLru,
                                       m_residentAt);
        return m_resident;
    }
    // Copied under the lock, so the packed bytes survive if the worker spills them meanwhile. A
    // file extent stays put until the chunk is destroyed, so its offset also holds unlocked.
    std::shared_ptr<const PixelBuffer> packed = m_packed;
    const qint64 offset = m_fileOffset;
    const qint64 length = packed ? m_packedLength : m_fileLength;
    lock.unlock();
    const auto fail = [&why](ChunkTrouble trouble) {
        // The first trouble wins: a read error noted by readExtent is not replaced by Damaged.
        if (!why.failed()) why.trouble = trouble;
        return std::shared_ptr<const uchar>();
    };
    if (vault.m_readBackRefused) return fail(ChunkTrouble::OutOfMemory);
    if (!packed && offset >= 0)
        packed = vault.readExtent(offset, length, chunkcodec::packedBound(m_size), why);
    if (!packed) return fail(ChunkTrouble::Damaged); // neither in memory nor in the file

    std::shared_ptr<const uchar> bytes;
    QImage image;
    uchar* target = nullptr;
    if (isPicture()) {
        image = newPicture(m_pictureWidth, m_pictureHeight, m_pictureFormat);
        // unpack writes m_size bytes in one run, row padding included, so the new image must take
        // up exactly that many.
        if (image.isNull() || image.sizeInBytes() != m_size) return fail(ChunkTrouble::OutOfMemory);
        // Taken while image is the sole owner. After the copy below, bits would detach, and unpack
        // would fill a buffer that bytes does not point to.
        target = image.bits();
        auto held = std::make_shared<const QImage>(image);
        bytes = std::shared_ptr<const uchar>(held, held->constBits());
    } else {
        std::shared_ptr<uchar> fresh = freshBytes(m_size);
        if (!fresh) return fail(ChunkTrouble::OutOfMemory);
        target = fresh.get();
        bytes = std::move(fresh);
    }
    if (!chunkcodec::unpack(packed->data(), length, target, m_size))
        return fail(ChunkTrouble::Damaged);
    // Let go before locking, so that freeing the buffer does not hold up the vault.
    packed.reset();
    lock.lock();
    vault.makeResident(this, std::move(bytes), image);
    // If another reader finished first, makeResident kept that reader's pixels, so the member is
    // returned and not this call's own copy. The caller's pointer keeps the pixels alive even
    // after the vault drops them.
    return m_resident;
}

QImage TileChunk::picture()
{
    // pin is given no failure record here, so a caller gets an empty image without the reason.
    if (!isPicture() || !pin()) return {};
    std::lock_guard lock(TileVault::instance().m_mutex);
    return m_picture;
}

} // namespace morvane
