#pragma once
// A real file system of a few kilobytes, for writes that fill the disk part-way: a tmpfs mounted
// on a temporary folder for as long as the object lives. Mounting needs root (the tests and CI
// run as root); where it is refused, available() is false and the test skips.

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <sys/mount.h>

namespace morvane::test
{

class SmallDisk
{
public:
    explicit SmallDisk(int kilobytes)
    {
        if (!folder_.isValid()) return;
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
