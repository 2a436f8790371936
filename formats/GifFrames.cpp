#include "formats/GifFrames.h"

namespace morvane
{

namespace
{

constexpr quint8 kExtension = 0x21;
constexpr quint8 kImage = 0x2C;
constexpr quint8 kTrailer = 0x3B;
constexpr quint8 kGraphicControl = 0xF9;
constexpr quint8 kPlainText = 0x01;
constexpr qsizetype kHeaderAndScreen = 13;

// Skips a chain of data sub-blocks starting at pos; the position after its terminator, or -1
// when the data ends first.
qsizetype skipSubBlocks(const QByteArray& d, qsizetype pos)
{
    const qsizetype size = d.size();
    while (pos < size) {
        const quint8 n = quint8(d[pos]);
        ++pos;
        if (n == 0) return pos;
        pos += n;
    }
    return -1;
}

qsizetype colorTableBytes(quint8 flags)
{
    return (flags & 0x80) ? 3 * (2 << (flags & 7)) : 0;
}

} // namespace

GifFrames GifFrames::parse(const QByteArray& file)
{
    GifFrames result;
    const QByteArray& d = file;
    const qsizetype size = d.size();
    if (size < kHeaderAndScreen || !(d.startsWith("GIF87a") || d.startsWith("GIF89a")))
        return result;
    const qsizetype prefixEnd = kHeaderAndScreen + colorTableBytes(quint8(d[10]));
    if (prefixEnd > size) return result;
    result.m_data = file;
    result.m_prefixEnd = prefixEnd;
    result.m_screen = QSize(quint8(d[6]) | quint8(d[7]) << 8, quint8(d[8]) | quint8(d[9]) << 8);

    qsizetype pos = prefixEnd;
    qsizetype gceStart = -1, gceEnd = -1;
    while (pos < size) {
        const quint8 introducer = quint8(d[pos]);
        if (introducer == kTrailer) {
            result.m_complete = true;
            break;
        }
        if (introducer == 0) {
            // A stray terminator between blocks, as some writers leave; harmless.
            ++pos;
            continue;
        }
        if (introducer == kExtension) {
            if (pos + 2 > size) break;
            const quint8 label = quint8(d[pos + 1]);
            const qsizetype end = skipSubBlocks(d, pos + 2);
            if (end < 0) break;
            if (label == kGraphicControl) {
                gceStart = pos;
                gceEnd = end;
            } else if (label == kPlainText) {
                // Plain text is a graphic block of its own and takes the pending control block.
                gceStart = gceEnd = -1;
            }
            pos = end;
            continue;
        }
        if (introducer == kImage) {
            if (pos + 10 > size) break;
            // Descriptor, local colour table, LZW code size, then the data sub-blocks.
            const qsizetype dataStart = pos + 10 + colorTableBytes(quint8(d[pos + 9])) + 1;
            if (dataStart > size) break;
            const qsizetype end = skipSubBlocks(d, dataStart);
            if (end < 0) break;
            result.m_frames.append({gceStart, gceEnd, pos, end});
            gceStart = gceEnd = -1;
            pos = end;
            continue;
        }
        break; // not a GIF block: the rest is damage
    }
    return result;
}

QByteArray GifFrames::frame(int i) const
{
    if (i < 0 || i >= m_frames.size()) return {};
    const Span& s = m_frames[i];
    const qsizetype gceSize = s.gceStart >= 0 ? s.gceEnd - s.gceStart : 0;
    QByteArray out;
    out.reserve(m_prefixEnd + gceSize + (s.imageEnd - s.imageStart) + 1);
    out.append(m_data.constData(), m_prefixEnd);
    if (gceSize > 0) {
        // Extensions belong to GIF89a, whatever the source file claimed.
        out.replace(0, 6, "GIF89a");
        out.append(m_data.constData() + s.gceStart, gceSize);
    }
    out.append(m_data.constData() + s.imageStart, s.imageEnd - s.imageStart);
    out.append(char(kTrailer));
    return out;
}

QByteArrayView GifFrames::globalColorTable() const
{
    if (m_prefixEnd <= kHeaderAndScreen) return {};
    return QByteArrayView(m_data).sliced(kHeaderAndScreen, m_prefixEnd - kHeaderAndScreen);
}

QByteArrayView GifFrames::controlBlock(int i) const
{
    if (i < 0 || i >= m_frames.size() || m_frames[i].gceStart < 0) return {};
    const Span& s = m_frames[i];
    return QByteArrayView(m_data).sliced(s.gceStart, s.gceEnd - s.gceStart);
}

QByteArrayView GifFrames::imageBlock(int i) const
{
    if (i < 0 || i >= m_frames.size()) return {};
    const Span& s = m_frames[i];
    return QByteArrayView(m_data).sliced(s.imageStart, s.imageEnd - s.imageStart);
}

} // namespace morvane
