#include "formats/RecoveryStore.h"

#include "formats/PictureCopy.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLockFile>
#include <QRandomGenerator>
#include <QSaveFile>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <unistd.h>

namespace morvane
{

namespace
{

const QString kLockName = QStringLiteral("lock");
const QString kOwnerName = QStringLiteral("owner");
const QString kPictureSuffix = QStringLiteral(".mvr");
const QString kRecordSuffix = QStringLiteral(".json");

// A process that exited but was not yet reaped by its parent still answers kill(pid, 0).
bool isZombie(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) return false;
    const QByteArray line = stat.readAll();
    const qsizetype close = line.lastIndexOf(')');
    return close >= 0 && close + 2 < line.size() && line.at(close + 2) == 'Z';
}

bool processAlive(qint64 pid)
{
    if (pid <= 0 || pid != qint64(pid_t(pid))) return false;
    const bool answers = ::kill(pid_t(pid), 0) == 0 || errno == EPERM;
    return answers && !isZombie(pid);
}

// What tells a run from a later process that the system gave the same id, after a restart of
// the machine say: the boot and the moment the process started (clock ticks since the boot).
// Empty when the system does not say.
QByteArray runIdentity(qint64 pid)
{
    QFile boot(QStringLiteral("/proc/sys/kernel/random/boot_id"));
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!boot.open(QIODevice::ReadOnly) || !stat.open(QIODevice::ReadOnly)) return {};
    const QByteArray line = stat.readAll();
    const qsizetype close = line.lastIndexOf(')');
    if (close < 0) return {};
    // After the name: the state (field 3) first, the start time (field 22) nineteen on.
    const QList<QByteArray> fields = line.mid(close + 2).split(' ');
    const QByteArray bootId = boot.readAll().trimmed();
    if (fields.size() < 20 || bootId.isEmpty()) return {};
    return bootId + ' ' + fields[19];
}

// True while the run that made `folder` may still be going. A run that left no identity is taken
// for alive while a process of its id is.
bool runAlive(qint64 pid, const QString& folder)
{
    if (!processAlive(pid)) return false;
    QFile owner(QDir(folder).filePath(kOwnerName));
    if (!owner.open(QIODevice::ReadOnly)) return true;
    const QByteArray recorded = owner.read(256).trimmed();
    const QByteArray now = runIdentity(pid);
    return recorded.isEmpty() || now.isEmpty() || recorded == now;
}

QString picturePathOf(const QString& folder, const QString& id)
{
    return folder + '/' + id + kPictureSuffix;
}

QString recordPathOf(const QString& folder, const QString& id)
{
    return folder + '/' + id + kRecordSuffix;
}

// False when the record cannot be written; `error` then says why.
bool writeRecord(const QString& path, const RecoveryRecord& r, QString* error = nullptr)
{
    QJsonObject o;
    o["caption"] = r.caption;
    o["filePath"] = r.filePath;
    o["pid"] = r.pid;
    o["session"] = r.session;
    o["written"] = r.written;
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly)) {
        file.write(QJsonDocument(o).toJson());
        if (file.commit()) return true;
    }
    if (error) *error = file.errorString();
    return false;
}

// What a record holds; false when it cannot be read, is too large for one, or names no caption.
bool readRecord(const QString& path, RecoveryRecord* r)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > 1 << 20) return false;
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &error);
    const QJsonObject o = doc.object();
    if (error.error != QJsonParseError::NoError || !o["caption"].isString() ||
        o["caption"].toString().isEmpty())
        return false;
    r->caption = o["caption"].toString();
    r->filePath = o["filePath"].toString();
    r->pid = o["pid"].toInteger();
    r->session = o["session"].toString();
    r->written = o["written"].toInteger();
    return true;
}

// The copies in a run's folder: every name with a picture or a record. A picture whose record is
// missing (a crash between the two writes) or damaged still counts, without its caption.
QList<RecoveryRecord> readCopies(const QString& folder)
{
    const QDir dir(folder);
    QStringList ids;
    for (const QString& name :
         dir.entryList({"*" + kPictureSuffix, "*" + kRecordSuffix}, QDir::Files)) {
        const QString id = QFileInfo(name).completeBaseName();
        if (!id.isEmpty() && !ids.contains(id)) ids << id;
    }
    QList<RecoveryRecord> out;
    for (const QString& id : ids) {
        RecoveryRecord r;
        const QString picture = picturePathOf(folder, id), record = recordPathOf(folder, id);
        const bool hasPicture = QFileInfo(picture).isFile(), hasRecord = QFileInfo(record).isFile();
        if ((!hasRecord || !readRecord(record, &r)) && hasPicture)
            r.written = QFileInfo(picture).lastModified().toMSecsSinceEpoch();
        if (hasPicture) r.picturePath = picture;
        if (hasRecord) r.recordPath = record;
        out << r;
    }
    return out;
}

