#include "base/PixelMemory.h"

#include "base/TaskOwner.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <limits>
#include <mutex>
#include <new>
#include <sys/mman.h>
#include <utility>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define MORVANE_POISON(p, n) ASAN_POISON_MEMORY_REGION(p, n)
#define MORVANE_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION(p, n)
#else
#define MORVANE_POISON(p, n) ((void)(p), (void)(n))
#define MORVANE_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

namespace morvane
{

namespace
{

// Spares of all sizes together; beyond this the longest-waiting one goes.
constexpr int kMaxSpares = 6;

bool isPooledLength(qsizetype capacity)
{
    return capacity >= PixelPool::kPooledMinimum;
}

// A fresh mapping of `length` bytes (a multiple of 2 MB) starting on a 2 MB boundary: map a
// little more, then give back the unaligned ends.
uchar* mapAligned(qsizetype length)
{
    const size_t want = size_t(length) + size_t(PixelPool::kHugePage);
    void* raw = mmap(nullptr, want, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED) return nullptr;
    const auto start = reinterpret_cast<quintptr>(raw);
    const quintptr aligned =
        (start + quintptr(PixelPool::kHugePage) - 1) & ~(quintptr(PixelPool::kHugePage) - 1);
    const size_t head = size_t(aligned - start);
    const size_t tail = want - head - size_t(length);
    if (head) munmap(raw, head);
    if (tail) munmap(reinterpret_cast<void*>(aligned + quintptr(length)), tail);
    auto* p = reinterpret_cast<uchar*>(aligned);
    // Only advice: without huge pages the buffer still works, at 4 KB per fault.
    madvise(p, size_t(length), MADV_HUGEPAGE);
    return p;
}

// Faults every page in now, so that the first write to the buffer costs nothing more.
void populate(uchar* p, qsizetype length)
{
    if (madvise(p, size_t(length), MADV_POPULATE_WRITE) == 0) return;
    for (qsizetype i = 0; i < length; i += 4096) // kernels older than 5.14
        *reinterpret_cast<volatile uchar*>(p + i) = 0;
}

void unmap(uchar* p, qsizetype length)
{
    MORVANE_UNPOISON(p, size_t(length)); // the address range may be mapped again later
    munmap(p, size_t(length));
}

class Pool
{
public:
    // A buffer of exactly `length` bytes of mapping; *fresh tells whether it was never used.
    uchar* take(qsizetype length, bool* fresh)
    {
        {
            std::unique_lock lock(m_mutex);
            for (auto it = m_spares.rbegin(); it != m_spares.rend(); ++it) {
                if (it->length != length) continue;
                uchar* p = it->data;
                m_spares.erase(std::next(it).base());
                m_spareBytes -= length;
                ++m_reuses;
                noteLive(length);
                MORVANE_UNPOISON(p, size_t(length));
                *fresh = false;
                return p;
            }
        }
        uchar* p = mapAligned(length);
        if (!p) {
            // Spares of other sizes may be what stands in the way.
            PixelPool::releaseSpares();
            p = mapAligned(length);
        }
        if (!p) return nullptr;
        std::unique_lock lock(m_mutex);
        ++m_freshMappings;
        noteLive(length);
        *fresh = true;
        return p;
    }

    void give(uchar* p, qsizetype length, bool keep)
    {
        std::vector<Spare> drop;
        {
            std::unique_lock lock(m_mutex);
            --m_liveBuffers;
            m_liveBytes -= length;
            if (m_keepers == 0 || !keep) {
                drop.push_back({p, length});
            } else {
                MORVANE_POISON(p, size_t(length)); // a spare is nobody's: touching it is a fault
                m_spares.push_back({p, length});
                m_spareBytes += length;
                trim(drop);
            }
        }
        for (const Spare& s : drop)
            unmap(s.data, s.length);
    }

    void addKeeper()
    {
        std::unique_lock lock(m_mutex);
        ++m_keepers;
    }

    void removeKeeper()
    {
        bool last = false;
        {
            std::unique_lock lock(m_mutex);
            last = --m_keepers == 0;
            if (last) {
                // Nothing is made ready for nobody; a buffer being made now is waited for.
                m_requests.clear();
                m_idle.wait(lock, [this] { return !m_preparing; });
            }
        }
        if (last) releaseAll();
    }

    // Asks the worker to map and fault in a buffer of `length` after `delay`, unless a spare of
    // that size is there (or asked for) by then.
    void prepare(qsizetype length, std::chrono::milliseconds delay)
    {
        std::unique_lock lock(m_mutex);
        if (m_keepers == 0 || hasSpare(length)) return;
        for (const Request& r : m_requests)
            if (r.length == length) return;
        m_requests.push_back({length, std::chrono::steady_clock::now() + delay});
        m_wake.notify_one();
        // No task at program end: the next write maps its buffer itself.
        if (!m_workerActive)
            m_workerActive = m_worker.run([this](const CancelToken& t) { work(t); });
        if (!m_workerActive) m_requests.clear();
    }

