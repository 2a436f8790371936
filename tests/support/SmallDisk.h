#pragma once
// A real file system of a few kilobytes, for writes that fill the disk part-way: a tmpfs mounted
// on a temporary folder for as long as the object lives. Mounting needs root (the tests and CI
// run as root); where it is refused, available() is false and the test skips.

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <sched.h>
#include <sys/mount.h>

namespace morvane::test
{

// The test's mounts are its own, seen by no other process, and go with it however it ends: a
// test killed or crashed leaves nothing mounted. Taken before main, while the process still has
// one thread (each thread keeps the namespace it had).
inline const bool kOwnMounts = [] {
    if (::unshare(CLONE_NEWNS) != 0) return false;
    return ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
}();

class SmallDisk
{
public:
    explicit SmallDisk(int kilobytes)
    {
        if (!kOwnMounts || !folder_.isValid()) return;
        const QByteArray where = QFile::encodeName(folder_.path());
        const QByteArray options = "size=" + QByteArray::number(kilobytes) + "k,mode=0700";
        mounted_ = ::mount("tmpfs", where.constData(), "tmpfs", MS_NOSUID | MS_NODEV,
                           options.constData()) == 0;
    }
    ~SmallDisk()
    {
        if (mounted_) ::umount2(QFile::encodeName(folder_.path()).constData(), MNT_DETACH);
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool available() const { return mounted_; }
    QString filePath(const QString& name) const { return folder_.filePath(name); }
    QStringList files() const
    {
        return QDir(folder_.path()).entryList(QDir::Files | QDir::Hidden | QDir::System);
    }

private:
    QTemporaryDir folder_;
    bool mounted_ = false;
};

} // namespace morvane::test
