#pragma once
// Keeps recovery copies of the main window's changed pictures and offers, at start, the pictures
// of a run that did not end cleanly. The copies themselves are the RecoveryStore's business; this
// side knows the windows: which changed since their last copy, which closed, and how a restored
// picture becomes a window again.

#include "formats/RecoveryStore.h"

#include <QHash>
#include <QObject>
#include <QTimer>

namespace morvane
{

class Form1;
class frmImage;

class RecoveryKeeper : public QObject
{
    Q_OBJECT
public:
    static constexpr int kDefaultIntervalMs = 2 * 60 * 1000;

    // Copies are made every kDefaultIntervalMs, or every MORVANE_RECOVERY_INTERVAL_MS
    // milliseconds when that is set (for tests and trials).
    explicit RecoveryKeeper(Form1* main);
    ~RecoveryKeeper() override;

    void setInterval(int ms) { m_timer.setInterval(ms); }
    int interval() const { return m_timer.interval(); }
    RecoveryStore& store() { return m_store; }

    // Queues a copy of each changed window whose picture or caption changed since its last copy,
    // and removes the copies of windows no longer changed (saved, say).
    void copyChangedWindows();
    // Asks once whether to restore the pictures a run that did not end cleanly left behind; Yes
    // opens each in a changed window with its old caption, No deletes them.
    void offerRestore();

private:
    struct Watched {
        QString id;
        quint64 revision = 0;
        QString caption;
        bool hasCopy = false;
    };
    Watched& watch(frmImage* window);
    frmImage* restoreWindow(const QImage& picture, const QString& caption);

    Form1* m_main;
    RecoveryStore m_store;
    QTimer m_timer;
    QHash<const frmImage*, Watched> m_watched;
    int m_nextId = 0;
};

} // namespace morvane
