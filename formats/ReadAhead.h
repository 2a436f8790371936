#pragma once
// Reading a picture named on the command line while the windows are still being built: the
// decode runs on the second core, and the Open that follows takes its result instead of reading
// the file again.

#include "formats/ImageReading.h"

#include <QString>
#include <optional>

namespace morvane
{

// Starts reading the file at path on another thread. A read started earlier and not taken is
// dropped.
void readPictureAhead(const QString& path);

// The result of the read started for exactly this path, once it is done; nothing when no read
// was started for it. Any pending read is used up either way: a later call reads the file anew.
std::optional<ReadResult> takePictureReadAhead(const QString& path);

} // namespace morvane
