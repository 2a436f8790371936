#include "effects/TileVault.h"

#include "base/Folders.h"
#include "base/MachineSettings.h"
#include "base/PixelMemory.h"
#include "effects/ChunkCodec.h"

#include <QDir>
#include <QFile>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <limits>
#include <new>
#include <optional>
#include <sys/mman.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace morvane
{

namespace
{

// After the disk refused a write, spilling is tried again this much later.
constexpr auto kRetryAfterRefusal = std::chrono::seconds(5);
std::chrono::steady_clock::time_point refusedAt;

// Room for a chunk's packed form. Every chunk of one size asks for the same room, so the buffers
// the pool keeps serve the next chunk, packed or read back from the spill file.
std::shared_ptr<PixelBuffer> packingRoom(qsizetype size)
{
    auto buffer =
        std::make_shared<PixelBuffer>(chunkcodec::packedBound(size), PixelInit::Uninitialized);
    return buffer->isNull() ? nullptr : buffer;
}

// A packed form kept in memory gives the pages past its end back to the system.
void releaseTail(const PixelBuffer& buffer, qsizetype used)
{
    const quintptr page = quintptr(sysconf(_SC_PAGE_SIZE));
    const quintptr from = (quintptr(buffer.data()) + quintptr(used) + page - 1) & ~(page - 1);
    const quintptr to = (quintptr(buffer.data()) + quintptr(buffer.size())) & ~(page - 1);
    if (to > from) madvise(reinterpret_cast<void*>(from), size_t(to - from), MADV_DONTNEED);
}

bool writeAt(int fd, const uchar* data, qint64 length, qint64 offset)
{
    qint64 written = 0;
    while (written < length) {
        const ssize_t n =
            ::pwrite(fd, data + written, size_t(length - written), off_t(offset + written));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        written += n;
    }
    return true;
}

} // namespace

// ---- the vault ----

TileVault& TileVault::instance()
{
    // Never destroyed: chunks may outlive every other static object at exit.
    static TileVault* vault = new TileVault();
    return *vault;
}

TileVault::TileVault() : m_budgets(defaultBudgets())
{
    if (const auto bytes = megabytesSetting("MORVANE_SPILL_MB")) m_spillLimit = *bytes;
    // A worker waiting between tries hears of the program's end at once.
    m_worker.setCancelHandler([this] {
        const std::lock_guard lock(m_mutex);
        m_wake.notify_all();
        m_idle.notify_all();
    });
}

qint64 TileVault::defaultSpillLimit(const QString& folder, qint64 held)
{
    if (const auto bytes = megabytesSetting("MORVANE_SPILL_MB")) return *bytes;
    struct statvfs disk {
    };
    if (::statvfs(QFile::encodeName(folder).constData(), &disk) != 0) return 0;
    const qint64 total = qint64(disk.f_blocks) * qint64(disk.f_frsize);
    const qint64 free = qint64(disk.f_bavail) * qint64(disk.f_frsize);
    // Other programs, and Morvane's own saves and recovery copies, need the disk too: a twentieth
    // of it, yet never more than 2 GB, or a large disk with gigabytes free would take no step.
    const qint64 margin = qBound(qint64(256) << 20, total / 20, qint64(2) << 30);
    return qBound(qint64(0), free + held - margin, total / 4);
}

void TileVault::setSpillLimit(qint64 bytes)
{
    std::lock_guard lock(m_mutex);
    m_spillLimit = bytes >= 0 ? bytes : -1;
    m_spillLimitSet = bytes >= 0;
    m_diskRefused = false;
    wakeWorker();
}

// Called with the lock held, on the worker. The default follows the disk: it is worked out as the
// file starts, and again when a write would pass it, since room may have been freed meanwhile;
// what the file itself holds counts as its own room. Writes are tried again only a while after a
// refusal, so the disk is not asked at every chunk.
qint64 TileVault::spillLimit(qint64 wanted)
{
    if (!m_spillLimitSet && (m_spillLimit < 0 || m_stats.spilledBytes + wanted > m_spillLimit))
        m_spillLimit = defaultSpillLimit(m_spillFolder.isEmpty() ? recoveryFolder() : m_spillFolder,
                                         m_stats.spilledBytes);
    return m_spillLimit;
}

qint64 TileVault::spillRoom() const
{
    qint64 room = m_spillLimit >= 0 ? m_spillLimit - m_stats.spilledBytes
                                    : std::numeric_limits<qint64>::max();
    if (m_diskRefused) room = qMin(room, m_freedSinceRefusal);
    return qMax(qint64(0), room);
}

qint64 TileVault::unkeptBytes() const
{
    std::lock_guard lock(m_mutex);
    const qint64 over =
        m_stats.residentBytes + m_stats.packedBytes - (m_budgets.resident + m_budgets.packed);
    if (over <= 0) return 0;
    const qint64 room = spillRoom();
    return over > room ? over - room : 0;
}

TileVault::Budgets TileVault::defaultBudgets()
{
    Budgets b;
    // 0 is no budget at all: it leaves the default.
    if (const auto bytes = megabytesSetting("MORVANE_HISTORY_MEMORY_MB", 1, qint64(1) << 30))
        b.resident = *bytes;
    else if (const qint64 machine = machineMemory())
        b.resident = qMin(machine / 4, qint64(4) << 30);
    else
        b.resident = qint64(1) << 30; // a quarter of 4 GB where the system does not say
    b.packed = b.resident / 4;
    return b;
}

void TileVault::setBudgets(Budgets budgets)
{
    std::lock_guard lock(m_mutex);
    m_budgets = budgets;
    m_diskRefused = false;
    wakeWorker();
}

TileVault::Budgets TileVault::budgets() const
{
    std::lock_guard lock(m_mutex);
    return m_budgets;
}

void TileVault::setSpillFolder(const QString& folder)
{
    std::lock_guard lock(m_mutex);
    m_spillFolder = folder;
}

TileVault::Stats TileVault::stats() const
{
    std::lock_guard lock(m_mutex);
    Stats s = m_stats;
    s.spillFileBytes = m_fileEnd;
    return s;
}

void TileVault::settle()
{
    std::unique_lock lock(m_mutex);
    const auto settled = [this] { return workerGone() || (!m_busy && !hasWork()); };
    // Asked again every second: a refused disk is tried again after a while, with no event.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!settled() && std::chrono::steady_clock::now() < deadline) {
        wakeWorker();
        m_idle.wait_until(
            lock, std::min(deadline, std::chrono::steady_clock::now() + std::chrono::seconds(1)),
            settled);
    }
}

