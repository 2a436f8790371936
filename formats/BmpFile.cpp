#include "formats/BmpFile.h"

#include <QImageWriter>
#include <QSaveFile>

namespace morvane
{

FileError WriteBmpFile(const QImage& picture, const QString& path)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return fileErrorFrom(file);
    QImageWriter writer(&file, "bmp");
    if (!writer.write(picture)) {
        const FileError error = writeErrorFrom(file);
        file.cancelWriting();
        return error;
    }
    // A failed flush inside commit() is not reported by every Qt; flushing first catches it.
    if (!file.flush() || !file.commit()) return writeErrorFrom(file);
    return {};
}

} // namespace morvane