    void releaseAll()
    {
        std::vector<Spare> drop;
        {
            std::unique_lock lock(m_mutex);
            drop.swap(m_spares);
            m_spareBytes = 0;
        }
        for (const Spare& s : drop)
            unmap(s.data, s.length);
    }

    PixelPool::Stats stats()
    {
        std::unique_lock lock(m_mutex);
        PixelPool::Stats s;
        s.spareBuffers = int(m_spares.size());
        s.spareBytes = m_spareBytes;
        s.liveBuffers = m_liveBuffers;
        s.liveBytes = m_liveBytes;
        s.freshMappings = m_freshMappings;
        s.reuses = m_reuses;
        s.keepers = m_keepers;
        return s;
    }

private:
    struct Spare {
        uchar* data;
        qsizetype length;
    };
    struct Request {
        qsizetype length;
        std::chrono::steady_clock::time_point due;
    };

    bool hasSpare(qsizetype length) const
    {
        return std::any_of(m_spares.begin(), m_spares.end(),
                           [&](const Spare& s) { return s.length == length; });
    }

    // The worker: one request at a time, each at its time, skipped when no longer wanted. It
    // ends when none is left; the next request starts it again.
    void work(const CancelToken& token)
    {
        std::unique_lock lock(m_mutex);
        while (!m_requests.empty() && !token.canceled()) {
            const Request next = m_requests.front();
            if (m_wake.wait_until(lock, next.due, [&] {
                    return m_requests.empty() || m_requests.front().length != next.length;
                }))
                continue; // withdrawn while waiting
            m_requests.pop_front();
            if (m_keepers == 0 || hasSpare(next.length) || token.canceled()) continue;
            m_preparing = true;
            lock.unlock();
            uchar* p = mapAligned(next.length);
            if (p) populate(p, next.length);
            if (p) {
                lock.lock();
                ++m_freshMappings;
                noteLive(next.length);
                lock.unlock();
                give(p, next.length, true);
            }
            lock.lock();
            m_preparing = false;
            m_idle.notify_all();
        }
        m_workerActive = false;
    }

    void noteLive(qsizetype length)
    {
        ++m_liveBuffers;
        m_liveBytes += length;
    }

    // Oldest first: a third spare of one size, then anything past the overall limit.
    void trim(std::vector<Spare>& drop)
    {
        const qsizetype newest = m_spares.back().length;
        const auto sameSize = std::count_if(m_spares.begin(), m_spares.end(),
                                            [&](const Spare& s) { return s.length == newest; });
        if (sameSize > PixelPool::kSparesPerSize) {
            const auto oldest = std::find_if(m_spares.begin(), m_spares.end(),
                                             [&](const Spare& s) { return s.length == newest; });
            drop.push_back(*oldest);
            m_spares.erase(oldest);
        }
        while (int(m_spares.size()) > kMaxSpares) {
            drop.push_back(m_spares.front());
            m_spares.erase(m_spares.begin());
        }
        for (const Spare& s : drop)
            m_spareBytes -= s.length;
    }

