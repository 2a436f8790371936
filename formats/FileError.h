#pragma once
// The classic run-time error numbers and texts that Morvane's messages show ("53 - File not
// found"), and how file-system failures map onto them. Shared by the readers and writers.

#include <QFileDevice>
#include <QString>

namespace morvane
{

namespace ErrorNumber
{
constexpr int None = 0;
constexpr int Overflow = 6;
constexpr int OutOfMemory = 7;
constexpr int FileNotFound = 53;
constexpr int DiskFull = 61;
constexpr int PermissionDenied = 70;
constexpr int PathFileAccess = 75;
constexpr int InvalidPropertyValue = 380;
constexpr int InvalidPicture = 481;
} // namespace ErrorNumber

struct FileError {
    int number = ErrorNumber::None;
    QString description;

    bool isError() const { return number != ErrorNumber::None; }
    // "481 - Invalid picture", the form the open and save messages use.
    QString text() const { return QString::number(number) + QStringLiteral(" - ") + description; }
};

// The classic description of an error number ("Out of memory" for 7).
QString errorDescription(int number);
FileError makeError(int number);
// A failure of a file operation as one of the classic errors; a write that failed on a full disk
// (or past a quota) is 61 Disk full. Ask before the failed file is removed (a QSaveFile's
// cancelWriting), while its bytes still take their room.
FileError fileErrorFrom(const QFileDevice& file);
// The same for a write that failed, which Qt may report as no error at all (a short count):
// never empty.
FileError writeErrorFrom(const QFileDevice& file);

} // namespace morvane
