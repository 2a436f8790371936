#pragma once
// Small animated GIFs drawn as letter grids, for the frame tests: rows separated by '/', one
// letter a pixel (W white, K black, R red, G green, B blue; '.' transparent in an image).

#include "formats/Gif.h"

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QPoint>
#include <QSize>
#include <QString>

namespace morvane::test
{

// The colour an image's '.' pixels are written in; its cube entry is marked transparent.
constexpr QRgb kTransparentStandIn = 0xFF404040;

inline QRgb gridColor(QChar c)
{
    switch (c.toLatin1()) {
    case 'K':
        return qRgb(0, 0, 0);
    case 'R':
        return qRgb(255, 0, 0);
    case 'G':
        return qRgb(0, 255, 0);
    case 'B':
        return qRgb(0, 0, 255);
    case '.':
        return kTransparentStandIn;
    default:
        return qRgb(255, 255, 255);
    }
}

inline QImage grid(const QString& rows)
{
    const QStringList lines = rows.split('/');
    QImage img(int(lines.first().size()), int(lines.size()), QImage::Format_RGB32);
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            img.setPixel(x, y, gridColor(lines[y].at(x)));
    return img;
}

struct GifImage {
    QString pixels; // a grid
    QPoint at;
    int disposal = 0; // 0 none, 1 keep, 2 restore background, 3 restore previous
};

// A GIF89a file of the given screen holding the images in order, each with a graphic control
// block of its own, all through the GIF writer's colour cube.
inline QByteArray animatedGif(QSize screen, const QList<GifImage>& images)
{
    GIF writer;
    QByteArray out("GIF89a");
    out += char(screen.width() & 0xFF);
    out += char(screen.width() >> 8);
    out += char(screen.height() & 0xFF);
    out += char(screen.height() >> 8);
    out += QByteArray::fromHex("f70000");
    constexpr int kPrefix = 13 + 768;
    for (int i = 0; i < images.size(); ++i) {
        const GifImage& image = images[i];
        const QByteArray one = writer.encode(grid(image.pixels), false, 0);
        if (i == 0) out += one.mid(13, 768);
        const bool transparent = image.pixels.contains('.');
        out += QByteArray::fromHex("21f904");
        out += char(image.disposal << 2 | (transparent ? 1 : 0));
        out += QByteArray::fromHex("0a00");
        out += char(transparent ? gifCubeIndex(kTransparentStandIn) : 0);
        out += char(0);
        QByteArray block = one.mid(kPrefix, one.size() - kPrefix - 1);
        block[1] = char(image.at.x() & 0xFF);
        block[2] = char(image.at.x() >> 8);
        block[3] = char(image.at.y() & 0xFF);
        block[4] = char(image.at.y() >> 8);
        out += block;
    }
    out += char(0x3B);
    return out;
}

// LZW codes of 3 bits (code size 2: clear 4, end 5, first free entry 6) packed as an image's code
// size byte and one data sub-block, the codes given as they are, damage and all.
inline QByteArray lzwCodes(const QList<int>& codes)
{
    QByteArray bytes;
    quint32 acc = 0;
    int count = 0, width = 3, next = 6;
    for (int i = 0; i < codes.size(); ++i) {
        acc |= quint32(codes[i]) << count;
        count += width;
        while (count >= 8) {
            bytes += char(acc & 0xFF);
            acc >>= 8;
            count -= 8;
        }
        if (codes[i] != 4 && i > 1 && next < 4096 && ++next == (1 << width)) ++width;
    }
    if (count) bytes += char(acc & 0xFF);
    return QByteArray(1, char(2)) + char(bytes.size()) + bytes + char(0);
}

} // namespace morvane::test
