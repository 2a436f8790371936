#pragma once
// Decoding a picture file straight to thumbnail size: JPEG decodes at a reduced scale, and the
// size checks of opening keep a huge or damaged file from costing more than opening it would.

#include <QImage>
#include <QSize>
#include <QString>

namespace morvane
{

struct Thumbnail {
    QImage image;      // the picture scaled to `shown`; null when the file could not be read
    QSize pictureSize; // the whole picture's size, as the file declares it
    QSize shown;       // the size the thumbnail rule gives it in its frame
};

// Reads the file at path and scales it to the thumbnail rule's size. Thread-safe: it touches
// nothing but the file.
Thumbnail decodeThumbnail(const QString& path);

} // namespace morvane
