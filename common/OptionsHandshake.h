#pragma once
// Waiting for the options dialog: the dialog is shown without blocking, and the caller lets
// events run until the dialog sets OptionsDone. While it waits, commands check OptionsDone and
// do nothing, so no second wait can start.

class QDialog;
class QObject;

namespace morvane
{

// Shows the dialog and waits for it; false when it was cancelled. A wait that ends because the
// dialog or `waiter` (the window the command works on, may be null) was destroyed, or because
// the program is quitting, counts as cancelled: the dialog, if still shown, is put away as its
// Cancel does. The caller must still check that its own window survived.
bool OptionsHandshake(QDialog* dialog, QObject* waiter = nullptr);

} // namespace morvane
