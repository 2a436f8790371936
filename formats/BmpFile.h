#pragma once
// Writing a picture as a BMP file. The old file is replaced only by a complete new one.

#include "formats/FileError.h"

#include <QImage>
#include <QString>

namespace morvane
{

// Writes picture to path through a QSaveFile. An empty FileError on success; otherwise the
// classic error (61 Disk full, 70 Permission denied, 75 for any other failure).
FileError WriteBmpFile(const QImage& picture, const QString& path);

} // namespace morvane
