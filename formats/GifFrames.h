#pragma once
// Finds the images of a GIF file by walking its block structure (screen descriptor, colour
// tables, extensions, image descriptors and their data sub-blocks), so bytes inside image data
// are never taken for block boundaries. Each image can then be had as a complete single-image
// GIF of its own, ready for any decoder.

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QSize>

namespace morvane
{

class GifFrames
{
public:
    // Indexes the images of a GIF held in memory. Never reads outside the data: a damaged or
    // truncated file gives the images that are complete before the damage. Data that does not
    // begin with a GIF87a or GIF89a signature holds no images.
    static GifFrames parse(const QByteArray& file);

    int count() const { return int(m_frames.size()); }
    // True when the walk ended at the trailer; false when it stopped at damage or at the end of
    // the data.
    bool isComplete() const { return m_complete; }

    // Image i (0-based) as a GIF file: header, screen descriptor, global colour table, the
    // image's own graphic control extension if it has one, the image, trailer. Empty when i is
    // out of range.
    QByteArray frame(int i) const;

    // The logical screen the images are placed on, and its global colour table (empty when the
    // file has none).
    QSize screen() const { return m_screen; }
    QByteArrayView globalColorTable() const;
    // Image i's graphic control extension, from its introducer to its terminator (empty when it
    // has none), and the image itself: descriptor, local colour table, code size and data
    // sub-blocks up to their terminator. Empty when i is out of range.
    QByteArrayView controlBlock(int i) const;
    QByteArrayView imageBlock(int i) const;

private:
    struct Span {
        qsizetype gceStart = -1, gceEnd = -1;
        qsizetype imageStart = 0, imageEnd = 0;
    };
    QByteArray m_data;
    qsizetype m_prefixEnd = 0; // header, screen descriptor and global colour table
    QSize m_screen;
    QList<Span> m_frames;
    bool m_complete = false;
};

} // namespace morvane
