#pragma once
// Progressive JPEGs with many scans, for the limits on scans: each scan added is a bare 10-byte
// header repeating the first component's DC pass, which costs a decoder a pass over the whole
// picture.

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageWriter>

namespace morvane::test
{

// A progressive file padded before its end marker with empty scans, up to `scans` in all.
inline QByteArray withScans(const QByteArray& progressive, int scans)
{
    const int already = int(progressive.count(QByteArray("\xFF\xDA", 2)));
    QByteArray out = progressive.left(progressive.size() - 2); // without its end marker
    for (int i = already; i < scans; ++i)
        out += QByteArray::fromHex("ffda0008010100000000");
    return out + QByteArray::fromHex("ffd9");
}

// The picture written as a progressive JPEG by Qt, padded to `scans` scans.
inline QByteArray progressiveWithScans(const QImage& picture, int scans)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setProgressiveScanWrite(true);
    writer.write(picture);
    return withScans(bytes, scans);
}

} // namespace morvane::test