// Removes what a claimed run's folder holds but its lock and the files in `keep` (absolute
// paths), while the lock is held: another instance that takes the lock the moment it is let go
// must find nothing left to offer, and removing the folder's lock would take that instance's.
void emptyClaimed(const QString& path, const QSet<QString>& keep)
{
    QDir dir(path);
    const QString folder = dir.absolutePath();
    const bool keeping = std::any_of(keep.begin(), keep.end(), [&](const QString& kept) {
        return QFileInfo(kept).absolutePath() == folder;
    });
    for (const QFileInfo& entry :
         dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)) {
        const QString name = entry.fileName();
        if (name == kLockName || keep.contains(entry.absoluteFilePath())) continue;
        // A later start tells by the owner whether the run is still going.
        if (keeping && name == kOwnerName) continue;
        if (entry.isDir() && !entry.isSymLink())
            QDir(entry.filePath()).removeRecursively();
        else
            dir.remove(name);
    }
}

} // namespace

RecoveryStore::RecoveryStore(QString folder) : m_folder(std::move(folder)) {}

RecoveryStore::~RecoveryStore()
{
    // Every copy queued is written (at program end they were dropped already).
    m_tasks.waitForDone();
    m_claims.clear();
    if (m_lock) {
        m_lock->unlock();
        m_lock.reset();
        QDir(m_sessionPath).removeRecursively();
    }
}

QString RecoveryStore::sessionFolder() const
{
    QMutexLocker locker(&m_sessionMutex);
    return m_sessionPath;
}

bool RecoveryStore::ensureSession(QString* sessionName, QString* sessionPath, QString* error)
{
    QMutexLocker locker(&m_sessionMutex);
    if (m_lock) {
        if (sessionName) *sessionName = m_sessionName;
        if (sessionPath) *sessionPath = m_sessionPath;
        return true;
    }
    const QString name = QStringLiteral("%1-%2")
                             .arg(QCoreApplication::applicationPid())
                             .arg(QRandomGenerator::global()->generate(), 8, 16, QChar('0'));
    const QString path = QDir(m_folder).filePath(name);
    if (!QDir().mkpath(path)) {
        if (error) *error = QStringLiteral("the folder cannot be made");
        return false;
    }
    auto lock = std::make_unique<QLockFile>(QDir(path).filePath(kLockName));
    lock->setStaleLockTime(0);
    if (!lock->tryLock(0)) {
        QDir(path).removeRecursively();
        if (error) *error = QStringLiteral("the folder cannot be locked");
        return false;
    }
    // Written once the lock is held: until then a claimant goes by the process id alone.
    QSaveFile owner(QDir(path).filePath(kOwnerName));
    if (owner.open(QIODevice::WriteOnly)) {
        owner.write(runIdentity(QCoreApplication::applicationPid()));
        owner.commit();
    }
    m_sessionName = name;
    m_sessionPath = path;
    m_lock = std::move(lock);
    if (sessionName) *sessionName = m_sessionName;
    if (sessionPath) *sessionPath = m_sessionPath;
    return true;
}

void RecoveryStore::markDone(const QString& id, const QString& error)
{
    WrittenHandler told;
    {
        QMutexLocker locker(&m_mutex);
        m_pending.remove(id);
        if (error.isEmpty())
            m_failed.remove(id);
        else
            m_failed.insert(id);
        told = m_written;
    }
    if (told) told(id, error);
}

void RecoveryStore::setWrittenHandler(WrittenHandler handler)
{
    QMutexLocker locker(&m_mutex);
    m_written = std::move(handler);
}

QString RecoveryStore::writeCopy(const QString& id, const PictureSource& picture,
                                 RecoveryRecord record)
{
    // A failure must never read as success for want of words.
    auto failure = [](const QString& why) {
        return why.isEmpty() ? QStringLiteral("unknown error") : why;
    };
    QString folder, error;
    if (!ensureSession(&record.session, &folder, &error)) return failure(error);
    const QImage image = picture();
    if (image.isNull()) return QStringLiteral("the picture cannot be read back");
    QSaveFile file(picturePathOf(folder, id));
    if (!file.open(QIODevice::WriteOnly)) return failure(file.errorString());
    if (!writePictureCopy(file, image)) {
        // The device's own error, or memory ran out packing the rows.
        if (file.error() == QFileDevice::NoError) return QStringLiteral("out of memory");
        return failure(file.errorString());
    }
    if (!file.commit()) return failure(file.errorString());
    record.written = QDateTime::currentMSecsSinceEpoch();
    if (!writeRecord(recordPathOf(folder, id), record, &error)) return failure(error);
    return {};
}

void RecoveryStore::save(const QString& id, PictureSource picture, const QString& caption,
                         const QString& filePath)
{
    {
        QMutexLocker locker(&m_mutex);
        m_pending.insert(id);
    }
    RecoveryRecord record;
    record.caption = caption;
    record.filePath = filePath;
    record.pid = QCoreApplication::applicationPid();
    const bool queued = m_tasks.run([this, id, record, picture = std::move(picture)] {
        markDone(id, writeCopy(id, picture, record));
    });
    if (!queued) { // program end: the copy is not made
        QMutexLocker locker(&m_mutex);
        m_pending.remove(id);
    }
}

