#pragma once
// What the desktop knows the program by: its name, its desktop entry and its icon.

namespace morvane
{

// Called once, right after the application object is made.
void setApplicationIdentity();

} // namespace morvane
