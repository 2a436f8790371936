#include "formats/GifAnimation.h"

#include "base/PixelMemory.h"
#include "formats/FileError.h"
#include "formats/ImageReading.h"

#include <array>
#include <cstring>
#include <vector>

namespace morvane
{

namespace
{

constexpr int kMaxCodes = 4096; // 12-bit codes
constexpr quint8 kInterlaced = 0x40;

using Palette = std::array<QRgb, 256>;

qsizetype colorTableBytes(quint8 flags)
{
    return (flags & 0x80) ? 3 * (2 << (flags & 7)) : 0;
}

// Where an image lies on its screen, from the descriptor its block starts with (11 bytes or more).
QRect imageRect(QByteArrayView block)
{
    const auto* b = reinterpret_cast<const quint8*>(block.data());
    return QRect(b[1] | b[2] << 8, b[3] | b[4] << 8, b[5] | b[6] << 8, b[7] | b[8] << 8);
}

// Colour triples as 256 colours; indexes past the table show black.
Palette paletteFrom(QByteArrayView table)
{
    Palette p;
    p.fill(qRgb(0, 0, 0));
    const auto* b = reinterpret_cast<const quint8*>(table.data());
    for (qsizetype i = 0; i < 256 && 3 * i + 2 < table.size(); ++i)
        p[size_t(i)] = qRgb(b[3 * i], b[3 * i + 1], b[3 * i + 2]);
    return p;
}

// The image row that the r-th stored row belongs to: interlaced images store every eighth row
// from 0, then every eighth from 4, every fourth from 2, and the odd rows last.
int interlacedRow(int r, int height)
{
    int n = (height + 7) / 8;
    if (r < n) return r * 8;
    r -= n;
    n = (height + 3) / 8;
    if (r < n) return 4 + r * 8;
    r -= n;
    n = (height + 1) / 4;
    if (r < n) return 2 + r * 4;
    return 1 + (r - n) * 2;
}

// The image data's sub-blocks joined into one run of bytes.
QByteArray joinSubBlocks(QByteArrayView block, qsizetype pos)
{
    QByteArray out;
    out.reserve(block.size() - pos);
    while (pos < block.size()) {
        const qsizetype n = qMin<qsizetype>(quint8(block[pos]), block.size() - pos - 1);
        ++pos;
        if (n == 0) break;
        out.append(block.data() + pos, n);
        pos += n;
    }
    return out;
}

// Variable-width codes packed from the least significant bit up.
class CodeReader
{
public:
    explicit CodeReader(const QByteArray& data)
        : m_bytes(reinterpret_cast<const quint8*>(data.constData())), m_size(data.size())
    {
    }
    // The next code, or -1 when the data runs out.
    int read(int bits)
    {
        while (m_count < bits) {
            if (m_pos >= m_size) return -1;
            m_acc |= quint32(m_bytes[m_pos++]) << m_count;
            m_count += 8;
        }
        const int code = int(m_acc & ((1u << bits) - 1));
        m_acc >>= bits;
        m_count -= bits;
        return code;
    }

private:
    const quint8* m_bytes;
    qsizetype m_size;
    qsizetype m_pos = 0;
    quint32 m_acc = 0;
    int m_count = 0;
};

// Collects decoded colour indexes a row at a time and puts each whole row on the screen:
// clipped to it, transparent pixels left as they were.
class RowSink
{
public:
    RowSink(QImage& canvas, const QRect& rect, bool interlaced, const Palette& palette,
            int transparent)
        : m_canvas(canvas), m_rect(rect), m_interlaced(interlaced), m_palette(palette),
          m_transparent(transparent), m_row(size_t(rect.width()))
    {
        const QRect visible = rect & canvas.rect();
        m_from = visible.isEmpty() ? 0 : visible.left() - rect.left();
        m_to = visible.isEmpty() ? 0 : visible.right() + 1 - rect.left();
    }
    bool full() const { return m_rowsDone >= m_rect.height(); }

    void put(const quint8* indexes, int n)
    {
        while (n > 0 && !full()) {
            const int take = qMin(n, m_rect.width() - m_filled);
            std::memcpy(m_row.data() + m_filled, indexes, size_t(take));
            m_filled += take;
            indexes += take;
            n -= take;
            if (m_filled == m_rect.width()) flush();
        }
    }
    // Data that ends inside a row still shows the pixels it gave.
    void finish()
    {
        if (m_filled > 0 && !full()) flush();
    }

private:
    void flush()
    {
        const int r = m_interlaced ? interlacedRow(m_rowsDone, m_rect.height()) : m_rowsDone;
        const int y = m_rect.top() + r;
        const int end = qMin(m_to, m_filled);
        if (y >= 0 && y < m_canvas.height() && m_from < end) {
            auto* line = reinterpret_cast<QRgb*>(m_canvas.scanLine(y)) + m_rect.left();
            for (int x = m_from; x < end; ++x)
                if (m_row[size_t(x)] != m_transparent) line[x] = m_palette[m_row[size_t(x)]];
        }
        ++m_rowsDone;
        m_filled = 0;
    }

