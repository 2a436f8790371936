#pragma once
// Keeps recovery copies of the main window's changed pictures and offers, at start, the pictures
// of a run that did not end cleanly. The copies themselves are the RecoveryStore's business; this
// side knows the windows: which changed since their last copy, which closed, and how a restored
// picture becomes a window again.

#include "formats/RecoveryStore.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <optional>

class QLabel;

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
    // opens each in a changed window with its old caption ("Image N" when its record is lost),
    // No deletes them. The copies are read first, off this thread: the question counts only
    // those that can be restored, and the others are named afterwards and kept. Nothing is asked,
    // and every copy kept, when the main window closed while they were read.
    void offerRestore();

private:
    struct Watched {
        QString id;
        quint64 revision = 0;
        QString caption;
        bool hasCopy = false;
    };
    struct Unrestorable {
        RecoveryRecord record;
        QString why;
    };
    Watched& watch(frmImage* window);
    // Shows in the status bar, once, that copies cannot be written, with `error`; hides it when
    // every window's last copy was written.
    void updateWarning(const QString& error = QString());
    // The claimed copies read back; empty when the application began to quit meanwhile.
    std::optional<QList<ReadCopy>> readLeftBehind(const QList<RecoveryRecord>& left);
    void restore(const QList<ReadCopy>& copies);
    void sayNotRestored(const QList<Unrestorable>& copies);
    static void noteNumberedCaption(const QString& caption);

    Form1* m_main;
    RecoveryStore m_store;
    QTimer m_timer;
    QPointer<QLabel> m_warning; // the status bar may go first as the main window closes
    QHash<const frmImage*, Watched> m_watched;
    int m_nextId = 0;
};

} // namespace morvane
