/*
 * Maps error numbers to their classic texts and builds ClassicError values from them, so that
 * number and description agree.
 */
#include "base/ClassicError.h"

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
        // A number without a case of its own, such as 5, still gets a text; only None has an empty
        // one.
        return QStringLiteral("Application-defined or object-defined error");
    }
}

ClassicError makeError(int number, const QString& detail)
{
    // The number is kept as given, even when its text is the general one. For 61, text() reads "61
    // - Disk full".
    return {number, errorDescription(number), detail};
}

} // namespace morvane
