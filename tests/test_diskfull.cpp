// Writers on a disk that fills: every file format reports "61 - Disk full", whether the disk runs
// out part-way through the picture or was full before the first byte, and the old file stays as
// it was with no temporary file left beside it.

#include "formats/DibSection.h"
#include "formats/Gif.h"
#include "formats/JpegTurbo.h"
#include "formats/PngFile.h"
#include "support/SmallDisk.h"
#include "support/TestFiles.h"

#include <QImage>
#include <QRandomGenerator>
#include <QtTest>

using namespace morvane;
using namespace morvane::test;

namespace
{

// Noise compresses badly in every format: far more bytes than the small disk holds.
QImage noise(int side)
{
    QImage picture(side, side, QImage::Format_RGB32);
    QRandomGenerator random(5);
    for (int y = 0; y < side; ++y) {
        auto* line = reinterpret_cast<quint32*>(picture.scanLine(y));
        for (int x = 0; x < side; ++x)
            line[x] = 0xFF000000u | random.generate();
    }
    return picture;
}

FileError writeAs(const QString& format, const QImage& picture, const QString& path)
{
    if (format == "png") return WritePngFile(picture, path);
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
};

void TestDiskFull::fullDiskSaysDiskFull_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<int>("side");
    QTest::addColumn<bool>("fullBefore"); // no room left before the write starts
    for (const char* format : {"gif", "transparent gif", "png", "jpg"}) {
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

QTEST_GUILESS_MAIN(TestDiskFull)
#include "test_diskfull.moc"
