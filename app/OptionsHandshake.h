#pragma once
// Waiting for the options dialog: the dialog is shown without blocking, and the caller lets
// events run until the dialog sets OptionsDone. While it waits, commands check OptionsDone and
// do nothing, so no second wait can start.

class QWidget;

namespace morvane
{

// Shows the dialog and waits for it; false when it was cancelled.
bool OptionsHandshake(QWidget* dialog);

} // namespace morvane