void RecoveryStore::remove(const QString& id)
{
    {
        QMutexLocker locker(&m_mutex);
        m_failed.remove(id);
    }
    // After any copy of it queued before, which may be the one that makes this run's folder.
    m_tasks.run([this, id] {
        QString folder;
        {
            QMutexLocker locker(&m_sessionMutex);
            if (!m_lock) return;
            folder = m_sessionPath;
        }
        // The record first: a crash in between leaves a picture that is offered under a plain
        // caption, which loses nothing.
        QFile::remove(recordPathOf(folder, id));
        QFile::remove(picturePathOf(folder, id));
    });
}

bool RecoveryStore::pending(const QString& id) const
{
    QMutexLocker locker(&m_mutex);
    return m_pending.contains(id);
}

bool RecoveryStore::failed(const QString& id) const
{
    QMutexLocker locker(&m_mutex);
    return m_failed.contains(id);
}

void RecoveryStore::waitForWrites()
{
    m_tasks.waitForDone();
}

QList<RecoveryRecord> RecoveryStore::claimLeftBehind()
{
    QList<RecoveryRecord> out;
    const QDir root(m_folder);
    const QString own = QFileInfo(sessionFolder()).fileName();
    // A run's folder is always a folder of its own: a link named like one may lead anywhere, and
    // what a claimed folder holds is deleted.
    for (const QString& name :
         root.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks)) {
        if (!own.isEmpty() && name == own) continue;
        bool numeric = false;
        const qint64 pid = name.section('-', 0, 0).toLongLong(&numeric);
        // The lock alone is not enough where file locks do not hold (some network folders), and
        // the process id alone is not enough once the system hands it to another process.
        const QString path = root.filePath(name);
        if (!numeric || runAlive(pid, path)) continue;
        auto lock = std::make_unique<QLockFile>(QDir(path).filePath(kLockName));
        lock->setStaleLockTime(0);
        if (!lock->tryLock(0)) continue;
        const QList<RecoveryRecord> records = readCopies(path);
        if (records.isEmpty()) {
            emptyClaimed(path, {});
            lock.reset();
            QDir().rmdir(path);
            continue;
        }
        out += records;
        m_claims.push_back(Claim{path, std::move(lock)});
    }
    std::stable_sort(out.begin(), out.end(), [](const RecoveryRecord& a, const RecoveryRecord& b) {
        return a.written < b.written;
    });
    return out;
}

QImage RecoveryStore::readPicture(const RecoveryRecord& record, bool* outOfMemory)
{
    if (outOfMemory) *outOfMemory = false;
    if (record.picturePath.isEmpty()) return {};
    QFile file(record.picturePath);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return readPictureCopy(file, outOfMemory);
}

void RecoveryStore::readPictures(QList<RecoveryRecord> records, QObject* context,
                                 std::function<void(QList<ReadCopy>)> done)
{
    // The context is told through its events: a posted event dies with its receiver, and the
    // store waits for this task before it goes.
    m_tasks.run([records = std::move(records), context, done = std::move(done)] {
        QList<ReadCopy> read;
        for (const RecoveryRecord& r : records) {
            ReadCopy copy{r, QImage(), false};
            copy.picture = readPicture(r, &copy.outOfMemory);
            read.append(copy);
        }
        QMetaObject::invokeMethod(
            context, [done, read] { done(read); }, Qt::QueuedConnection);
    });
}

bool RecoveryStore::adopt(const RecoveryRecord& record, const QString& id, const QString& caption)
{
    QString sessionName, sessionPath;
    if (!ensureSession(&sessionName, &sessionPath)) return false;
    const QString picture = picturePathOf(sessionPath, id);
    QFile::remove(picture);
    if (!QFile::rename(record.picturePath, picture)) return false;
    RecoveryRecord mine = record;
    mine.caption = caption;
    mine.pid = QCoreApplication::applicationPid();
    mine.session = sessionName;
    if (!writeRecord(recordPathOf(sessionPath, id), mine)) {
        QFile::remove(picture);
        return false;
    }
    // The claimed record is of no use now, and left alone it would read at a later start as a
    // picture that could not be restored.
    if (!record.recordPath.isEmpty()) QFile::remove(record.recordPath);
    return true;
}

void RecoveryStore::dropClaimed(const QList<RecoveryRecord>& kept)
{
    QSet<QString> keep;
    for (const RecoveryRecord& r : kept)
        for (const QString& path : {r.picturePath, r.recordPath})
            if (!path.isEmpty()) keep.insert(QFileInfo(path).absoluteFilePath());
    for (Claim& claim : m_claims) {
        emptyClaimed(claim.path, keep);
        claim.lock.reset();
        QDir().rmdir(claim.path);
    }
    m_claims.clear();
}

} // namespace morvane
