#pragma once
// Structure checks for damage that Qt's decoders let through silently (a BMP cut short, palette
// indices past the palette, a JPEG without its end): such a file would open as a picture with
// made-up pixels and could be saved over the original without the user ever being told.

#include <QByteArray>
#include <QSize>
#include <QString>

namespace morvane
{

struct PictureCheck {
    bool ok = true;
    QString reason;        // short English text for the message when not ok
    bool tooLarge = false; // refused for the memory it would take rather than for damage
};

// format is Qt's name ("bmp", "jpeg", "gif"); data the whole file.
PictureCheck checkPicture(const QByteArray& format, const QByteArray& data);

// What a format's decoder will allocate, as the data's own header declares it: the picture's
// size, and for TIFF the largest strip or tile that its library buffers whole, in the file's
// own samples (libtiff allocates that itself, past any limit Qt sets). size is invalid when
// the header does not say, or the format is not one read here.
struct DeclaredBound {
    QSize size;
    qint64 bufferBytes = 0;
    bool damaged = false; // parts declared longer than the data, which a decoder would allocate
};
DeclaredBound declaredBound(const QByteArray& format, const QByteArray& data);

// Refuses, before any decoder sees them, data whose header declares more than maxPixels, or a
// buffer of more than maxBufferBytes; a known format whose header is unreadable is refused as
// damaged. Formats whose header is not read here are refused too: their decoders (MNG's, SVG's)
// allocate or draw as the data says, whatever limit Qt was given.
PictureCheck checkDeclaredBound(const QByteArray& format, const QByteArray& data, qint64 maxPixels,
                                qint64 maxBufferBytes);

} // namespace morvane
