#pragma once
// Acting while the GIF writer lets events run: the window's canvas is disabled while its picture
// is written, so a test looks for that before it acts.

#include "image/PictureBox.h"
#include "image/frmImage.h"

#include <QPointer>
#include <QTimer>
#include <functional>

namespace morvane::test
{

// Runs `act` once w's canvas is disabled, or after a thousand looks if that never comes (or at
// once when the window has gone). `act` checks for itself whether the window is still there.
inline void whenWriting(QObject* scope, QPointer<frmImage> w, std::function<void()> act,
                        int looks = 1000)
{
    QTimer::singleShot(0, scope, [=] {
        if (w && w->picImage->isEnabled() && looks > 0)
            whenWriting(scope, w, act, looks - 1);
        else
            act();
    });
}

} // namespace morvane::test
