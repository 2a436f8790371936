#pragma once
// Morvane's own lossless picture file for recovery copies: the 32-bit rows exactly as held (RGB32,
// ARGB32 or premultiplied ARGB32, alpha kept), in bands of rows compressed with LZ4, the header and
// each band's rows under a CRC-32C. Writing and reading a 12-megapixel photo takes a few tens of
// milliseconds, far less than PNG, and no decoder's allocation limit stands between a large
// picture and its way back.

#include <QImage>
#include <cstddef>

class QIODevice;

namespace morvane
{

// Writes `picture` (other formats are converted to RGB32, or ARGB32 when they have alpha).
// False when the device refuses a write or memory runs out.
bool writePictureCopy(QIODevice& device, const QImage& picture);

// Reads a picture written by writePictureCopy. Null when the data is not such a picture, is cut
// short or damaged (a checksum fails), or memory runs out; never reads past what the header
// promises. Copies made before the checksums are read too, checked for everything else.
// `outOfMemory`, when given, tells a copy that may be sound but did not fit from a damaged one.
QImage readPictureCopy(QIODevice& device, bool* outOfMemory = nullptr);

// The CRC-32C of `size` bytes, as the copies carry it.
quint32 crc32c(const void* data, size_t size);

} // namespace morvane
