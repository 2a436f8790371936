#include "formats/FileError.h"

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <sys/statvfs.h>

namespace morvane
{

namespace
{

// Less room than this on the file system when a write fails means the disk filled: a full disk
// often still shows a few blocks its file system keeps for itself.
constexpr qint64 kNearlyFullBytes = qint64(1) << 20;

bool fileSystemFull(const QString& fileName)
{
    if (fileName.isEmpty()) return false;
    struct statvfs room;
    const QByteArray folder = QFile::encodeName(QFileInfo(fileName).absolutePath());
    if (statvfs(folder.constData(), &room) != 0) return false;
    return qint64(room.f_bavail) * qint64(room.f_frsize) < kNearlyFullBytes;
}

// Qt reports ResourceError only when a write call wrote nothing at all; a write that the disk
// cut short comes as a plain write error, or as no error and a short count. Asked while the
// partial file still holds its room.
FileError diskFullOr(int cause, const QFileDevice& file, int otherwise)
{
    if (cause == ENOSPC || cause == EDQUOT) return makeError(ErrorNumber::DiskFull);
    // A write refused for a cause of its own (a size limit, a failing or read-only disk, a
    // refusal) is not a full disk, however little room a small disk has left.
    const bool otherCause =
        cause == EFBIG || cause == EIO || cause == EROFS || cause == EACCES || cause == EPERM;
    if (!otherCause && fileSystemFull(file.fileName())) return makeError(ErrorNumber::DiskFull);
    return makeError(otherwise);
}

} // namespace

FileError fileErrorFrom(const QFileDevice& file)
{
    const int cause = errno; // the failed write's, before anything here can change it
    switch (file.error()) {
    case QFileDevice::NoError:
        return {};
    case QFileDevice::ResourceError:
        return makeError(ErrorNumber::DiskFull);
    case QFileDevice::PermissionsError:
        return makeError(ErrorNumber::PermissionDenied);
    case QFileDevice::WriteError:
        return diskFullOr(cause, file, ErrorNumber::PathFileAccess);
    default:
        // Qt reports a missing folder, a folder in the way and a refused open all as OpenError.
        return makeError(ErrorNumber::PathFileAccess);
    }
}

FileError writeErrorFrom(const QFileDevice& file)
{
    if (file.error() != QFileDevice::NoError) return fileErrorFrom(file);
    return diskFullOr(errno, file, ErrorNumber::PathFileAccess);
}

} // namespace morvane