void TileVault::touch(const TileChunk* const* chunks, qsizetype count)
{
    std::lock_guard lock(m_mutex);
    for (qsizetype i = 0; i < count; ++i) {
        auto* chunk = const_cast<TileChunk*>(chunks[i]);
        ++chunk->m_uses;
        if (chunk->m_inResident)
            m_residentLru.splice(m_residentLru.end(), m_residentLru, chunk->m_residentAt);
    }
}

void TileVault::add(TileChunk* chunk)
{
    std::unique_lock lock(m_mutex);
    ++m_stats.chunks;
    m_stats.residentBytes += chunk->m_size;
    chunk->m_residentAt = m_residentLru.insert(m_residentLru.end(), chunk);
    chunk->m_inResident = true;
    if (!overBudget()) return;
    wakeWorker();
    // Steps recorded faster than the worker packs them would run past the budget without end:
    // well past it, the recording waits for the worker to catch up.
    if (farPastBudget())
        m_idle.wait_for(lock, std::chrono::seconds(10),
                        [this] { return !farPastBudget() || !hasWork() || workerGone(); });
}

bool TileVault::farPastBudget() const
{
    return m_stats.residentBytes > m_budgets.resident + m_budgets.resident / 16 ||
           (m_stats.packedBytes > m_budgets.packed + m_budgets.packed / 2 && mustSpill());
}

