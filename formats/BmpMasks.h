#pragma once
// 16- and 32-bit BMPs whose colour masks are not whole bytes (5-6-5, 10-10-10-2, 2-3-1 and the
// like), read with every channel scaled to the full 0 to 255 range. Qt's reader shifts instead,
// so a 5-bit white shows as 248 grey and channels wider than 8 bits come out black; and it
// refuses the 52- and 56-byte headers and alpha bit fields altogether.

#include <QByteArray>
#include <QImage>

namespace morvane
{

enum class MaskedBmpStatus {
    NotMine, // another layout: the general reader takes it
    Done,    // image holds the picture, RGB32, or ARGB32 when the file has an alpha mask
    TooShort,
    NoMemory,
};

struct MaskedBmp {
    MaskedBmpStatus status = MaskedBmpStatus::NotMine;
    QImage image;
};

// data is the whole file.
MaskedBmp readMaskedBmp(const QByteArray& data);

} // namespace morvane
