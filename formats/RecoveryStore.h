#pragma once
// Recovery copies of unsaved pictures, so that a crash of Morvane, of the desktop or of the
// machine loses at most the last few minutes of work.
//
// Each run keeps its copies in a folder of its own inside the recovery folder, named after its
// process id and a random part, and holds a lock file there for as long as it runs. A copy is two
// files: the picture (see PictureCopy.h) and a small record of the window's caption and file path.
// Both are written through QSaveFile on a worker thread, the picture first, so a crash at any
// moment leaves the old copy or the new one, never half of one. A clean end removes the folder.
//
// The folder also records the boot and the start time of its process, so that a later process
// given the same id (after a restart of the machine, say) does not pass for the run.
// At start, the folder of a run whose process is gone and whose lock can be taken is claimed: its
// lock stays held until the user's answer has been carried out, so two instances starting
// together never both restore the same pictures, and no instance takes a living one's copies.

#include "base/Folders.h"
#include "base/TaskOwner.h"

#include <QImage>
#include <QList>
#include <QMutex>
#include <QSet>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

class QLockFile;
class QObject;

namespace morvane
{

// One copy: its picture and its record, either of which may be missing or damaged.
struct RecoveryRecord {
    QString caption;     // empty when the record is missing or cannot be read
    QString filePath;    // empty for a picture without a file
    qint64 pid = 0;      // the process that wrote it
    QString session;     // that process's folder name
    qint64 written = 0;  // milliseconds since the epoch; the picture's time without a record
    QString picturePath; // empty when the copy has no picture
    QString recordPath;  // empty when the copy has no record
};

// A claimed copy with its picture read back: null when it cannot be.
struct ReadCopy {
    RecoveryRecord record;
    QImage picture;
    bool outOfMemory = false; // the picture may be sound but did not fit
};

class RecoveryStore
{
public:
    // `folder` is the recovery folder, shared by every run of the user.
    explicit RecoveryStore(QString folder = recoveryFolder());
    // A clean end: waits for the copies under way, then removes this run's folder.
    ~RecoveryStore();
    RecoveryStore(const RecoveryStore&) = delete;
    RecoveryStore& operator=(const RecoveryStore&) = delete;

    QString folder() const { return m_folder; }
    // This run's own folder; empty until the first copy is made.
    QString sessionFolder() const;

    // Queues a copy of the picture of window `id` and returns at once. `picture` is called on the
    // worker thread, so it should hand over shared data (an implicitly shared QImage, a history
    // snapshot) rather than copy pixels on the caller's thread.
    using PictureSource = std::function<QImage()>;
    void save(const QString& id, PictureSource picture, const QString& caption,
              const QString& filePath);
    // Removes the copy of window `id`, after any copy of it still under way.
    void remove(const QString& id);
    // True while a copy of `id` waits or is being written.
    bool pending(const QString& id) const;
    // True when the last copy of `id` could not be written (a full disk, say); the copy before
    // it, if any, is still there.
    bool failed(const QString& id) const;
    // Called on the worker as each copy ends: `error` is empty when it was written, else why
    // not. Set it before the first copy.
    using WrittenHandler = std::function<void(const QString& id, const QString& error)>;
    void setWrittenHandler(WrittenHandler handler);
    void waitForWrites();

    // The copies of runs that did not end cleanly, oldest first, their folders now claimed by
    // this run; a copy is there when its picture or its record is. Folders of such runs that
    // hold no copy are removed.
    QList<RecoveryRecord> claimLeftBehind();
    static QImage readPicture(const RecoveryRecord& record, bool* outOfMemory = nullptr);
    // Reads the pictures of `records` on the worker and hands them to `done` on the thread of
    // `context`, through its events; nothing is handed over once `context` is gone.
    void readPictures(QList<RecoveryRecord> records, QObject* context,
                      std::function<void(QList<ReadCopy>)> done);
    // Makes a claimed copy this run's copy of window `id` under `caption`, without writing the
    // picture again.
    bool adopt(const RecoveryRecord& record, const QString& id, const QString& caption);
    // Lets go of the claimed folders and removes what they hold, except the copies in `kept`:
    // those stay where they are, with what tells their run apart, for a later start.
    void dropClaimed(const QList<RecoveryRecord>& kept = {});

private:
    // Makes this run's folder and takes its lock, once; gives its name and path. Called on the
    // worker for copies: the lock and the folder's files are synced to disk, which can take a
    // long while when the disk is busy.
    bool ensureSession(QString* name = nullptr, QString* path = nullptr, QString* error = nullptr);
    // Writes the copy of `id`; empty when done, else why not.
    QString writeCopy(const QString& id, const PictureSource& picture, RecoveryRecord record);
    void markDone(const QString& id, const QString& error);

    struct Claim {
        QString path;
        std::unique_ptr<QLockFile> lock;
    };

    QString m_folder;
    mutable QMutex m_sessionMutex; // guards the three below, set on the worker or at start
    QString m_sessionName;
    QString m_sessionPath;
    std::unique_ptr<QLockFile> m_lock;
    std::vector<Claim> m_claims;
    mutable QMutex m_mutex;
    QSet<QString> m_pending;
    QSet<QString> m_failed;
    WrittenHandler m_written;
    // One lane: copies and removals of a window happen in order, on a thread of their own so that
    // no other work delays a copy. Last, so it ends first.
    TaskOwner m_tasks{"morvane recovery"};
};

} // namespace morvane
