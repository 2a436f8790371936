#pragma once
// Where Morvane gets memory for big pixel buffers: pictures, the working image, the 24-bit
// export buffer, snapshot tiles and decode targets.
//
// The first write to each page of fresh memory costs the kernel a page fault, and on a 48 MB
// picture those faults cost far more than the pixels that follow. Buffers of kPooledMinimum
// bytes or more are therefore mapped 2 MB-aligned and advised for transparent huge pages (one
// fault per 2 MB instead of per 4 KB), and a freed buffer waits in a small pool for the next
// buffer of its size, which then costs no faults at all. The pool keeps at most kSparesPerSize
// buffers of each size, and only while something holds a PixelPool::Keeper (every image window
// holds one): when the last keeper goes, every spare goes back to the system.
//
// Smaller buffers come from the ordinary heap. Everything here may be called from any thread.

#include <QImage>
#include <QRect>
#include <QSize>
#include <QtGlobal>
#include <chrono>

namespace morvane
{

// What a new buffer holds before the caller writes it.
enum class PixelInit {
    Uninitialized, // the caller overwrites every byte
    Zeroed,        // every byte 0
};

// One block of pixel memory, owned by this object alone. Moving hands it on; destroying it
// gives it back (to the pool, when it came from there).
class PixelBuffer
{
public:
    PixelBuffer() = default;
    // Null (data() == nullptr) when bytes is not positive or the memory is not there.
    PixelBuffer(qsizetype bytes, PixelInit init);
    ~PixelBuffer() { reset(); }
    PixelBuffer(PixelBuffer&& other) noexcept;
    PixelBuffer& operator=(PixelBuffer&& other) noexcept;
    PixelBuffer(const PixelBuffer&) = delete;
    PixelBuffer& operator=(const PixelBuffer&) = delete;

    uchar* data() const { return m_data; }
    qsizetype size() const { return m_size; }
    bool isNull() const { return !m_data; }
    void reset();
    // Gives the memory straight back to the system, for a buffer of a size unlikely to be asked
    // for again (a file's bytes, say), so that it takes no place among the spares.
    void discard();
    // Gives up ownership; the memory must go back through releasePixelMemory(data, capacity).
    uchar* release(qsizetype* capacity);

private:
    uchar* m_data = nullptr;
    qsizetype m_size = 0;
    qsizetype m_capacity = 0; // bytes really held: the mapping length for pooled buffers
};

// Gives back memory handed out by PixelBuffer::release; with keep false, never as a spare.
void releasePixelMemory(uchar* data, qsizetype capacity, bool keep = true);

// A picture whose pixels live in a PixelBuffer; the buffer goes back when the last QImage
// sharing it is gone. Null when the size or format is not valid or the memory is not there.
// Rows are packed as Qt packs its own (32-bit aligned).
QImage newPicture(int width, int height, QImage::Format format,
                  PixelInit init = PixelInit::Uninitialized);
inline QImage newPicture(QSize size, QImage::Format format,
                         PixelInit init = PixelInit::Uninitialized)
{
    return newPicture(size.width(), size.height(), format, init);
}
// A picture every pixel of which is `fill` (Format_RGB32 or an ARGB32 format).
QImage newFilledPicture(QSize size, QImage::Format format, QRgb fill);

// The `area` of `image` (clipped to it) as a new picture in its own buffer; null when nothing is
// left. Formats below 8 bits per pixel are copied by QImage itself.
QImage copyPicture(const QImage& image, const QRect& area);

// An unshared picture with the pixels of `image`: `image` itself when nothing else shares its
// data, otherwise a copy in a new buffer. Big pictures are copied here, not by QImage's own
// detach, so that the copy lands in pooled memory.
void makeWritable(QImage& image);

class PixelPool
{
public:
    // Buffers of this size or more are pooled; their mappings are 2 MB multiples.
    static constexpr qsizetype kPooledMinimum = qsizetype(1) << 20;
    static constexpr qsizetype kHugePage = qsizetype(2) << 20;
    static constexpr int kSparesPerSize = 2;

    // Spares are kept while at least one keeper lives.
    class Keeper
    {
    public:
        Keeper();
        ~Keeper();
        Keeper(const Keeper&) = delete;
        Keeper& operator=(const Keeper&) = delete;
    };

    struct Stats {
        int spareBuffers = 0;
        qint64 spareBytes = 0;
        int liveBuffers = 0; // pooled-size buffers handed out and not yet given back
        qint64 liveBytes = 0;
        qint64 freshMappings = 0; // pooled-size buffers that had to be mapped anew, ever
        qint64 reuses = 0;        // pooled-size buffers served from the spares, ever
        int keepers = 0;
    };
    static Stats stats();
    // Gives every spare back to the system now.
    static void releaseSpares();
    // Makes a spare for a buffer of `bytes` ready on another thread, its pages faulted in, unless
    // one is there; for a buffer the next user action is known to need (the copy a first write
    // after a commit makes). It starts after kPrepareDelay, so as not to compete with the work
    // under way (showing a picture just opened), and only while a keeper lives.
    static void prepareSpare(qsizetype bytes);
    static constexpr std::chrono::milliseconds kPrepareDelay{150};
    // The mapping length a buffer of `bytes` takes (0 below kPooledMinimum).
    static qsizetype mappedLength(qsizetype bytes);
};

} // namespace morvane
