#include "formats/Gif.h"

#include <QBuffer>
#include <QSaveFile>
#include <cstring>
#include <new>
#include <vector>

namespace morvane
{

namespace
{

constexpr int kClearCode = 256;
constexpr int kEndCode = 257;
constexpr int kFirstCode = 258;
constexpr int kTableLimit = 253; // entries 258..510: every code fits in 9 bits
constexpr int kCodeBits = 9;
constexpr int kMaxSide = 32767; // sides are written as signed 16-bit values
constexpr qsizetype kFlushSize = 1 << 20;

constexpr std::array<int, 5> kLevels = {0, 64, 128, 192, 255};

constexpr int levelOf(int v)
{
    // Nearest level; a value halfway between two levels takes the lower one.
    int best = 0;
    for (int i = 1; i < 5; ++i) {
        const int d = v > kLevels[i] ? v - kLevels[i] : kLevels[i] - v;
        const int bestD = v > kLevels[best] ? v - kLevels[best] : kLevels[best] - v;
        if (d < bestD) best = i;
    }
    return best;
}

struct CubeLookup {
    std::array<quint8, 256> red{}, green{}, blue{};
    constexpr CubeLookup()
    {
        for (int v = 0; v < 256; ++v) {
            red[v] = quint8(levelOf(v));
            green[v] = quint8(5 * levelOf(v));
            blue[v] = quint8(25 * levelOf(v));
        }
    }
};
constexpr CubeLookup kCube;

inline quint8 cubeIndex(QRgb p)
{
    return quint8(kCube.red[qRed(p)] + kCube.green[qGreen(p)] + kCube.blue[qBlue(p)]);
}

// Packs 9-bit codes least significant bit first into data sub-blocks of up to 255 bytes,
// handing finished bytes to the output in large pieces.
class CodeWriter
{
public:
    CodeWriter(QByteArray& out) : m_out(out) {}

    void write(unsigned code)
    {
        m_acc |= code << m_bits;
        m_bits += kCodeBits;
        while (m_bits >= 8) {
            put(quint8(m_acc));
            m_acc >>= 8;
            m_bits -= 8;
        }
    }

    // Writes the partial last byte and the last, partly filled sub-block.
    void finish()
    {
        if (m_bits > 0) put(quint8(m_acc));
        m_acc = 0;
        m_bits = 0;
        if (m_count > 0) {
            m_block[0] = quint8(m_count);
            m_out.append(reinterpret_cast<const char*>(m_block), m_count + 1);
            m_count = 0;
        }
    }

private:
    void put(quint8 byte)
    {
        m_block[++m_count] = byte;
        if (m_count == 255) {
            m_block[0] = 255;
            m_out.append(reinterpret_cast<const char*>(m_block), 256);
            m_count = 0;
        }
    }

    QByteArray& m_out;
    quint8 m_block[256] = {};
    int m_count = 0;
    unsigned m_acc = 0;
    int m_bits = 0;
};

// The string table: code of (prefix code, index) or 0 when absent. Only the slots used since the
// last reset are cleared, so a reset costs at most 253 stores.
class StringTable
{
public:
    StringTable() : m_codes(size_t(kFirstCode + kTableLimit) * 256, 0) {}

