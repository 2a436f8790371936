#pragma once
// JPEG export through libjpeg-turbo: a cDIBSection buffer written as a baseline colour JPEG.

#include "formats/DibSection.h"
#include "formats/FileError.h"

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

} // namespace morvane
