#pragma once
// Writing a picture as a PNG file. The old file is replaced only by a complete new one.

#include "formats/FileError.h"

#include <QImage>
#include <QString>

namespace morvane
{

// Writes picture (opaque RGB, as the canvas holds it) to path through a QSaveFile. An empty
// FileError on success; otherwise the classic error (61 Disk full, 70 Permission denied, 75).
FileError WritePngFile(const QImage& picture, const QString& path);

} // namespace morvane
