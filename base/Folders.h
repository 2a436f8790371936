#pragma once
// Where Morvane keeps its files: the base folder (pictures, skin) and the recovery folder (the
// recovery copies and the history's spill file). MORVANE_HOME puts both under one folder, so a
// run keeps apart from the user's own (tests, a portable copy).

#include <QString>

namespace morvane
{

// The folder MORVANE_HOME names, as an absolute path; empty when it is not set.
QString homeFolder();
// True when this program runs from an install tree (bin/morvane with
// share/applications/morvane.desktop beside it) rather than from its build folder.
bool runsInstalled();
// The folder named by MORVANE_HOME; else, installed, the user's own data folder
// (~/.local/share/Morvane); else the executable's folder.
QString baseFolder();
// "recovery" in the folder MORVANE_HOME names, else in the user's own data folder.
QString recoveryFolder();

} // namespace morvane
