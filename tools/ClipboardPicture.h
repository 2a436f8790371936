#pragma once
// The system clipboard as Morvane uses it: pictures only. Morvane's own pictures go there as an
// image, which other programs can take as PNG, BMP or whatever image type they ask for; a
// picture another program put there is taken as PNG, BMP, JPEG, GIF, TIFF or WebP, each decoded
// only as the type it was offered as. Text or a list of files is no picture.

#include "formats/ImageReading.h"

#include <QImage>
#include <QStringList>

class QMimeData;

namespace morvane
{

// True when the content holds a picture: Morvane's own, or an image type another program offers.
bool holdsPicture(const QMimeData* data);
// The picture types among a list of offered types that Morvane takes, in the order it tries them.
QStringList pictureTypesAmong(const QStringList& types);
bool clipboardHoldsPicture();

struct OfferedPicture {
    bool present = false; // false: no picture at all, and nothing to say
    ReadResult read;      // the picture, or why it cannot be taken (too large, damaged)
};
// Decodes the content's picture. Encoded pictures from other programs go through the size
// refusal of opened files before anything is allocated.
OfferedPicture readPicture(const QMimeData* data);
OfferedPicture readClipboardPicture();

// Replaces the clipboard's content with the picture.
void putClipboardPicture(const QImage& picture);
void clearClipboard();

} // namespace morvane