    void reset()
    {
        for (int i = 0; i < m_usedCount; ++i)
            m_codes[m_used[i]] = 0;
        m_usedCount = 0;
        m_entries = 0;
    }
    int entries() const { return m_entries; }
    quint16 find(unsigned prefix, quint8 index) const { return m_codes[prefix * 256 + index]; }
    void add(unsigned prefix, quint8 index)
    {
        const unsigned slot = prefix * 256 + index;
        m_codes[slot] = quint16(kFirstCode + m_entries);
        m_used[m_usedCount++] = slot;
        ++m_entries;
    }
    // The first entry of a row has a one-element key that no later lookup can match; it only
    // takes up its code.
    void addUnmatchable() { ++m_entries; }

private:
    std::vector<quint16> m_codes;
    std::array<unsigned, kTableLimit> m_used{};
    int m_usedCount = 0;
    int m_entries = 0;
};

void appendWord(QByteArray& out, int v)
{
    out.append(char(v & 0xFF));
    out.append(char((v >> 8) & 0xFF));
}

// y * 100 / height rounded to the nearest whole number, halves to the even neighbour.
int progressPercent(qint64 y, qint64 height)
{
    const qint64 num = y * 100;
    qint64 q = num / height;
    const qint64 twiceRem = 2 * (num % height);
    if (twiceRem > height || (twiceRem == height && (q & 1))) ++q;
    return int(q);
}

} // namespace

std::array<QRgb, 256> gifColorCube()
{
    std::array<QRgb, 256> table;
    table.fill(qRgb(0, 0, 0));
    for (int b = 0; b < 5; ++b)
        for (int g = 0; g < 5; ++g)
            for (int r = 0; r < 5; ++r)
                table[25 * b + 5 * g + r] = qRgb(kLevels[r], kLevels[g], kLevels[b]);
    return table;
}

int gifCubeIndex(QRgb pixel)
{
    return cubeIndex(pixel);
}

bool GIF::SaveGIF(const QImage& pic, const QString& sFileName, bool UseTrans, Rgb24 TransColor)
{
    if (m_busy) return false;
    m_error = {};
    if (pic.isNull()) {
        m_error = makeError(ErrorNumber::InvalidPicture);
        return false;
    }
    if (pic.width() > kMaxSide || pic.height() > kMaxSide) {
        m_error = makeError(ErrorNumber::Overflow);
        return false;
    }
    QSaveFile file(sFileName);
    if (!file.open(QIODevice::WriteOnly)) {
        m_error = fileErrorFrom(file);
        return false;
    }
    if (!writeTo(file, pic, UseTrans, TransColor)) {
        if (!m_error.isError()) m_error = writeErrorFrom(file);
        file.cancelWriting();
        return false;
    }
    // A failed flush inside commit() is not reported by every Qt; flushing first catches it.
    if (!file.flush() || !file.commit()) {
        m_error = writeErrorFrom(file);
        return false;
    }
    return true;
}

QByteArray GIF::encode(const QImage& pic, bool UseTrans, Rgb24 TransColor)
{
    if (m_busy) return {};
    m_error = {};
    if (pic.isNull()) {
        m_error = makeError(ErrorNumber::InvalidPicture);
        return {};
    }
    if (pic.width() > kMaxSide || pic.height() > kMaxSide) {
        m_error = makeError(ErrorNumber::Overflow);
        return {};
    }
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    if (!writeTo(buffer, pic, UseTrans, TransColor)) return {};
    return data;
}

bool GIF::writeTo(QIODevice& out, const QImage& picture, bool useTrans, Rgb24 transColor)
{
    m_busy = true;
    struct ClearBusy {
        bool& busy;
        ~ClearBusy() { busy = false; }
    } clearBusy{m_busy};

    // Keep our own reference: the events let through below may change the caller's picture.
    const QImage pic = picture;
    const int width = pic.width();
    const int height = pic.height();
    const bool ownTable = pic.format() == QImage::Format_Indexed8;

    std::array<QRgb, 256> table;
    QImage source;
    if (ownTable) {
        table.fill(qRgb(0, 0, 0));
        const QList<QRgb> colors = pic.colorTable();
        for (int i = 0; i < 256 && i < colors.size(); ++i)
            table[i] = colors[i];
        source = pic;
    } else {
        table = gifColorCube();
        if (pic.format() == QImage::Format_RGB32 || pic.format() == QImage::Format_ARGB32)
            source = pic;
        else
            source = pic.convertToFormat(QImage::Format_RGB32);
        if (source.isNull()) {
            m_error = makeError(ErrorNumber::OutOfMemory);
            return false;
        }
    }

    int transIndex = 0;
    for (int i = 0; i < 256; ++i) {
        if (fromQRgb(table[i]) == (transColor & 0xFFFFFF)) {
            transIndex = i;
            break;
        }
    }

    QByteArray data;
    try {
        data.reserve(kFlushSize + 4096);
    } catch (const std::bad_alloc&) {
        m_error = makeError(ErrorNumber::OutOfMemory);
        return false;
    }
    data.append(useTrans ? "GIF89a" : "GIF87a", 6);
    appendWord(data, width);
    appendWord(data, height);
    data.append(char(0xF7)); // global table of 256 entries, 8-bit colour resolution
    data.append(char(0));    // background index
    data.append(char(0));    // aspect ratio
    for (QRgb c : table) {
        data.append(char(qRed(c)));
        data.append(char(qGreen(c)));
        data.append(char(qBlue(c)));
    }
    if (useTrans) {
        // Graphic control: restore to background, transparent index present, no delay.
        const char gce[8] = {'\x21', '\xF9', 4, 9, 0, 0, char(transIndex), 0};
        data.append(gce, 8);
    }
    data.append(char(0x2C));
    appendWord(data, 0);
    appendWord(data, 0);
    appendWord(data, width);
    appendWord(data, height);
    data.append(char(0x07));
    data.append(char(8)); // minimum code size: 9-bit codes from the start

    auto flush = [&]() {
        if (out.write(data) != data.size()) return false;
        data.clear(); // keeps its capacity
        return true;
    };

    CodeWriter codes(data);
    StringTable strings;
    std::vector<quint8> indices(size_t(width) + 1);

    auto resetTable = [&]() {
        strings.reset();
        codes.write(kClearCode);
    };

    for (int y = 1; y <= height; ++y) {
        const quint8* row;
        if (ownTable) {
            row = source.constScanLine(y - 1);
        } else {
            const auto* px = reinterpret_cast<const QRgb*>(source.constScanLine(y - 1));
            for (int x = 0; x < width; ++x)
                indices[x] = cubeIndex(px[x]);
            row = indices.data();
        }

        resetTable();
        unsigned current = row[0];
        bool keyEmpty = true; // the key never holds the row's first pixel
        for (int x = 1; x < width; ++x) {
            const quint8 b = row[x];
            if (!keyEmpty) {
                const quint16 code = strings.find(current, b);
                if (code) {
                    current = code;
                    continue;
                }
            }
            codes.write(current);
            if (strings.entries() == kTableLimit)
                resetTable();
            else if (keyEmpty)
                strings.addUnmatchable();
            else
                strings.add(current, b);
            current = b;
            keyEmpty = false;
        }
        codes.write(current);

        if (data.size() >= kFlushSize && !flush()) return false;
        if (y % 10 == 0) {
            if (m_progress) m_progress(progressPercent(y, height));
        }
    }

    codes.write(kEndCode);
    codes.finish();
    data.append(char(0));    // block terminator
    data.append(char(0x3B)); // trailer
    return flush();
}

} // namespace morvane