    std::mutex m_mutex;
    std::vector<Spare> m_spares; // the most recently given back last
    std::deque<Request> m_requests;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    bool m_preparing = false;
    bool m_workerActive = false; // a task of m_worker runs or waits to run
    // On a thread of its own: it waits for each request's time.
    TaskOwner m_worker{"morvane spare buffers"};
    qint64 m_spareBytes = 0;
    int m_liveBuffers = 0;
    qint64 m_liveBytes = 0;
    qint64 m_freshMappings = 0;
    qint64 m_reuses = 0;
    int m_keepers = 0;
};

// Never destroyed: pictures held by statics (the clipboard's, say) may be freed after main.
Pool& pool()
{
    static Pool* p = new Pool;
    return *p;
}

struct HeldBuffer {
    uchar* data;
    qsizetype capacity;
};

void giveBackPicture(void* info)
{
    auto* held = static_cast<HeldBuffer*>(info);
    releasePixelMemory(held->data, held->capacity);
    delete held;
}

int depthOf(QImage::Format format)
{
    return QImage::toPixelFormat(format).bitsPerPixel();
}

// Copies rows [from, to) of src into dst, both the same size and format.
void copyRows(QImage& dst, const QImage& src, int from, int to)
{
    const size_t rowBytes = size_t((qsizetype(src.width()) * src.depth() + 7) / 8);
    for (int y = from; y < to; ++y)
        std::memcpy(dst.scanLine(y), src.constScanLine(y), rowBytes);
}

void copyMetadata(QImage& to, const QImage& from)
{
    if (from.colorCount() > 0) to.setColorTable(from.colorTable());
    to.setDotsPerMeterX(from.dotsPerMeterX());
    to.setDotsPerMeterY(from.dotsPerMeterY());
    to.setOffset(from.offset());
    to.setDevicePixelRatio(from.devicePixelRatio());
}

} // namespace

PixelBuffer::PixelBuffer(qsizetype bytes, PixelInit init)
{
    if (bytes <= 0 || bytes > std::numeric_limits<qsizetype>::max() / 2) return;
    const qsizetype length = PixelPool::mappedLength(bytes);
    if (length == 0) {
        m_data = static_cast<uchar*>(init == PixelInit::Zeroed ? std::calloc(size_t(bytes), 1)
                                                               : std::malloc(size_t(bytes)));
        if (!m_data) return;
        m_capacity = bytes;
    } else {
        bool fresh = false;
        m_data = pool().take(length, &fresh);
        if (!m_data) return;
        // A fresh mapping reads as zeros already.
        if (init == PixelInit::Zeroed && !fresh) std::memset(m_data, 0, size_t(bytes));
        m_capacity = length;
    }
    m_size = bytes;
}

PixelBuffer::PixelBuffer(PixelBuffer&& other) noexcept
    : m_data(std::exchange(other.m_data, nullptr)), m_size(std::exchange(other.m_size, 0)),
      m_capacity(std::exchange(other.m_capacity, 0))
{
}

PixelBuffer& PixelBuffer::operator=(PixelBuffer&& other) noexcept
{
    if (this != &other) {
        reset();
        m_data = std::exchange(other.m_data, nullptr);
        m_size = std::exchange(other.m_size, 0);
        m_capacity = std::exchange(other.m_capacity, 0);
    }
    return *this;
}

void PixelBuffer::reset()
{
    if (m_data) releasePixelMemory(m_data, m_capacity);
    m_data = nullptr;
    m_size = m_capacity = 0;
}

void PixelBuffer::discard()
{
    if (m_data) releasePixelMemory(m_data, m_capacity, false);
    m_data = nullptr;
    m_size = m_capacity = 0;
}

uchar* PixelBuffer::release(qsizetype* capacity)
{
    *capacity = m_capacity;
    m_size = m_capacity = 0;
    return std::exchange(m_data, nullptr);
}

void releasePixelMemory(uchar* data, qsizetype capacity, bool keep)
{
    if (!data) return;
    if (isPooledLength(capacity))
        pool().give(data, capacity, keep);
    else
        std::free(data);
}

QImage newPicture(int width, int height, QImage::Format format, PixelInit init)
{
    if (width <= 0 || height <= 0 || format == QImage::Format_Invalid) return {};
    const qint64 depth = depthOf(format);
    const qint64 bytesPerLine = ((qint64(width) * depth + 31) >> 5) << 2;
    if (depth <= 0 || bytesPerLine > std::numeric_limits<int>::max() ||
        bytesPerLine * height > std::numeric_limits<qsizetype>::max() / 2)
        return {};
    const qsizetype total = qsizetype(bytesPerLine) * height;
    if (total < PixelPool::kPooledMinimum) {
        QImage small(width, height, format);
        if (!small.isNull() && init == PixelInit::Zeroed) small.fill(0);
        return small;
    }
    PixelBuffer buffer(total, init);
    if (buffer.isNull()) return {};
    HeldBuffer* held = nullptr;
    try {
        held = new HeldBuffer{buffer.data(), 0};
    } catch (const std::bad_alloc&) {
        return {};
    }
    QImage picture(buffer.data(), width, height, qsizetype(bytesPerLine), format, giveBackPicture,
                   held);
    if (picture.isNull()) {
        delete held;
        return {};
    }
    held->data = buffer.release(&held->capacity); // the picture owns it from here
    return picture;
}

QImage newFilledPicture(QSize size, QImage::Format format, QRgb fill)
{
    QImage picture = newPicture(size, format);
    if (!picture.isNull()) picture.fill(fill);
    return picture;
}

QImage copyPicture(const QImage& image, const QRect& area)
{
    const QRect r = area.intersected(image.rect());
    if (image.isNull() || r.isEmpty()) return {};
    if (image.depth() < 8) return image.copy(r);
    QImage copy = newPicture(r.size(), image.format());
    if (copy.isNull()) return {};
    const int bytesPerPixel = image.depth() / 8;
    const size_t rowBytes = size_t(r.width()) * size_t(bytesPerPixel);
    for (int y = 0; y < r.height(); ++y)
        std::memcpy(copy.scanLine(y),
                    image.constScanLine(r.y() + y) + qsizetype(r.x()) * bytesPerPixel, rowBytes);
    copyMetadata(copy, image);
    return copy;
}

void makeWritable(QImage& image)
{
    if (image.isNull() || image.isDetached()) return;
    QImage copy = newPicture(image.size(), image.format());
    if (copy.isNull()) return; // QImage's own detach will try when the caller writes
    copyRows(copy, image, 0, image.height());
    copyMetadata(copy, image);
    image = std::move(copy);
}

PixelPool::Keeper::Keeper()
{
    pool().addKeeper();
}

PixelPool::Keeper::~Keeper()
{
    pool().removeKeeper();
}

PixelPool::Stats PixelPool::stats()
{
    return pool().stats();
}

void PixelPool::prepareSpare(qsizetype bytes)
{
    const qsizetype length = mappedLength(bytes);
    if (length > 0) pool().prepare(length, kPrepareDelay);
}

void PixelPool::releaseSpares()
{
    pool().releaseAll();
}

qsizetype PixelPool::mappedLength(qsizetype bytes)
{
    if (bytes < kPooledMinimum) return 0;
    return (bytes + kHugePage - 1) / kHugePage * kHugePage;
}

} // namespace morvane
