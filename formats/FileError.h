#pragma once
// How file-system failures map onto the classic errors (base/ClassicError.h) that Morvane's
// messages show ("53 - File not found"). Shared by the readers and writers.

#include "base/ClassicError.h"

#include <QFileDevice>

namespace morvane
{

// A file operation's failure is a classic error like any other.
using FileError = ClassicError;

// A failure of a file operation as one of the classic errors; a write that failed on a full disk
// (or past a quota) is 61 Disk full. Ask before the failed file is removed (a QSaveFile's
// cancelWriting), while its bytes still take their room.
FileError fileErrorFrom(const QFileDevice& file);
// The same for a write that failed, which Qt may report as no error at all (a short count):
// never empty.
FileError writeErrorFrom(const QFileDevice& file);

} // namespace morvane
