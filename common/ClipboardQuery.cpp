#include "common/ClipboardQuery.h"

#include "tools/ClipboardPicture.h"

namespace morvane
{

// Any picture another program offers counts, in whatever image type; text or files do not.
bool clipboardHasBitmap()
{
    return clipboardHoldsPicture();
}

} // namespace morvane
