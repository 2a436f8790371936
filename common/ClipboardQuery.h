#pragma once
// Whether the system clipboard holds a picture, as the toolbar, the menus and the browser ask.

namespace morvane
{

bool clipboardHasBitmap();

} // namespace morvane
