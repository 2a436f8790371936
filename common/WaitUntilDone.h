#pragma once
// Waiting for a dialog shown without blocking. A local event loop runs until the dialog finishes
// (emits QDialog::finished), the dialog is destroyed, or the window that waits for it is
// destroyed; the caller learns which, so it never reads a dialog or a window that has gone.
// Outside a dialog wait, events are let run only through letEventsRun, which says whether the
// caller's window survived them, and waitWithoutInput, the wait for work done elsewhere.

class QDialog;
class QEventLoop;
class QObject;

namespace morvane
{

enum class WaitEnd {
    Finished,    // the dialog finished (Ok or Cancel) and both it and the waiter still exist
    DialogGone,  // the dialog was destroyed under the wait
    WindowGone,  // the window that waits was destroyed under the wait
    Interrupted, // the application is quitting: its event loops were told to stop
};

// Waits for a dialog that is already shown. `waiter` (may be null) is the window the caller
// works on.
WaitEnd waitUntilDone(QDialog* dialog, QObject* waiter);

// Which events letEventsRun lets through.
enum class LetRun {
    AllEvents,
    NoUserInput, // repaints, timers and queued calls; pointer and key input waits
};

// Lets pending events run once; false when `window` was destroyed meanwhile.
bool letEventsRun(QObject* window, LetRun which = LetRun::AllEvents);

// Waits for work done elsewhere under the busy pointer: runs `loop`, letting repaints, timers and
// queued calls through while input waits, until the loop is told to quit (by whatever answers),
// msecs pass (negative: no limit) or `waiter` (may be null) is destroyed. False when the waiter
// went meanwhile.
bool waitWithoutInput(QEventLoop& loop, QObject* waiter = nullptr, int msecs = -1);

} // namespace morvane