void TileVault::forget(TileChunk* chunk)
{
    std::lock_guard lock(m_mutex);
    --m_stats.chunks;
    if (chunk->m_inResident) {
        m_residentLru.erase(chunk->m_residentAt);
        m_stats.residentBytes -= chunk->m_size;
    }
    if (chunk->m_inPacked) {
        m_packedLru.erase(chunk->m_packedAt);
        m_stats.packedBytes -= chunk->m_packedLength;
    }
    if (chunk->m_fileOffset >= 0) {
        m_stats.spilledBytes -= chunk->m_fileLength;
        if (m_diskRefused) m_freedSinceRefusal += chunk->m_fileLength;
        freeExtent(chunk->m_fileOffset, chunk->m_fileLength);
    }
}

void TileVault::makeResident(TileChunk* chunk, std::shared_ptr<const uchar> bytes, QImage picture)
{
    if (chunk->m_resident) return; // another reader was first
    chunk->m_resident = std::move(bytes);
    chunk->m_picture = std::move(picture);
    chunk->m_residentAt = m_residentLru.insert(m_residentLru.end(), chunk);
    chunk->m_inResident = true;
    m_stats.residentBytes += chunk->m_size;
    ++m_stats.reloads;
    if (overBudget()) wakeWorker();
}

void TileVault::dropResident(TileChunk* chunk)
{
    if (!chunk->m_inResident) return;
    m_residentLru.erase(chunk->m_residentAt);
    chunk->m_inResident = false;
    chunk->m_resident.reset();
    chunk->m_picture = QImage();
    m_stats.residentBytes -= chunk->m_size;
}

void TileVault::dropPacked(TileChunk* chunk)
{
    if (!chunk->m_inPacked) return;
    m_packedLru.erase(chunk->m_packedAt);
    chunk->m_inPacked = false;
    m_stats.packedBytes -= chunk->m_packedLength;
    chunk->m_packed.reset();
    chunk->m_packedLength = 0;
}

bool TileVault::overBudget() const
{
    return m_stats.residentBytes > m_budgets.resident || m_stats.packedBytes > m_budgets.packed;
}

bool TileVault::hasWork() const
{
    if (!m_released.empty()) return true;
    if (m_stats.residentBytes > m_budgets.resident && !m_residentLru.empty()) return true;
    return mustSpill();
}

bool TileVault::mayWrite() const
{
    // Space given back since the refusal (steps given up) is worth a try at once.
    return !m_diskRefused || (m_freedSinceRefusal > 0 && m_released.empty()) ||
           std::chrono::steady_clock::now() - refusedAt > kRetryAfterRefusal;
}

bool TileVault::mustSpill() const
{
    return m_stats.packedBytes > m_budgets.packed && !m_packedLru.empty() && mayWrite();
}

void TileVault::wakeWorker()
{
    if (m_workerQueued) {
        m_wake.notify_all(); // it may wait between tries
        return;
    }
    if (m_workerRefused || !hasWork()) return;
    m_workerQueued = m_worker.run([this](const CancelToken& stop) { work(stop); });
    // Program end: nothing is packed any more, and nobody waits for it.
    m_workerRefused = !m_workerQueued;
    if (m_workerRefused) m_idle.notify_all();
}

bool TileVault::workerGone() const
{
    return m_workerRefused || m_worker.isCanceled();
}

// The worker task: runs while there is work, then ends; the next chunk recorded or read back past
// the budget, or the next extent given up, starts another.
void TileVault::work(const CancelToken& stop)
{
    std::unique_lock lock(m_mutex);
    while (!stop.canceled() && hasWork())
        if (!workStep(lock) && !stop.canceled())
            m_wake.wait_for(lock, std::chrono::milliseconds(200));
    m_workerQueued = false;
    m_idle.notify_all();
}

bool TileVault::workStep(std::unique_lock<std::mutex>& lock)
{
    m_busy = true;
    // Space given back first, so that spilling can reuse it; then spilling: it takes little
    // processor time, and compressing feeds it.
    bool progressed = true;
    if (!m_released.empty())
        giveBackReleased(lock);
    else
        progressed = mustSpill() ? spillOldest(lock) : compressOldest(lock);
    m_busy = false;
    m_idle.notify_all();
    return progressed;
}

