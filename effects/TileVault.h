#pragma once
// The memory behind history snapshots, kept within a budget for all image windows together.
//
// Snapshot tiles live in chunks: the picture a step kept whole, the pooled block that holds a
// step's changed tiles, or a single tile's block. Tiles shared between steps share their chunk,
// so whatever happens to a chunk happens once for every step that uses it.
//
// When the chunks held in memory pass the resident budget, a background task packs the least
// recently used ones (see ChunkCodec.h) and lets their pixels go; once the packed chunks in memory
// fill the second budget, what it packs goes straight to a spill file in the recovery folder
// (unlinked at once, so nothing is left behind by a crash), in one write per chunk. Recording
// waits for the worker when it runs well past the budget, so memory stays near it. Reading a chunk
// that is not in memory brings it back, transparently. A chunk that dies gives its part of the
// spill file back to the system, on the worker. The spill file has a bound of its own; when the
// disk refuses a write or the file is at its bound, compressed chunks stay in memory, and past
// the budgets the histories give up their oldest steps (see unkeptBytes).

#include "base/TaskOwner.h"

#include <QByteArray>
#include <QImage>
#include <QString>
#include <atomic>
#include <condition_variable>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace morvane
{

class PixelBuffer;
class TileVault;

// Why a chunk could not be brought back into memory.
enum class ChunkTrouble {
    None,
    OutOfMemory,
    ReadError, // the spill file refused the read; `error` holds the system's error number
    CutShort,  // the spill file ends before the chunk does
    Damaged,   // the bytes read back do not unpack to the chunk
};
struct ChunkFailure {
    ChunkTrouble trouble = ChunkTrouble::None;
    int error = 0;
    bool failed() const { return trouble != ChunkTrouble::None; }
};

class TileChunk : public std::enable_shared_from_this<TileChunk>
{
public:
    // A chunk over the bytes of a whole picture (32 bits per pixel), sharing it.
    static std::shared_ptr<TileChunk> fromPicture(const QImage& picture);
    // A chunk over `size` bytes at `bytes`, which `owner` keeps alive.
    static std::shared_ptr<TileChunk> fromBytes(std::shared_ptr<const uchar> bytes, qsizetype size);
    ~TileChunk();
    TileChunk(const TileChunk&) = delete;
    TileChunk& operator=(const TileChunk&) = delete;

    // The chunk's bytes, brought back into memory when they were compressed or spilled; the
    // pointer keeps them alive while the caller reads. Null when memory runs out or the spill
    // file cannot be read, and then `failure`, when given, says which.
    std::shared_ptr<const uchar> pin(ChunkFailure* failure = nullptr);
    // For a chunk made from a picture: that picture (brought back like pin()); else null.
    QImage picture();
    qsizetype size() const { return m_size; }
    bool isPicture() const { return m_pictureWidth > 0; }
    // Bytes this chunk holds in memory now: its pixels when there, and its compressed form.
    qint64 memoryBytes() const;
    // Bytes it takes in the spill file.
    qint64 spilledBytes() const;

private:
    friend class TileVault;
    TileChunk() = default;

    qsizetype m_size = 0;
    int m_pictureWidth = 0;
    int m_pictureHeight = 0;
    QImage::Format m_pictureFormat = QImage::Format_Invalid;

    // Guarded by the vault's mutex.
    std::shared_ptr<const uchar> m_resident;
    QImage m_picture; // for picture chunks, while resident
    std::shared_ptr<const PixelBuffer> m_packed;
    qsizetype m_packedLength = 0;
    quint64 m_uses = 0; // counts reads and touches, so the worker sees one made while it packs
    qint64 m_fileOffset = -1;
    qint64 m_fileLength = 0;
    std::list<TileChunk*>::iterator m_residentAt;
    std::list<TileChunk*>::iterator m_packedAt;
    bool m_inResident = false;
    bool m_inPacked = false;
};

class TileVault
{
public:
    static TileVault& instance();

    struct Budgets {
        qint64 resident = 0; // uncompressed chunk bytes kept in memory
        qint64 packed = 0;   // compressed chunk bytes kept in memory
    };
    // A quarter of the machine's memory, at most 4 GB, or MORVANE_HISTORY_MEMORY_MB (decimal
    // megabytes) when set; compressed chunks may take a quarter of that again.
    static Budgets defaultBudgets();
    void setBudgets(Budgets budgets);
    Budgets budgets() const;
    // Where the spill file goes; the recovery folder unless set.
    void setSpillFolder(const QString& folder);
    // The most the spill file may hold: MORVANE_SPILL_MB (decimal megabytes) when set, else the
    // free space of the folder's disk less a margin (a twentieth of the disk, from 256 MB to
    // 2 GB), and at most a quarter of that disk; `held`, what the spill file already holds, counts
    // as free.
    static qint64 defaultSpillLimit(const QString& folder, qint64 held = 0);
    // Sets the bound in bytes; a negative one goes back to the default, worked out when the
    // spill file is made and again whenever the file would pass it.
    void setSpillLimit(qint64 bytes);

    // Memory the history chunks hold past the budgets that the spill file cannot take now (the
    // disk refused it, or the file is at its bound): the histories give up their oldest steps
    // until this is 0. Bytes the file gave back since a refusal count as room again.
    qint64 unkeptBytes() const;

    struct Stats {
        qint64 residentBytes = 0;
        qint64 packedBytes = 0;
        qint64 spilledBytes = 0;   // compressed bytes in the spill file
        qint64 spillFileBytes = 0; // the file's length, holes included
        qint64 chunks = 0;
        qint64 compressions = 0;
        qint64 spills = 0;
        qint64 reloads = 0;
        qint64 failedSpills = 0;
    };
    Stats stats() const;
    // Waits until the budgets are met or nothing more can be done.
    void settle();

    // Marks chunks as just used, so they are the last to be compressed.
    void touch(const TileChunk* const* chunks, qsizetype count);

    // For tests: while set, bringing a chunk back finds no memory for it.
    void setReadBackRefused(bool refused);

private:
    friend class TileChunk;
    TileVault();
    void add(TileChunk* chunk);
    void forget(TileChunk* chunk);
    void makeResident(TileChunk* chunk, std::shared_ptr<const uchar> bytes, QImage picture);
    void dropResident(TileChunk* chunk);
    void dropPacked(TileChunk* chunk);
    bool overBudget() const;
    bool hasWork() const;
    bool mustSpill() const;
    bool mayWrite() const;
    bool farPastBudget() const;
    // Called with the lock held: starts the worker task when there is work and none runs, or
    // wakes the one that waits.
    void wakeWorker();
    bool workerGone() const;
    void work(const CancelToken& stop);
    bool workStep(std::unique_lock<std::mutex>& lock);
    bool compressOldest(std::unique_lock<std::mutex>& lock);
    bool spillOldest(std::unique_lock<std::mutex>& lock);
    qint64 writeSpill(std::unique_lock<std::mutex>& lock, const uchar* data, qint64 length);
    void noteRefusal();
    qint64 spillLimit(qint64 wanted);
    qint64 spillRoom() const;
    bool openSpillFile();
    qint64 allocateExtent(qint64 length);
    // Called with the lock held; the extent is reused only once the worker has given it back.
    void freeExtent(qint64 offset, qint64 length);
    void giveBackReleased(std::unique_lock<std::mutex>& lock);
    std::shared_ptr<const PixelBuffer> readExtent(qint64 offset, qint64 length, qsizetype capacity,
                                                  ChunkFailure& failure) const;

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    bool m_busy = false;
    bool m_workerQueued = false;  // a worker task is queued or running
    bool m_workerRefused = false; // program end: no worker task runs any more
    Budgets m_budgets;
    Stats m_stats;
    std::list<TileChunk*> m_residentLru; // least recently used first
    std::list<TileChunk*> m_packedLru;   // compressed, in memory only; oldest first
    QString m_spillFolder;
    int m_spillFd = -1;
    qint64 m_fileEnd = 0;
    std::multimap<qint64, qint64> m_freeExtents; // length -> offset
    // Extents given up (chunks that died, writes the disk refused), given back to the system by
    // the worker: punching holes in a file the system is still writing out can take a long
    // while, and the window that closed must not wait for it. They are reused only once given
    // back.
    std::vector<std::pair<qint64, qint64>> m_released; // offset, length
    bool m_diskRefused = false;
    qint64 m_freedSinceRefusal = 0; // spilled bytes given up since the disk last refused
    qint64 m_spillLimit = -1;       // -1: the default, not worked out yet
    bool m_spillLimitSet = false;   // set by setSpillLimit rather than the default
    std::atomic<bool> m_readBackRefused{false};
    // One task at a time packs, spills and gives space back; it runs while there is work, and the
    // next event that brings work starts another. On a thread of its own: recording may wait for
    // it, and a lack of memory may keep it waiting.
    TaskOwner m_worker{"morvane history"};
};

} // namespace morvane
