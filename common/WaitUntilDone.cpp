/*
 * Runs nested event loops so that a caller can stay inside one function while a dialog, pending
 * events or outside work proceed. Handlers run in such a loop may delete the caller's object, so
 * each function keeps a QPointer to it and tests that afterwards; callers must look at the result
 * before touching the object again.
 */
#include "common/WaitUntilDone.h"

#include <QCoreApplication>
#include <QDialog>
#include <QEventLoop>
#include <QGuiApplication>
#include <QPointer>
#include <QTimer>

namespace morvane
{

WaitEnd waitUntilDone(QDialog* dialog, QObject* waiter)
{
    if (!dialog) return WaitEnd::DialogGone;
    const QPointer<QDialog> dialogAlive(dialog);
    const QPointer<QObject> waiterAlive(waiter);
    bool finished = false;
    QEventLoop loop;
    // The loop is the receiver, so the connection ends with it and the lambda cannot reach these
    // locals after the return.
    QObject::connect(dialog, &QDialog::finished, &loop, [&] {
        finished = true;
        loop.quit();
    });
    QObject::connect(dialog, &QObject::destroyed, &loop, &QEventLoop::quit);
    if (waiter) QObject::connect(waiter, &QObject::destroyed, &loop, &QEventLoop::quit);
    loop.exec();
    // Judged on what exists now: a nested wait may have returned here long after this loop was
    // told to stop, and the window matters more than how the dialog ended.
    if (waiter && !waiterAlive) return WaitEnd::WindowGone;
    if (!dialogAlive) return WaitEnd::DialogGone;
    return finished ? WaitEnd::Finished : WaitEnd::Interrupted;
}

bool letEventsRun(QObject* window, LetRun which)
{
    const QPointer<QObject> alive(window);
    QCoreApplication::processEvents(
        which == LetRun::NoUserInput ? QEventLoop::ExcludeUserInputEvents : QEventLoop::AllEvents);
    // A null window also gives false, whereas waitWithoutInput takes a null waiter as nothing to
    // lose.
    return !alive.isNull();
}

bool waitWithoutInput(QEventLoop& loop, QObject* waiter, int msecs)
{
    const QPointer<QObject> waiterAlive(waiter);
    if (waiter) QObject::connect(waiter, &QObject::destroyed, &loop, &QEventLoop::quit);
    if (msecs >= 0) QTimer::singleShot(msecs, &loop, &QEventLoop::quit);
    QGuiApplication::setOverrideCursor(Qt::BusyCursor);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    QGuiApplication::restoreOverrideCursor();
    return !waiter || waiterAlive;
}

} // namespace morvane
