#pragma once
// Whether the system clipboard holds a picture, as the toolbar, the menus and the browser ask,
// and the picture itself for the paste commands.
//
// The question never waits for another program. Under X11 the answer is kept and found anew
// whenever the clipboard says it changed: a worker asks the owner for its list of types (never
// its data) over a connection of its own, with a deadline, while the user-interface thread goes
// on with the last answer (no picture until the first one comes). A paste takes the data the
// same way, letting events other than input run while it waits, and an owner that does not
// answer counts as a clipboard without a picture. Morvane's own copy, and the clipboards of
// other platforms (whose list of types comes without a request), are read directly.

#include "base/TaskOwner.h"
#include "tools/ClipboardPicture.h"

#include <QEventLoop>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <memory>

namespace morvane
{

class ClipboardWatch : public QObject
{
    Q_OBJECT
public:
    // The application's one watch, made on first use.
    static ClipboardWatch& instance();
    ~ClipboardWatch() override;

    // Never waits on another program.
    bool hasBitmap();
    // For a paste: while the owner's list of types is on its way, waits for it (letting events
    // other than input run, as the paste itself does) rather than answer no picture.
    bool awaitBitmap();
    // The clipboard's picture; `present` false when there is none or its owner does not give it.
    // May let events other than input run; `waiter` (may be null) is the window that pastes.
    OfferedPicture takePicture(QObject* waiter);
    // True while the owner's list of types has been asked for and not yet answered.
    bool asking() const { return asking_; }

    // Bounds of another program's answers. Its list of types usually comes in milliseconds and
    // is waited for off the user-interface thread, as long as Qt would; a paste, which holds
    // input meanwhile, waits this long for that list or for each piece of the data, and the
    // whole data at most kDataTotalMs.
    static constexpr int kTargetsWaitMs = 5000;
    static constexpr int kDataWaitMs = 2000;
    static constexpr int kDataTotalMs = 10000;

signals:
    // The answer of hasBitmap() may have changed: the clipboard changed, or an owner answered.
    void bitmapChanged();

private:
    ClipboardWatch();
    void refresh();
    void answer(int generation, const QStringList& types);
    bool readsDirectly() const;

    struct Shared;
    std::shared_ptr<Shared> shared_;
    QPointer<QEventLoop> awaiting_; // a paste waiting for the list of types
    bool x11_ = false;
    bool asking_ = false;
    // The owner's picture types, as pictureTypesAmong orders them; empty: no picture.
    QStringList pictureTypes_;
    // One lane: the requests go to the X server in order, on a thread of their own, since a request
    // waits seconds on another program. Ends first of the members.
    TaskOwner requests_{"morvane clipboard"};
};

bool clipboardHasBitmap();

} // namespace morvane
