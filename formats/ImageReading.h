#pragma once
// Reading picture files (BMP, JPEG, PNG, GIF: the first image) into Morvane's one working format,
// opaque 32-bit RGB, with failures given as the classic error numbers and texts.

#include "base/ClassicError.h"
#include "base/PictureLimits.h"

#include <QByteArray>
#include <QImage>
#include <QString>

class QImageReader;

namespace morvane
{

struct ReadResult {
    QImage image;       // Format_RGB32 on success, null on failure
    ClassicError error; // its detail says why in Morvane's words, when known ("file cut short")

    bool ok() const { return !error.isError(); }
};

// The formats Morvane opens ("bmp", "jpeg", "gif", "png"), told by their first bytes whatever the
// file is called; empty for anything else.
QByteArray sniffPictureFormat(const QByteArray& data);
// The picture size the data declares: a GIF's screen from its header (Qt does not report it for
// every GIF), otherwise what the reader says.
QSize declaredPictureSize(const QByteArray& format, const QByteArray& data, QImageReader& reader);

// Reads the picture in the file at path. Transparent pixels come out white, as the canvas shows
// them. Errors: 53 File not found, 70 Permission denied, 75 Path/File access error (a folder,
// an unreadable file), 7 Out of memory (too large), 481 Invalid picture (anything that is not a
// whole BMP, JPEG, GIF or PNG picture).
ReadResult ReadPicture(const QString& path);
// The same for a picture held in memory, such as one frame of an animated GIF.
ReadResult ReadPictureData(const QByteArray& data);
// A picture another program offers (the clipboard's PNG, say), decoded only as the type it was
// offered as: bytes that do not start as that type's files do are refused (481). BMP, JPEG, GIF
// and PNG go through ReadPictureData's checks; TIFF and WebP through Qt's decoder of that type
// with the same size refusal before anything is allocated.
ReadResult ReadOfferedPictureData(const QByteArray& data, const QByteArray& mimeType);
// Qt's format name ("png") of an offered picture type ("image/png") Morvane takes, else empty.
QByteArray offeredPictureFormat(const QByteArray& mimeType);

// A file length as the value and unit Morvane shows: below 1000 in " Bytes", from 1000000 up in
// whole " Mb", otherwise in whole " Kb" (decimal thousands, rounded down).
struct SizeTextParts {
    qint64 value = 0;
    QString unit;
};
SizeTextParts SizeText(qint64 bytes);

} // namespace morvane