// Chunks and pixel memory are let go with the lock released: the last owner of a chunk takes the
// lock again to leave the vault.
template <typename... Held> void releaseUnlocked(std::unique_lock<std::mutex>& lock, Held&... held)
{
    lock.unlock();
    (held.reset(), ...);
    lock.lock();
}

// The least recently used chunk in memory gives up its pixels: packed into memory while the
// packed chunks leave room, else straight into the spill file, unless a packed or spilled form
// of it is there already. A chunk read while it was being packed keeps its pixels for now.
bool TileVault::compressOldest(std::unique_lock<std::mutex>& lock)
{
    // Pixels brought back from a packed or spilled form go first, oldest first: letting them go
    // costs nothing, while undoing through spilled steps brings one back far faster than a
    // chunk is packed, and memory would run well past the budget meanwhile.
    std::shared_ptr<TileChunk> chunk;
    for (TileChunk* candidate : m_residentLru)
        if ((candidate->m_inPacked || candidate->m_fileOffset >= 0) &&
            (chunk = candidate->weak_from_this().lock()))
            break; // a dying chunk is skipped
    if (!chunk)
        for (TileChunk* candidate : m_residentLru)
            if ((chunk = candidate->weak_from_this().lock())) break;
    if (!chunk) return false;
    std::shared_ptr<const uchar> bytes = chunk->m_resident;
    std::optional<QImage> picture = chunk->m_picture;
    if (chunk->m_inPacked || chunk->m_fileOffset >= 0) {
        dropResident(chunk.get());
        releaseUnlocked(lock, bytes, picture, chunk);
        return true;
    }
    const qsizetype size = chunk->m_size;
    const quint64 uses = chunk->m_uses;
    lock.unlock();
    std::shared_ptr<PixelBuffer> packed = packingRoom(size);
    const qsizetype length = packed ? chunkcodec::pack(bytes.get(), size, packed->data()) : 0;
    lock.lock();
    if (!packed) {
        releaseUnlocked(lock, bytes, picture, chunk);
        return false;
    }
    ++m_stats.compressions;
    qint64 offset = -1;
    if (m_stats.packedBytes + length > m_budgets.packed && mayWrite())
        offset = writeSpill(lock, packed->data(), length);
    if (offset >= 0) {
        chunk->m_fileOffset = offset;
        chunk->m_fileLength = length;
        m_stats.spilledBytes += length;
        ++m_stats.spills;
    } else {
        releaseTail(*packed, length);
        chunk->m_packed = packed;
        chunk->m_packedLength = length;
        chunk->m_packedAt = m_packedLru.insert(m_packedLru.end(), chunk.get());
        chunk->m_inPacked = true;
        m_stats.packedBytes += length;
    }
    if (chunk->m_uses == uses) dropResident(chunk.get());
    releaseUnlocked(lock, bytes, picture, packed, chunk);
    return true;
}

// The oldest packed chunk in memory goes to the spill file. When the disk refuses, it stays
// where it is, and spilling waits a while.
bool TileVault::spillOldest(std::unique_lock<std::mutex>& lock)
{
    std::shared_ptr<TileChunk> chunk;
    for (TileChunk* candidate : m_packedLru)
        if ((chunk = candidate->weak_from_this().lock())) break;
    if (!chunk) return false;
    std::shared_ptr<const PixelBuffer> packed = chunk->m_packed;
    const qsizetype length = chunk->m_packedLength;
    const qint64 offset = writeSpill(lock, packed->data(), length);
    if (offset >= 0 && chunk->m_inPacked) {
        chunk->m_fileOffset = offset;
        chunk->m_fileLength = length;
        m_stats.spilledBytes += length;
        dropPacked(chunk.get());
        ++m_stats.spills;
    } else if (offset >= 0) {
        freeExtent(offset, length);
    }
    releaseUnlocked(lock, packed, chunk);
    return offset >= 0;
}

