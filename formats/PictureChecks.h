#pragma once
// Structure checks for damage that Qt's decoders let through silently (a BMP cut short, palette
// indices past the palette, a JPEG without its end): such a file would open as a picture with
// made-up pixels and could be saved over the original without the user ever being told.

#include <QByteArray>
#include <QString>

namespace morvane
{

struct PictureCheck {
    bool ok = true;
    QString reason; // short English text for the message when not ok
};

// format is Qt's name ("bmp", "jpeg", "gif"); data the whole file.
PictureCheck checkPicture(const QByteArray& format, const QByteArray& data);

} // namespace morvane
