#include "formats/PngFile.h"

#include <QImageWriter>
#include <QSaveFile>

namespace morvane
{

FileError WritePngFile(const QImage& picture, const QString& path)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return fileErrorFrom(file);
    QImageWriter writer(&file, "png");
    // The canvas has no transparency: an opaque picture is written without an alpha channel.
    const QImage opaque =
        picture.hasAlphaChannel() ? picture.convertToFormat(QImage::Format_RGB32) : picture;
    if (picture.isNull() || !writer.write(opaque)) {
        const FileError error = writeErrorFrom(file);
        file.cancelWriting();
        return error;
    }
    // A failed flush inside commit() is not reported by every Qt; flushing first catches it.
    if (!file.flush() || !file.commit()) return writeErrorFrom(file);
    return {};
}

} // namespace morvane
