/*
 * Shows a dialog and runs events until the shared OptionsDone flag is set, then reports whether it
 * was cancelled.
 */
#include "app/OptionsHandshake.h"

#include "app/Variables.h"

#include <QCoreApplication>
#include <QPointer>
#include <QWidget>

namespace morvane
{

bool OptionsHandshake(QWidget* dialog)
{
    Variables& v = vars();
    // Cleared before showing, so an earlier result cannot end this wait.
    v.OptionsDone = false;
    v.OptionsCancelled = false;
    QPointer<QWidget> guard(dialog);
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
    while (!v.OptionsDone) {
        // A dialog destroyed under the wait counts as cancelled.
        if (!guard) {
            v.OptionsCancelled = true;
            break;
        }
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    const bool cancelled = v.OptionsCancelled;
    // Still false if the dialog was destroyed; commands would stay blocked.
    v.OptionsDone = true;
    return !cancelled;
}

} // namespace morvane
