// Writers on a disk that fills: every file format reports "61 - Disk full", whether the disk runs
// out part-way through the picture or was full before the first byte, and the old file stays as
// it was with no temporary file left beside it.

#include "FileSizeLimit.h"
#include "formats/BmpFile.h"
#include "formats/DibSection.h"
#include "formats/Gif.h"
#include "formats/JpegTurbo.h"
#include "formats/PngFile.h"
#include "support/PictureWords.h"
#include "support/SmallDisk.h"
#include "support/TestFiles.h"

#include <QImage>
#include <QProcess>
#include <QtTest>
#include <csignal>
#include <cstdio>
#include <unistd.h>

using namespace morvane;
using namespace morvane::test;

namespace
{

// Noise compresses badly in every format: far more bytes than the small disk holds.
QImage noise(int side)
{
    return randomPicture(side, side, 5);
}

FileError writeAs(const QString& format, const QImage& picture, const QString& path)
{
    if (format == "png") return WritePngFile(picture, path);
    if (format == "bmp") return WriteBmpFile(picture, path);
    if (format == "jpg") {
        cDIBSection dib;
        dib.CreateFromPicture(picture);
        JpegFailure failure;
        return WriteJpegFile(dib, path, 90, &failure) ? FileError{} : failure.error;
    }
    GIF gif;
    if (gif.SaveGIF(picture, path, format == "transparent gif", 0)) return {};
    return gif.lastError().isError() ? gif.lastError() : makeError(ErrorNumber::PathFileAccess);
}

} // namespace

class TestDiskFull : public QObject
{
    Q_OBJECT
private slots:
    void fullDiskSaysDiskFull_data();
    void fullDiskSaysDiskFull();
    void otherWriteFailureOnSmallDisk_data();
    void otherWriteFailureOnSmallDisk();
    void killedTestLeavesNothingMounted();
};

void TestDiskFull::fullDiskSaysDiskFull_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<int>("side");
    QTest::addColumn<bool>("fullBefore"); // no room left before the write starts
    for (const char* format : {"gif", "transparent gif", "png", "jpg", "bmp"}) {
        QTest::addRow("%s fills the disk part-way", format) << format << 400 << false;
        QTest::addRow("%s on a full disk", format) << format << 400 << true;
        // Small enough to sit in the file's buffer until it is flushed.
        QTest::addRow("small %s on a full disk", format) << format << 12 << true;
    }
}

void TestDiskFull::fullDiskSaysDiskFull()
{
    QFETCH(QString, format);
    QFETCH(int, side);
    QFETCH(bool, fullBefore);
    SmallDisk disk(96);
    if (!disk.available()) QSKIP("mounting a small file system needs root");
    const QString path = disk.filePath("old." + format.right(3));
    const QByteArray old(300, 'o');
    writeFile(path, old);
    if (fullBefore) {
        QFile filler(disk.filePath("filler"));
        QVERIFY(filler.open(QIODevice::WriteOnly));
        const QByteArray block(4096, 'f');
        while (filler.write(block) == block.size() && filler.flush()) {
        }
        filler.close();
    }
    const QStringList before = disk.files();

    const FileError error = writeAs(format, noise(side), path);

    QCOMPARE(error.text(), QString("61 - Disk full"));
    QCOMPARE(readFile(path), old);
    QCOMPARE(disk.files(), before);
}

// A write refused for another cause (here the process's file size limit) on a disk that is not
// full, but has less room left than a large disk keeps for itself, is not called a full disk.
void TestDiskFull::otherWriteFailureOnSmallDisk_data()
{
    QTest::addColumn<QString>("format");
    for (const char* format : {"gif", "png", "jpg", "bmp"})
        QTest::newRow(format) << format;
}

void TestDiskFull::otherWriteFailureOnSmallDisk()
{
    QFETCH(QString, format);
    SmallDisk disk(512);
    if (!disk.available()) QSKIP("mounting a small file system needs root");
    const QString path = disk.filePath("old." + format);
    const QByteArray old(300, 'o');
    writeFile(path, old);
    FileError error;
    {
        FileSizeLimit limit(20000);
        QVERIFY(limit.active());
        error = writeAs(format, noise(200), path);
    }
    QCOMPARE(error.text(), QString("75 - Path/File access error"));
    QCOMPARE(readFile(path), old);
    QCOMPARE(disk.files(), QStringList{"old." + format});
}

// Run again as a child that mounts its small disk and is killed at once: the mount must not
// outlive it where the test was started from.
void TestDiskFull::killedTestLeavesNothingMounted()
{
    if (qEnvironmentVariableIsSet("MORVANE_KILL_WITH_SMALL_DISK")) {
        SmallDisk disk(16);
        if (!disk.available()) return;
        std::printf("\nmounted %s\n",
                    QFile::encodeName(QDir::cleanPath(disk.filePath(""))).constData());
        std::fflush(stdout);
        ::raise(SIGKILL);
    }
    QFile outside(QString("/proc/%1/mounts").arg(::getppid()));
    if (!outside.open(QIODevice::ReadOnly)) QSKIP("the mounts where the test started are hidden");
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("MORVANE_KILL_WITH_SMALL_DISK", "1");
    child.setProcessEnvironment(environment);
    child.start(QCoreApplication::applicationFilePath(), {"killedTestLeavesNothingMounted"});
    QVERIFY(child.waitForFinished(60000));
    QByteArray folder;
    for (const QByteArray& line : child.readAllStandardOutput().split('\n'))
        if (line.startsWith("mounted ")) folder = line.mid(8);
    if (folder.isEmpty()) QSKIP("mounting a small file system needs root");
    QCOMPARE(child.exitStatus(), QProcess::CrashExit);
    const bool left = outside.readAll().contains(" " + folder + " ");
    if (left) ::umount2(folder.constData(), MNT_DETACH);
    QDir().rmdir(QFile::decodeName(folder));
    QVERIFY2(!left, folder.constData());
}

QTEST_GUILESS_MAIN(TestDiskFull)
#include "test_diskfull.moc"
