/*
 * Packs 32-bit pixels in segments of up to 256 KB, each written as a 4-byte header and a body: the
 * LZ4 form of the segment's byte planes, or its plain bytes when LZ4 saves too little. pack and
 * unpack cut the pixels at the same places, so the unpacked size is not written down and the
 * reader must bring it. Both work in the calling thread's one scratch buffer, refilled for each
 * segment.
 */
#include "effects/ChunkCodec.h"

#include <cstring>
#include <lz4.h>
#include <memory>

namespace morvane::chunkcodec
{

namespace
{

constexpr qsizetype kSegment = qsizetype(256) << 10;
// Photo planes gain nothing measurable from LZ4's thorough search; this is twice as fast.
constexpr int kAcceleration = 2;
constexpr quint32 kStoredFlag = 0x80000000u;
constexpr int kHeader = 4;

// One segment's byte planes, per thread: each history worker and reader has its own.
uchar* planeScratch()
{
    thread_local std::unique_ptr<uchar[]> scratch(new uchar[size_t(kSegment)]);
    return scratch.get();
}

// The pixels 1 2 3 4 and 5 6 7 8 become the planes 1 5, 2 6, 3 7 and 4 8.
void splitPlanes(const uchar* in, qsizetype words, uchar* planes)
{
    uchar* p0 = planes;
    uchar* p1 = planes + words;
    uchar* p2 = planes + 2 * words;
    uchar* p3 = planes + 3 * words;
    for (qsizetype i = 0; i < words; ++i) {
        const uchar* w = in + 4 * i;
        p0[i] = w[0];
        p1[i] = w[1];
        p2[i] = w[2];
        p3[i] = w[3];
    }
}

void joinPlanes(const uchar* planes, qsizetype words, uchar* out)
{
    const uchar* p0 = planes;
    const uchar* p1 = planes + words;
    const uchar* p2 = planes + 2 * words;
    const uchar* p3 = planes + 3 * words;
    for (qsizetype i = 0; i < words; ++i) {
        uchar* w = out + 4 * i;
        w[0] = p0[i];
        w[1] = p1[i];
        w[2] = p2[i];
        w[3] = p3[i];
    }
}

void putHeader(uchar* at, quint32 value)
{
    // Packed bodies have any length, so a header may start at an unaligned address; hence the
    // copy.
    std::memcpy(at, &value, kHeader);
}

quint32 header(const uchar* at)
{
    quint32 value = 0;
    std::memcpy(&value, at, kHeader);
    return value;
}

} // namespace

qsizetype packedBound(qsizetype size)
{
    // Rounded up, with a short last segment charged as a full one: 300000 bytes count as 2
    // segments.
    const qsizetype segments = (size + kSegment - 1) / kSegment;
    return segments * (kHeader + LZ4_compressBound(int(kSegment)));
}

qsizetype pack(const uchar* in, qsizetype size, uchar* out)
{
    uchar* planes = planeScratch();
    qsizetype written = 0;
    for (qsizetype at = 0; at < size; at += kSegment) {
        const qsizetype length = qMin(kSegment, size - at);
        uchar* body = out + written + kHeader;
        int packed = 0;
        // Only the last segment can fail this test; packed then stays 0 and the segment is stored.
        if (length % 4 == 0) {
            splitPlanes(in + at, length / 4, planes);
            packed = LZ4_compress_fast(reinterpret_cast<const char*>(planes),
                                       reinterpret_cast<char*>(body), int(length),
                                       LZ4_compressBound(int(length)), kAcceleration);
        }
        // A full segment of 262144 bytes must pack to less than 235930. Otherwise its plain bytes
        // overwrite the attempt in body.
        if (packed > 0 && packed < length - length / 10) {
            putHeader(out + written, quint32(packed));
            written += kHeader + packed;
        } else {
            putHeader(out + written, quint32(length) | kStoredFlag);
            std::memcpy(body, in + at, size_t(length));
            written += kHeader + length;
        }
    }
    return written;
}

bool unpack(const uchar* in, qsizetype length, uchar* out, qsizetype size)
{
    uchar* planes = planeScratch();
    qsizetype read = 0;
    for (qsizetype at = 0; at < size; at += kSegment) {
        const qsizetype want = qMin(kSegment, size - at);
        if (length - read < kHeader) return false;
        const quint32 h = header(in + read);
        read += kHeader;
        const qsizetype stored = h & ~kStoredFlag;
        // Checked before the body is touched, so a damaged length cannot lead past the input.
        if (stored > length - read) return false;
        if (h & kStoredFlag) {
            if (stored != want) return false;
            std::memcpy(out + at, in + read, size_t(want));
        } else {
            if (want % 4 != 0 || LZ4_decompress_safe(reinterpret_cast<const char*>(in + read),
                                                     reinterpret_cast<char*>(planes), int(stored),
                                                     int(want)) != want)
                return false;
            joinPlanes(planes, want / 4, out + at);
        }
        read += stored;
    }
    // Bytes left over after the last segment count as damage too.
    return read == length;
}

} // namespace morvane::chunkcodec