    QImage& m_canvas;
    QRect m_rect;
    bool m_interlaced;
    const Palette& m_palette;
    int m_transparent;
    std::vector<quint8> m_row;
    int m_from = 0, m_to = 0; // the columns of a row that fall on the screen
    int m_filled = 0;
    int m_rowsDone = 0;
};

// Decodes LZW data into the sink until the image is complete, its end code or its data ends;
// a code that is not yet in the table is damage. Either way the pixels decoded are shown.
bool decodeLzw(const QByteArray& data, int minCodeSize, RowSink& sink)
{
    const int clear = 1 << minCodeSize, end = clear + 1;
    std::vector<quint16> prefix(kMaxCodes), length(kMaxCodes);
    std::vector<quint8> suffix(kMaxCodes), first(kMaxCodes), string(kMaxCodes);
    for (int c = 0; c < clear; ++c) {
        suffix[size_t(c)] = first[size_t(c)] = quint8(c);
        length[size_t(c)] = 1;
    }
    CodeReader reader(data);
    int width = minCodeSize + 1, next = clear + 2, prev = -1;
    while (!sink.full()) {
        const int code = reader.read(width);
        if (code < 0 || code == end) break;
        if (code == clear) {
            width = minCodeSize + 1;
            next = clear + 2;
            prev = -1;
            continue;
        }
        if (prev < 0 ? code > clear : code > next) {
            sink.finish();
            return false;
        }
        if (prev >= 0 && next < kMaxCodes) {
            // The new entry is the previous string and the first index of this one, which for
            // the code being defined right now is the previous string's own first index.
            const size_t n = size_t(next++);
            prefix[n] = quint16(prev);
            suffix[n] = first[size_t(code == int(n) ? prev : code)];
            first[n] = first[size_t(prev)];
            length[n] = quint16(length[size_t(prev)] + 1);
        }
        const int len = length[size_t(code)];
        int c = code;
        for (int i = len - 1; i >= 0; --i) {
            string[size_t(i)] = suffix[size_t(c)];
            c = prefix[size_t(c)];
        }
        sink.put(string.data(), len);
        prev = code;
        if (next == (1 << width) && width < 12) ++width;
    }
    sink.finish();
    return true;
}

void fillWhite(QImage& canvas, const QRect& rect)
{
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(canvas.scanLine(y));
        std::fill(line + rect.left(), line + rect.left() + rect.width(), qRgb(255, 255, 255));
    }
}

} // namespace

GifAnimation::GifAnimation(const GifFrames& frames) : m_frames(frames) {}

int GifAnimation::prepareCanvas()
{
    const QSize screen = m_frames.screen();
    if (screen.isEmpty()) return ErrorNumber::InvalidPicture;
    if (qint64(screen.width()) * screen.height() > kMaxPicturePixels)
        return ErrorNumber::OutOfMemory;
    m_canvas = newFilledPicture(screen, QImage::Format_RGB32, qRgb(255, 255, 255));
    if (m_canvas.isNull()) return ErrorNumber::OutOfMemory;
    return ErrorNumber::None;
}

// What the image drawn last leaves behind for the next one.
void GifAnimation::dispose()
{
    const QRect area = m_last.rect & m_canvas.rect();
    if (area.isEmpty()) return;
    if (m_last.disposal == 2) {
        fillWhite(m_canvas, area);
    } else if (m_last.disposal == 3 && m_beforeLast.size() == area.size()) {
        for (int y = 0; y < area.height(); ++y)
            std::memcpy(reinterpret_cast<QRgb*>(m_canvas.scanLine(area.top() + y)) + area.left(),
                        m_beforeLast.constScanLine(y), size_t(area.width()) * 4);
    }
    m_beforeLast = QImage();
}

int GifAnimation::drawNext()
{
    if (m_next >= count()) return ErrorNumber::InvalidPicture;
    if (m_canvas.isNull()) {
        if (const int error = prepareCanvas()) return error;
    } else {
        dispose();
    }
    const int index = m_next++;
    const QByteArrayView control = m_frames.controlBlock(index);
    const QByteArrayView block = m_frames.imageBlock(index);
    const auto* b = reinterpret_cast<const quint8*>(block.data());
    if (block.size() < 11) return ErrorNumber::InvalidPicture;

    Placement place;
    place.rect = imageRect(block);
    if (control.size() >= 7 && quint8(control[2]) >= 4) {
        const quint8 packed = quint8(control[3]);
        place.disposal = (packed >> 2) & 7;
        if (packed & 1) place.transparent = quint8(control[6]);
    }
    m_last = place;
    const QRect area = place.rect & m_canvas.rect();
    if (place.disposal == 3 && !area.isEmpty()) {
        m_beforeLast = m_canvas.copy(area);
        if (m_beforeLast.isNull()) return ErrorNumber::OutOfMemory;
    }

    const quint8 flags = b[9];
    const qsizetype codeSizeAt = 10 + colorTableBytes(flags);
    if (codeSizeAt >= block.size()) return ErrorNumber::InvalidPicture;
    const int minCodeSize = b[codeSizeAt];
    if (minCodeSize < 1 || minCodeSize > 8) return ErrorNumber::InvalidPicture;
    if (place.rect.isEmpty()) return ErrorNumber::None; // nothing to draw
    const Palette palette = paletteFrom(colorTableBytes(flags) ? block.sliced(10, codeSizeAt - 10)
                                                               : m_frames.globalColorTable());
    RowSink sink(m_canvas, place.rect, flags & kInterlaced, palette, place.transparent);
    if (!decodeLzw(joinSubBlocks(block, codeSizeAt + 1), minCodeSize, sink))
        return ErrorNumber::InvalidPicture;
    return ErrorNumber::None;
}

QImage firstFrameAsAnimated(const QByteArray& file)
{
    const GifFrames frames = GifFrames::parse(file);
    const QByteArrayView block = frames.imageBlock(0);
    if (block.size() < 11) return {};
    const QRect first = imageRect(block);
    const QRect screen(QPoint(0, 0), frames.screen());
    // A lone image that covers its screen is left to the whole-file read, which decodes it
    // faster; nothing else is drawn on it.
    if (frames.count() < 2 && first.contains(screen)) return {};
    GifAnimation animation(frames);
    if (animation.drawNext() != ErrorNumber::None) return {};
    return animation.picture();
}

} // namespace morvane
