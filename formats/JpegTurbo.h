#pragma once
// JPEG through libjpeg-turbo: a cDIBSection buffer written as a baseline colour JPEG, and JPEG
// data decoded straight into Morvane's working format.

#include "formats/DibSection.h"
#include "formats/FileError.h"

#include <QByteArray>
#include <QImage>
#include <QString>

namespace morvane
{

struct JpegFailure {
    // What the export itself tells the user, with the exclamation icon:
    // "Failed to initialise the JPEG library: " + number, or "Failed to save to JPG".
    QString message;
    // The same failure as a classic error, for "Error saving file: " messages.
    FileError error;
};

// Writes dib to fileName as a baseline JPEG at quality (0 to 100; Morvane saves at 90). The old
// file, if any, is replaced only once the new one is complete. An empty dib (its Create failed)
// is refused without calling the codec. On failure gives false and, when asked, says why.
bool WriteJpegFile(const cDIBSection& dib, const QString& fileName, int quality,
                   JpegFailure* failure = nullptr);

enum class JpegDecode {
    Done,       // image holds the picture, Format_RGB32
    Failed,     // the codec stopped at an error: not a readable JPEG
    NotHandled, // colours this path leaves to another reader (CMYK, YCCK)
};

// A progressive JPEG may hold any number of scans and each one costs a pass over the whole
// picture; thousands of empty ones keep a decoder busy for minutes. Files with more are refused.
constexpr int kMaxJpegScans = 500;

// Decodes a JPEG held in memory into an opaque 32-bit picture, each row written by the codec
// itself, with no intermediate copy: the same pixels Qt's reader gives (no EXIF rotation), at
// the codec's own speed. Refuses pictures above maxPixels without allocating them, and files of
// more than kMaxJpegScans scans as soon as the codec reaches the one too many. Warnings
// about damaged data do not stop it; callers that care check the structure first.
JpegDecode ReadJpegData(const QByteArray& data, qint64 maxPixels, QImage* image);

} // namespace morvane
