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
        FileError error = fileErrorFrom(file);
        file.cancelWriting();
        return error.isError() ? error : makeError(ErrorNumber::PathFileAccess);
    }
    // A failed flush inside commit() is not reported by every Qt; flushing first catches it.
    if (!file.flush() || !file.commit()) {
        const FileError error = fileErrorFrom(file);
        return error.isError() ? error : makeError(ErrorNumber::PathFileAccess);
    }
    return {};
}

} // namespace morvane
