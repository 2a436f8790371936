#pragma once
// The one error value of Morvane: a classic run-time error number, its classic text and, when
// known, why in Morvane's own words. The file readers and writers, the clipboard, the history's
// read-back and the effect routines all give their failures as one, and the messages are made
// from it ("53 - File not found").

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

struct ClassicError {
    int number = ErrorNumber::None;
    QString description; // the classic text of the number, "Invalid picture"
    QString detail;      // why, in Morvane's words, when known ("file cut short")

    bool isError() const { return number != ErrorNumber::None; }
    // "481 - Invalid picture", the form the open and save messages use.
    QString text() const { return QString::number(number) + QStringLiteral(" - ") + description; }
};

// The classic description of an error number ("Out of memory" for 7).
QString errorDescription(int number);
// The error of that number with its classic description, and why when known.
ClassicError makeError(int number, const QString& detail = QString());

} // namespace morvane
