/*
 * Turns error numbers into message texts and the state of a Qt file into a number with its text.
 * fileErrorFrom picks the number and passes it through makeError, which takes the text from
 * errorDescription, so the wording is kept in one switch.
 */
#include "formats/FileError.h"

namespace morvane
{

QString errorDescription(int number)
{
    switch (number) {
    case ErrorNumber::None:
        return {};
    case ErrorNumber::Overflow:
        return QStringLiteral("Overflow");
    case ErrorNumber::OutOfMemory:
        return QStringLiteral("Out of memory");
    case ErrorNumber::FileNotFound:
        return QStringLiteral("File not found");
    case ErrorNumber::DiskFull:
        return QStringLiteral("Disk full");
    case ErrorNumber::PermissionDenied:
        return QStringLiteral("Permission denied");
    case ErrorNumber::PathFileAccess:
        return QStringLiteral("Path/File access error");
    case ErrorNumber::InvalidPropertyValue:
        return QStringLiteral("Invalid property value");
    case ErrorNumber::InvalidPicture:
        return QStringLiteral("Invalid picture");
    default:
        // An unlisted number gets this general text, and makeError still keeps the number itself.
        return QStringLiteral("Application-defined or object-defined error");
    }
}

FileError makeError(int number)
{
    return {number, errorDescription(number)};
}

FileError fileErrorFrom(const QFileDevice& file)
{
    switch (file.error()) {
    case QFileDevice::NoError:
        // The default FileError has number None, so isError() is false; a caller that knows the
        // operation failed must supply its own error, as GIF::SaveGIF does.
        return {};
    case QFileDevice::ResourceError:
        return makeError(ErrorNumber::DiskFull);
    case QFileDevice::PermissionsError:
        return makeError(ErrorNumber::PermissionDenied);
    default:
        // Qt reports a missing folder, a folder in the way and a refused open all as OpenError.
        return makeError(ErrorNumber::PathFileAccess);
    }
}

} // namespace morvane