// Called with the lock held, which is let go while the bytes are written. The offset they went
// to, or -1 when the disk refused them.
qint64 TileVault::writeSpill(std::unique_lock<std::mutex>& lock, const uchar* data, qint64 length)
{
    if (!openSpillFile() || m_stats.spilledBytes + length > spillLimit(length)) {
        noteRefusal();
        return -1;
    }
    const qint64 offset = allocateExtent(length);
    const int fd = m_spillFd;
    lock.unlock();
    const bool ok = writeAt(fd, data, length, offset);
    lock.lock();
    if (!ok) {
        freeExtent(offset, length);
        noteRefusal();
        return -1;
    }
    m_diskRefused = false;
    m_freedSinceRefusal = 0;
    return offset;
}

void TileVault::noteRefusal()
{
    m_diskRefused = true;
    m_freedSinceRefusal = 0;
    refusedAt = std::chrono::steady_clock::now();
    ++m_stats.failedSpills;
}

bool TileVault::openSpillFile()
{
    if (m_spillFd >= 0) return true;
    const QString folder = m_spillFolder.isEmpty() ? recoveryFolder() : m_spillFolder;
    if (!QDir().mkpath(folder)) return false;
    QByteArray pattern = QFile::encodeName(QDir(folder).filePath("history-XXXXXX"));
    const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0) return false;
    // Unlinked at once: the space goes back to the system however this process ends.
    ::unlink(pattern.constData());
    m_spillFd = fd;
    return true;
}

// Only the worker allocates extents, so nothing can take the released ones, nor the tail of the
// file, while their disk space goes back with the lock let go.
void TileVault::giveBackReleased(std::unique_lock<std::mutex>& lock)
{
    std::vector<std::pair<qint64, qint64>> released;
    released.swap(m_released);
    const int fd = m_spillFd;
    lock.unlock();
    for (const auto& [offset, length] : released)
        if (fd >= 0 && length > 0)
            ::fallocate(fd, FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, off_t(offset),
                        off_t(length));
    lock.lock();
    // From the end of the file down, so that a run of extents at its end all leave it.
    std::sort(released.begin(), released.end(), std::greater<>());
    const qint64 endBefore = m_fileEnd;
    for (const auto& [offset, length] : released) {
        if (length <= 0) continue;
        if (offset + length == m_fileEnd)
            m_fileEnd = offset;
        else
            m_freeExtents.emplace(length, offset);
    }
    if (m_fileEnd < endBefore && fd >= 0) {
        const qint64 end = m_fileEnd;
        lock.unlock();
        if (::ftruncate(fd, off_t(end)) != 0) {
            // The length stays; the next write past it overwrites the tail.
        }
        lock.lock();
    }
}

qint64 TileVault::allocateExtent(qint64 length)
{
    const auto fit = m_freeExtents.lower_bound(length);
    if (fit != m_freeExtents.end()) {
        const qint64 offset = fit->second, spare = fit->first - length;
        m_freeExtents.erase(fit);
        if (spare > 0) m_freeExtents.emplace(spare, offset + length);
        return offset;
    }
    const qint64 offset = m_fileEnd;
    m_fileEnd += length;
    return offset;
}

// The extent goes back through the worker, like every extent given up: see giveBackReleased.
void TileVault::freeExtent(qint64 offset, qint64 length)
{
    m_released.emplace_back(offset, length);
    wakeWorker();
}

std::shared_ptr<const PixelBuffer>
TileVault::readExtent(qint64 offset, qint64 length, qsizetype capacity, ChunkFailure& failure) const
{
    auto buffer = std::make_shared<PixelBuffer>(qMax(capacity, length), PixelInit::Uninitialized);
    if (buffer->isNull()) {
        failure.trouble = ChunkTrouble::OutOfMemory;
        return {};
    }
    qint64 done = 0;
    while (done < length) {
        const ssize_t n =
            ::pread(m_spillFd, buffer->data() + done, size_t(length - done), off_t(offset + done));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            failure = {ChunkTrouble::ReadError, errno};
            return {};
        }
        if (n == 0) {
            failure.trouble = ChunkTrouble::CutShort;
            return {};
        }
        done += n;
    }
    return buffer;
}

void TileVault::setReadBackRefused(bool refused)
{
    m_readBackRefused = refused;
}

} // namespace morvane
