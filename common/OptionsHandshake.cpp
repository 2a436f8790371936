#include "common/OptionsHandshake.h"

#include "common/Variables.h"
#include "common/WaitUntilDone.h"

#include <QDialog>
#include <QPointer>

namespace morvane
{

bool OptionsHandshake(QDialog* dialog, QObject* waiter)
{
    Variables& v = vars();
    v.OptionsDone = false;
    v.OptionsCancelled = false;
    const QPointer<QDialog> shown(dialog);
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
    if (waitUntilDone(dialog, waiter) != WaitEnd::Finished) {
        // Nobody is left to take the answer: the dialog goes away as on Cancel.
        if (shown && shown->isVisible()) shown->reject();
        v.OptionsCancelled = true;
    }
    const bool cancelled = v.OptionsCancelled;
    v.OptionsDone = true;
    return !cancelled;
}

} // namespace morvane
