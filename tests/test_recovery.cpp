// Recovery copies of unsaved pictures: a Morvane killed after painting offers its pictures at the
// next start and gives them back pixel for pixel, a clean end leaves nothing behind, a living
// instance keeps its copies, and the copies themselves survive damage and a full disk.
//
// The killed Morvane is this program started again with "--child": the real main window and
// image windows, painted through the canvas, with copies every few milliseconds.

#include "FileSizeLimit.h"
#include "app/ColorPanel.h"
#include "app/RecoveryKeeper.h"
#include "effects/TileVault.h"
#include "formats/PictureCopy.h"
#include "support/AppFixture.h"

#include <QBuffer>
#include <QDir>
#include <QDirIterator>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMutex>
#include <QProcess>
#include <QRandomGenerator>
#include <QStatusBar>
#include <QtEndian>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <thread>

using namespace morvane;
using morvane::test::AppFixture;

namespace
{

constexpr Rgb24 kRed = rgb24(255, 0, 0);
constexpr Rgb24 kGreen = rgb24(0, 160, 0);

RecoveryKeeper* keeperOf(Form1* main)
{
    return main->findChild<RecoveryKeeper*>("recoveryKeeper");
}

// A brush stroke through the canvas, as the user paints it.
void paintStroke(Form1* main, frmImage* image, Rgb24 colour, QPoint from, QPoint to)
{
    main->Picture1->mseFore->setBackColor(colour);
    QTest::mouseClick(main->tbVert->widgetForAction(buttonByKey(main->tbVert, "brush")),
                      Qt::LeftButton);
    QTest::mousePress(image->picImage, Qt::LeftButton, {}, from);
    QTest::mouseMove(image->picImage, (from + to) / 2);
    QTest::mouseMove(image->picImage, to);
    QTest::mouseRelease(image->picImage, Qt::LeftButton, {}, to);
}

frmImage* newWindow(Form1* main, int width, int height, const QString& caption)
{
    auto* image = new frmImage();
    image->picImage->surface().resize(width, height);
    image->picImage->surface().Cls();
    image->picImage->surface().commit();
    image->setCaption(caption);
    QMdiSubWindow* sw = main->addImageWindow(image);
    sw->showNormal();
    main->mdiArea()->setActiveSubWindow(sw);
    image->UpdateUndo();
    return image;
}

// Every file under `folder`, relative to it.
QStringList filesUnder(const QString& folder)
{
    QStringList out;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        out << QDir(folder).relativeFilePath(it.next());
    out.sort();
    return out;
}

QStringList recordsUnder(const QString& folder)
{
    return filesUnder(folder).filter(QRegularExpression("\\.json$"));
}

QImage noise(int width, int height, QImage::Format format, quint32 seed)
{
    QImage image(width, height, format);
    QRandomGenerator random(seed);
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<quint32*>(image.scanLine(y));
        for (int x = 0; x < width; ++x)
            row[x] = (x / 7 + y / 5) % 3 ? random.generate() : 0xff336699u;
        if (format == QImage::Format_ARGB32_Premultiplied) // keep the colours valid
            for (int x = 0; x < width; ++x) {
                const int a = qAlpha(row[x]);
                row[x] = qRgba(qRed(row[x]) * a / 255, qGreen(row[x]) * a / 255,
                               qBlue(row[x]) * a / 255, a);
            }
    }
    return image;
}

bool sameBytes(const QImage& a, const QImage& b)
{
    if (a.size() != b.size() || a.format() != b.format()) return false;
    for (int y = 0; y < a.height(); ++y)
        if (std::memcmp(a.constScanLine(y), b.constScanLine(y), size_t(a.width()) * 4) != 0)
            return false;
    return true;
}

QImage canvasPicture(frmImage* image)
{
    return image->picImage->surface().picture().convertToFormat(QImage::Format_RGB32);
}

// A recovery copy's layout: a 24-byte header and its checksum, then each band's packed length,
// the checksum of its rows and the packed rows. Copies of the first version had neither checksum.
constexpr int kHeader = 28;
constexpr int kOldHeader = 24;

QByteArray copyOf(const QImage& picture)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    if (!writePictureCopy(buffer, picture)) return {};
    return buffer.data();
}

QImage readCopy(QByteArray data)
{
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    return readPictureCopy(buffer);
}

// Where each band of a copy begins.
QList<qsizetype> bandStarts(const QByteArray& copy)
{
    QList<qsizetype> out;
    for (qsizetype at = kHeader; at + 8 <= copy.size();
         at += 8 + qFromLittleEndian<quint32>(copy.constData() + at))
        out << at;
    return out;
}

// The copy as the first version wrote it.
QByteArray withoutChecksums(const QByteArray& copy)
{
    QByteArray out = copy.left(kOldHeader);
    qToLittleEndian(quint32(1), out.data() + 4);
    for (const qsizetype at : bandStarts(copy)) {
        const quint32 length = qFromLittleEndian<quint32>(copy.constData() + at);
        out += copy.mid(at, 4) + copy.mid(at + 8, length);
    }
    return out;
}

// Copies as a run that died leaves them, one for each of `states`: "picture/record", each
// "intact", "damaged" or "missing". Copy i (from 1) holds noise of seed i and, with its record,
// the caption "Image 3i", written at i milliseconds.
struct LeftCopy {
    QString picturePath, recordPath;
    QByteArray pictureBytes, recordBytes;
    QImage picture;
};

QList<LeftCopy> leaveDeadRun(const QDir& run, const QStringList& states)
{
    QList<LeftCopy> out;
    if (!run.mkpath(".")) return out;
    for (int i = 1; i <= states.size(); ++i) {
        const QString picture = states[i - 1].section('/', 0, 0);
        const QString record = states[i - 1].section('/', 1, 1);
        LeftCopy c;
        c.picture = noise(30 + i, 20, QImage::Format_RGB32, quint32(i));
        c.pictureBytes = copyOf(c.picture);
        if (picture == "damaged") c.pictureBytes[c.pictureBytes.size() - 2] ^= 0x20;
        c.recordBytes = QJsonDocument(QJsonObject{{"caption", QString("Image %1").arg(3 * i)},
                                                  {"filePath", ""},
                                                  {"pid", 2147483646},
                                                  {"session", run.dirName()},
                                                  {"written", i}})
                            .toJson();
        if (record == "damaged") c.recordBytes = "{\"caption\": \"Ima";
        auto put = [&](const QString& state, const QString& name, const QByteArray& bytes) {
            if (state == "missing") return QString();
            QFile f(run.filePath(name));
            return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size() ? f.fileName()
                                                                                  : QString();
        };
        c.picturePath = put(picture, QString("%1.mvr").arg(i), c.pictureBytes);
        c.recordPath = put(record, QString("%1.json").arg(i), c.recordBytes);
        out << c;
    }
    return out;
}

QByteArray contentOf(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The child: a Morvane that paints two pictures, waits for their copies, writes what they hold
// for the parent to compare, says "ready", then waits to be killed ("wait") or ends cleanly,
// declining to save ("exit").
int runChild(const QString& mode)
{
    ScriptedPrompts prompts;
    prompts.defaultAnswer = MsgAnswer::No;
    resetVariables();
    Form1 main;
    main.start();
    const QString home = qEnvironmentVariable("MORVANE_HOME");
    frmImage* first = newWindow(&main, 160, 120, "Image 1");
    paintStroke(&main, first, kRed, QPoint(10, 10), QPoint(150, 100));
    frmImage* second = newWindow(&main, 90, 70, QDir(home).filePath("photo.bmp"));
    paintStroke(&main, second, kGreen, QPoint(80, 5), QPoint(5, 60));
    RecoveryKeeper* keeper = keeperOf(&main);
    QElapsedTimer waited;
    waited.start();
    while (recordsUnder(keeper->store().folder()).size() < 2 || keeper->store().pending("1") ||
           keeper->store().pending("2")) {
        if (waited.elapsed() > 60000) return 2;
        QTest::qWait(20);
    }
    QDir(home).mkpath("expected");
    int n = 0;
    for (frmImage* w : {first, second})
        if (!canvasPicture(w).save(QDir(home).filePath(QString("expected/%1.png").arg(++n))))
            return 3;
    std::printf("ready\n");
    std::fflush(stdout);
    if (mode == "wait") return QApplication::exec();
    main.close();
    QCoreApplication::processEvents();
    return main.imageWindows().isEmpty() ? 0 : 4;
}

} // namespace

class TestRecovery : public QObject
{
    Q_OBJECT
private slots:
    void pictureCopyKeepsEveryPixel_data();
    void pictureCopyKeepsEveryPixel();
    void damagedCopiesAreRefused_data();
    void damagedCopiesAreRefused();
    void changedBytesAreCaught_data();
    void changedBytesAreCaught();
    void copiesWithoutChecksumsAreRead();
    void checksumIsCrc32c_data();
    void checksumIsCrc32c();
    void killedRunOffersItsPictures_data();
    void killedRunOffersItsPictures();
    void copiesOfAnEndedRunWhoseIdLivesOn_data();
    void copiesOfAnEndedRunWhoseIdLivesOn();
    void onlyWhatCanBeRestoredIsOffered_data();
    void onlyWhatCanBeRestoredIsOffered();
    void cleanExitLeavesNoCopies();
    void onlyChangedWindowsAreCopied();
    void fullDiskKeepsTheLastCopy();
    void unwrittenCopiesAreSaidOnce_data();
    void unwrittenCopiesAreSaidOnce();
    void copiesWhileTheHistorySpills();
    void aDroppedRunIsNeverTakenAgain();

private:
    // Starts the child in `home` and waits for its "ready".
    static bool startChild(QProcess& child, const QString& home, const QString& mode);
};

bool TestRecovery::startChild(QProcess& child, const QString& home, const QString& mode)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("MORVANE_HOME", home);
    env.insert("MORVANE_HOME_PAGE", "");
    env.insert("MORVANE_RECOVERY_INTERVAL_MS", "30");
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::SeparateChannels);
    child.start(QCoreApplication::applicationFilePath(), {"--child", mode});
    if (!child.waitForStarted(20000)) return false;
    QElapsedTimer waited;
    waited.start();
    QByteArray said;
    while (!(said += child.readAllStandardOutput()).contains("ready")) {
        if (child.state() != QProcess::Running || waited.elapsed() > 90000) {
            qWarning("%s", child.readAllStandardError().constData());
            return false;
        }
        child.waitForReadyRead(200);
    }
    return true;
}

void TestRecovery::pictureCopyKeepsEveryPixel_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("format");
    QTest::newRow("one pixel") << 1 << 1 << int(QImage::Format_RGB32);
    QTest::newRow("rows past a band, opaque") << 131 << 129 << int(QImage::Format_RGB32);
    QTest::newRow("alpha kept") << 70 << 65 << int(QImage::Format_ARGB32);
    QTest::newRow("premultiplied kept") << 33 << 200 << int(QImage::Format_ARGB32_Premultiplied);
}

void TestRecovery::pictureCopyKeepsEveryPixel()
{
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(int, format);
    const QImage picture = noise(width, height, QImage::Format(format), 7);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QVERIFY(writePictureCopy(buffer, picture));
    buffer.close();
    buffer.open(QIODevice::ReadOnly);
    const QImage back = readPictureCopy(buffer);
    QVERIFY(sameBytes(back, picture));
}

void TestRecovery::damagedCopiesAreRefused_data()
{
    QTest::addColumn<QString>("damage");
    QTest::addColumn<bool>("old");
    QTest::newRow("empty") << "empty" << false;
    QTest::newRow("header cut short") << "header" << false;
    QTest::newRow("cut in the middle of a band") << "middle" << false;
    QTest::newRow("last band missing") << "lastband" << false;
    QTest::newRow("band length past its bound") << "length" << false;
    QTest::newRow("band bytes scrambled") << "scrambled" << false;
    QTest::newRow("declared size too large") << "size" << false;
    // Without checksums the bounds themselves must hold.
    QTest::newRow("old copy: band length past its bound") << "length" << true;
    QTest::newRow("old copy: declared size too large") << "size" << true;
    QTest::newRow("old copy: unknown pixel format") << "format" << true;
    QTest::newRow("old copy: cut in the middle of a band") << "middle" << true;
}

void TestRecovery::damagedCopiesAreRefused()
{
    QFETCH(QString, damage);
    QFETCH(bool, old);
    QByteArray data = copyOf(noise(100, 130, QImage::Format_RGB32, 3));
    if (old) data = withoutChecksums(data);
    const int header = old ? kOldHeader : kHeader;
    const int firstBand = header + (old ? 4 : 8);
    auto put32 = [&data](int at, quint32 v) { qToLittleEndian(v, data.data() + at); };
    if (damage == "empty") data.clear();
    if (damage == "header") data.truncate(header - 3);
    if (damage == "middle") data.truncate(firstBand + 40);
    if (damage == "lastband") data.truncate(data.size() - 10);
    if (damage == "length") put32(header, 0x7fffffff);
    if (damage == "scrambled")
        for (int i = firstBand; i < firstBand + 200 && i < data.size(); ++i)
            data[i] = char(i * 37);
    if (damage == "size") {
        put32(8, 30000);
        put32(12, 30000);
    }
    if (damage == "format") put32(16, quint32(QImage::Format_Indexed8));
    QVERIFY(readCopy(data).isNull());
}

void TestRecovery::changedBytesAreCaught_data()
{
    QTest::addColumn<QString>("change");
    QTest::newRow("a byte of the first band's pixels") << "first";
    QTest::newRow("three bytes of the last band's pixels") << "last";
    QTest::newRow("opaque pixels marked as having alpha") << "format";
}

// Changes that leave the copy well formed: LZ4 decodes it and every size agrees, so only the
// checksums can tell. The same change to a copy without checksums comes back with other pixels,
// which shows the change is of that kind.
void TestRecovery::changedBytesAreCaught()
{
    QFETCH(QString, change);
    const QImage picture = noise(100, 130, QImage::Format_RGB32, 3);
    QByteArray data = copyOf(picture);
    const QList<qsizetype> bands = bandStarts(data);
    QCOMPARE(bands.size(), 3);
    QCOMPARE(bands[2] + 8 + qFromLittleEndian<quint32>(data.constData() + bands[2]), data.size());
    // LZ4 ends every block with literals: the last bytes of a band are pixels as they are.
    auto bandEnd = [&](int band) {
        return bands[band] + 8 + qFromLittleEndian<quint32>(data.constData() + bands[band]);
    };
    if (change == "first") data[bandEnd(0) - 2] = char(data[bandEnd(0) - 2] ^ 0x10);
    if (change == "last") // the file's end is the last band's
        for (qsizetype i = data.size() - 4; i < data.size() - 1; ++i)
            data[i] = char(~data[i]);
    if (change == "format") qToLittleEndian(quint32(QImage::Format_ARGB32), data.data() + 16);
    QVERIFY(readCopy(data).isNull());

    const QImage unchecked = readCopy(withoutChecksums(data));
    QVERIFY(!unchecked.isNull());
    QVERIFY(!sameBytes(unchecked, picture));
}

// A copy left by a Morvane from before the checksums comes back whole.
void TestRecovery::copiesWithoutChecksumsAreRead()
{
    const QImage picture = noise(131, 200, QImage::Format_ARGB32, 5);
    QVERIFY(sameBytes(readCopy(withoutChecksums(copyOf(picture))), picture));
}

void TestRecovery::checksumIsCrc32c_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<quint32>("crc");
    QByteArray ascending, descending;
    for (int i = 0; i < 32; ++i) {
        ascending += char(i);
        descending += char(31 - i);
    }
    // The check values of the standard (RFC 3720).
    QTest::newRow("123456789") << QByteArray("123456789") << 0xe3069283u;
    QTest::newRow("32 zeros") << QByteArray(32, 0) << 0x8a9136aau;
    QTest::newRow("32 ones") << QByteArray(32, char(0xff)) << 0x62a8ab43u;
    QTest::newRow("ascending") << ascending << 0x46dd794eu;
    QTest::newRow("descending") << descending << 0x113fdb5cu;
    QTest::newRow("nothing") << QByteArray() << 0u;
}

// Copies written on one machine are checked on another: whichever way the checksum is worked out
// here, it is the standard one, also for lengths and starts that are not multiples of eight.
void TestRecovery::checksumIsCrc32c()
{
    QFETCH(QByteArray, bytes);
    QFETCH(quint32, crc);
    QCOMPARE(crc32c(bytes.constData(), size_t(bytes.size())), crc);
    const QByteArray shifted = "abc" + bytes + "defghijk";
    for (int cut = 0; cut < 8; ++cut) {
        // Bit by bit, as the standard defines it.
        quint32 bitwise = ~0u;
        for (const char c : shifted.mid(1, 3 + bytes.size() + cut)) {
            bitwise ^= quint8(c);
            for (int k = 0; k < 8; ++k)
                bitwise = bitwise & 1 ? (bitwise >> 1) ^ 0x82f63b78u : bitwise >> 1;
        }
        QCOMPARE(crc32c(shifted.constData() + 1, size_t(3 + bytes.size() + cut)), ~bitwise);
    }
}

void TestRecovery::killedRunOffersItsPictures_data()
{
    QTest::addColumn<bool>("restore");
    QTest::newRow("Yes restores") << true;
    QTest::newRow("No deletes") << false;
}

void TestRecovery::killedRunOffersItsPictures()
{
    QFETCH(bool, restore);
    AppFixture app(false);
    const QString home = app.home.path();
    const QString recovery = QDir(home).filePath("recovery");
    QProcess child;
    QVERIFY(startChild(child, home, "wait"));
    QCOMPARE(recordsUnder(recovery).size(), 2);

    // A second instance while the first still runs asks nothing and leaves its copies alone.
    app.main->start();
    QVERIFY2(app.prompts.messages.isEmpty(), qPrintable(app.prompts.texts().join('\n')));
    QCOMPARE(recordsUnder(recovery).size(), 2);

    ::kill(pid_t(child.processId()), SIGKILL);
    QVERIFY(child.waitForFinished(20000));
    QCOMPARE(child.exitStatus(), QProcess::CrashExit);

    // The next start asks once.
    app.main.reset();
    resetVariables();
    app.main = std::make_unique<Form1>();
    app.prompts.answers.enqueue(restore ? MsgAnswer::Yes : MsgAnswer::No);
    app.main->start();
    QCOMPARE(app.prompts.texts(),
             QStringList{"Morvane did not close properly. Restore 2 unsaved pictures?"});
    QCOMPARE(app.prompts.messages.first().buttons, MsgButtons::YesNo);
    const QList<frmImage*> windows = app.main->imageWindows();
    if (restore) {
        QCOMPARE(windows.size(), 2);
        const QStringList captions{"Image 1", QDir(home).filePath("photo.bmp")};
        for (int i = 0; i < 2; ++i) {
            QCOMPARE(windows[i]->caption(), captions[i]);
            QVERIFY(windows[i]->isDirty());
            QCOMPARE(windows[i]->undoCount(), 1);
            const QImage expected(QDir(home).filePath(QString("expected/%1.png").arg(i + 1)));
            QVERIFY(!expected.isNull());
            QVERIFY2(sameBytes(canvasPicture(windows[i]),
                               expected.convertToFormat(QImage::Format_RGB32)),
                     qPrintable(captions[i]));
        }
        // The restored pictures are this run's copies now; the killed run's folder is gone.
        keeperOf(app.main.get())->store().waitForWrites();
        const QStringList records = recordsUnder(recovery);
        QCOMPARE(records.size(), 2);
        const QString mine = QDir(keeperOf(app.main.get())->store().sessionFolder()).dirName();
        for (const QString& r : records)
            QVERIFY2(r.startsWith(mine + '/'), qPrintable(r));
        // A new picture does not take the number of a restored one.
        QCOMPARE(int(vars().ImageCount), 1);
    } else {
        QVERIFY(windows.isEmpty());
        QCOMPARE(filesUnder(recovery), QStringList());
    }

    // The question comes once: a clean end, then a start, asks nothing.
    for (frmImage* w : windows)
        w->setDirtyFlag(false);
    app.main.reset();
    app.main = std::make_unique<Form1>();
    app.main->start();
    QCOMPARE(app.prompts.messages.size(), 1);
    QCOMPARE(filesUnder(recovery), QStringList());
}

void TestRecovery::copiesOfAnEndedRunWhoseIdLivesOn_data()
{
    QTest::addColumn<bool>("sameBoot");
    QTest::newRow("before a restart of the machine") << false;
    QTest::newRow("a later process took the id") << true;
}

// A run that died with the machine, or long ago, left its copies in a folder named after its
// process id; the system has since given that id to another process (here the first one, which
// lives as long as the system does). The copies are offered all the same.
void TestRecovery::copiesOfAnEndedRunWhoseIdLivesOn()
{
    QFETCH(bool, sameBoot);
    AppFixture app(false);
    QFile boot("/proc/sys/kernel/random/boot_id"), first("/proc/1/stat");
    if (!boot.open(QIODevice::ReadOnly) || !first.open(QIODevice::ReadOnly))
        QSKIP("the system does not say when its processes started");
    const QByteArray bootId = sameBoot ? boot.readAll().trimmed() : QByteArray("another-boot");
    const QByteArray stat = first.readAll();
    const qint64 started = stat.mid(stat.lastIndexOf(')') + 2).split(' ').value(19).toLongLong();
    const QDir run(QDir(app.home.path()).filePath("recovery/1-0badf00d"));
    QVERIFY(run.mkpath("."));
    auto writeFile = [&](const QString& name, const QByteArray& bytes) {
        QFile f(run.filePath(name));
        return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
    };
    // Left as a dead run leaves it: its lock, its identity, a copy and the copy's record.
    QVERIFY(writeFile("lock", "1\nmorvane\n" + QSysInfo::machineHostName().toUtf8() + "\n"));
    QVERIFY(writeFile("owner", bootId + ' ' + QByteArray::number(started + 1)));
    const QImage picture = noise(40, 30, QImage::Format_RGB32, 4);
    QBuffer copy;
    copy.open(QIODevice::WriteOnly);
    QVERIFY(writePictureCopy(copy, picture));
    QVERIFY(writeFile("1.mvr", copy.data()));
    QJsonObject record{{"caption", "Image 3"},
                       {"filePath", ""},
                       {"pid", 1},
                       {"session", "1-0badf00d"},
                       {"written", 1}};
    QVERIFY(writeFile("1.json", QJsonDocument(record).toJson()));

    app.prompts.answers.enqueue(MsgAnswer::Yes);
    app.main->start();
    QCOMPARE(app.prompts.texts(),
             QStringList{"Morvane did not close properly. Restore 1 unsaved pictures?"});
    const QList<frmImage*> windows = app.main->imageWindows();
    QCOMPARE(windows.size(), 1);
    QCOMPARE(windows.first()->caption(), QString("Image 3"));
    QVERIFY(sameBytes(canvasPicture(windows.first()), picture));
    QVERIFY(!run.exists());
}

void TestRecovery::onlyWhatCanBeRestoredIsOffered_data()
{
    QTest::addColumn<QStringList>("copies");
    QTest::addColumn<bool>("yes");
    QTest::addColumn<QStringList>("opened");     // the windows' captions, in order
    QTest::addColumn<QList<int>>("from");        // the copy each window holds, from 1
    QTest::addColumn<QList<int>>("notRestored"); // the copies named as not restored, from 1
    const QList<int> none;
    QTest::newRow("one of two damaged, Yes")
        << QStringList{"intact/intact", "damaged/intact"} << true << QStringList{"Image 3"}
        << QList<int>{1} << QList<int>{2};
    QTest::newRow("one of two damaged, No") << QStringList{"intact/intact", "damaged/intact"}
                                            << false << QStringList{} << none << QList<int>{2};
    QTest::newRow("both damaged: nothing to ask")
        << QStringList{"damaged/intact", "damaged/intact"} << true << QStringList{} << none
        << QList<int>{1, 2};
    QTest::newRow("damaged record: a number none of the others has")
        << QStringList{"intact/intact", "intact/damaged"} << true
        << QStringList{"Image 3", "Image 4"} << QList<int>{1, 2} << none;
    QTest::newRow("picture whose record was never written")
        << QStringList{"intact/missing"} << true << QStringList{"Image 1"} << QList<int>{1} << none;
    QTest::newRow("record without its picture")
        << QStringList{"missing/intact", "intact/intact"} << true << QStringList{"Image 6"}
        << QList<int>{2} << QList<int>{1};
}

// A run died leaving copies some of which cannot be restored. The question counts only the others;
// then the user is told which could not be restored and where they are, and those stay there,
// byte for byte, for the next start to try again.
void TestRecovery::onlyWhatCanBeRestoredIsOffered()
{
    QFETCH(QStringList, copies);
    QFETCH(bool, yes);
    QFETCH(QStringList, opened);
    QFETCH(QList<int>, from);
    QFETCH(QList<int>, notRestored);
    AppFixture app(false);
    const QDir run(QDir(app.home.path()).filePath("recovery/2147483646-0000dead"));
    const QList<LeftCopy> left = leaveDeadRun(run, copies);
    QCOMPARE(left.size(), copies.size());
    const int offered = int(copies.size() - notRestored.size());
    app.prompts.answers.enqueue(yes ? MsgAnswer::Yes : MsgAnswer::No);
    app.main->start();

    QStringList expected;
    if (offered > 0)
        expected
            << QString("Morvane did not close properly. Restore %1 unsaved pictures?").arg(offered);
    const QString where = QDir::toNativeSeparators(run.path());
    const QString notRestoredText = QString("%1 unsaved pictures could not be restored. Their "
                                            "recovery copies are kept in %2 and tried again at "
                                            "the next start.")
                                        .arg(notRestored.size())
                                        .arg(where);
    if (!notRestored.isEmpty()) expected << notRestoredText;
    QCOMPARE(app.prompts.texts(), expected);

    const QList<frmImage*> windows = app.main->imageWindows();
    QStringList captions;
    for (frmImage* w : windows)
        captions << w->caption();
    QCOMPARE(captions, opened);
    for (int i = 0; i < windows.size(); ++i)
        QVERIFY2(sameBytes(canvasPicture(windows[i]), left[from[i] - 1].picture),
                 qPrintable(captions[i]));

    for (int i = 1; i <= left.size(); ++i) {
        const LeftCopy& c = left[i - 1];
        const bool kept = notRestored.contains(i);
        for (const auto& [path, bytes] :
             {std::pair{c.picturePath, c.pictureBytes}, std::pair{c.recordPath, c.recordBytes}}) {
            if (path.isEmpty()) continue;
            QVERIFY2(QFile::exists(path) == kept, qPrintable(path));
            if (kept) QCOMPARE(contentOf(path), bytes);
        }
        if (kept) {
            const QString details = app.prompts.messages.last().details;
            const QString file = c.picturePath.isEmpty() ? c.recordPath : c.picturePath;
            QVERIFY2(details.contains(QDir::toNativeSeparators(file)), qPrintable(details));
            QVERIFY2(details.contains(QString("Image %1").arg(3 * i)), qPrintable(details));
        }
    }
    if (notRestored.isEmpty()) {
        QVERIFY(!run.exists());
        return;
    }
    QCOMPARE(app.prompts.messages.last().icon, MsgIcon::Warning);

    // The next start offers nothing again and names the same copies.
    for (frmImage* w : windows)
        w->setDirtyFlag(false);
    app.main.reset();
    app.prompts.messages.clear();
    app.main = std::make_unique<Form1>();
    app.main->start();
    QCOMPARE(app.prompts.texts(), QStringList{notRestoredText});
    QVERIFY(app.main->imageWindows().isEmpty());
}

void TestRecovery::cleanExitLeavesNoCopies()
{
    QTemporaryDir home;
    QProcess child;
    QVERIFY(startChild(child, home.path(), "exit"));
    QVERIFY(child.waitForFinished(30000));
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    QCOMPARE(child.exitCode(), 0);
    QCOMPARE(filesUnder(QDir(home.path()).filePath("recovery")), QStringList());
}

void TestRecovery::onlyChangedWindowsAreCopied()
{
    AppFixture app;
    RecoveryKeeper* keeper = keeperOf(app.main.get());
    QCOMPARE(keeper->interval(), RecoveryKeeper::kDefaultIntervalMs);
    RecoveryStore& store = keeper->store();
    auto copyNow = [&] {
        keeper->copyChangedWindows();
        store.waitForWrites();
        QCoreApplication::processEvents();
    };
    auto writtenAt = [&](const QString& record) {
        QFile f(QDir(store.folder()).filePath(record));
        return f.open(QIODevice::ReadOnly)
                   ? QJsonDocument::fromJson(f.readAll()).object()["written"].toInteger()
                   : -1;
    };
    frmImage* painted = newWindow(app.main.get(), 80, 60, "Image 1");
    frmImage* untouched = newWindow(app.main.get(), 50, 40, "Image 2");
    paintStroke(app.main.get(), painted, kRed, QPoint(5, 5), QPoint(70, 50));
    QVERIFY(painted->isDirty() && !untouched->isDirty());
    copyNow();
    QStringList records = recordsUnder(store.folder());
    QCOMPARE(records.size(), 1);
    const qint64 first = writtenAt(records.first());

    // Nothing changed: nothing is written again.
    QTest::qWait(5);
    copyNow();
    QCOMPARE(writtenAt(records.first()), first);
    // Undo changes the picture: written again, and the copy holds the undone picture.
    painted->DoUnDo();
    QTest::qWait(5);
    copyNow();
    QVERIFY(writtenAt(records.first()) > first);
    QFile copy(QDir(store.folder()).filePath(records.first()).replace(".json", ".mvr"));
    QVERIFY(copy.open(QIODevice::ReadOnly));
    QVERIFY(sameBytes(readPictureCopy(copy), canvasPicture(painted)));
    copy.close();

    // Saved (no longer changed): the copy goes. Changed again, then closed: gone again.
    painted->setDirtyFlag(false);
    copyNow();
    QCOMPARE(recordsUnder(store.folder()), QStringList());
    paintStroke(app.main.get(), painted, kGreen, QPoint(1, 1), QPoint(40, 40));
    copyNow();
    QCOMPARE(recordsUnder(store.folder()).size(), 1);
    painted->setDirtyFlag(false);
    painted->subWindow()->close();
    QCoreApplication::processEvents();
    store.waitForWrites();
    QCOMPARE(recordsUnder(store.folder()), QStringList());
}

void TestRecovery::fullDiskKeepsTheLastCopy()
{
    AppFixture app;
    RecoveryKeeper* keeper = keeperOf(app.main.get());
    RecoveryStore& store = keeper->store();
    frmImage* image = newWindow(app.main.get(), 300, 200, "Image 1");
    paintStroke(app.main.get(), image, kRed, QPoint(5, 5), QPoint(290, 190));
    keeper->copyChangedWindows();
    store.waitForWrites();
    const QImage firstCopy = canvasPicture(image);
    const QString picture = QDir(store.sessionFolder()).filePath("1.mvr");
    QVERIFY(QFile::exists(picture));
    QVERIFY(!store.failed("1"));

    // Noise does not compress: the new copy cannot fit under the limit.
    QImage big = noise(300, 200, QImage::Format_RGB32, 11);
    image->picImage->surface().setPicture(big);
    image->UpdateUndo();
    {
        FileSizeLimit limit(4096);
        if (!limit.active()) QSKIP("file size limit not available");
        keeper->copyChangedWindows();
        store.waitForWrites();
        QVERIFY(store.failed("1"));
    }
    QFile kept(picture);
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QVERIFY(sameBytes(readPictureCopy(kept), firstCopy));
    kept.close();
    // With room again the copy is written though the picture did not change since.
    keeper->copyChangedWindows();
    store.waitForWrites();
    QVERIFY(!store.failed("1"));
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QVERIFY(sameBytes(readPictureCopy(kept), big));
}

void TestRecovery::unwrittenCopiesAreSaidOnce_data()
{
    QTest::addColumn<bool>("fullDisk"); // else a file stands where the folder should be made
    QTest::newRow("full disk") << true;
    QTest::newRow("folder cannot be made") << false;
}

// A copy that cannot be written is said in the status bar, and stays said while copies keep
// failing; the copies are tried again, and once one is written the word goes, to come back at
// the next failure.
void TestRecovery::unwrittenCopiesAreSaidOnce()
{
    QFETCH(bool, fullDisk);
    AppFixture app;
    RecoveryKeeper* keeper = keeperOf(app.main.get());
    RecoveryStore& store = keeper->store();
    auto* said = app.main->StatusBar1->findChild<QLabel*>("PanelRecovery");
    QVERIFY(said);
    QVERIFY(!said->isVisible());
    auto copyNow = [&] {
        keeper->copyChangedWindows();
        store.waitForWrites();
        QCoreApplication::processEvents();
    };
    std::unique_ptr<FileSizeLimit> limit;
    auto fail = [&] {
        if (fullDisk) {
            limit = std::make_unique<FileSizeLimit>(4096);
            return limit->active();
        }
        QFile blocker(store.folder());
        return blocker.open(QIODevice::WriteOnly);
    };
    auto recover = [&] { fullDisk ? limit.reset() : void(QFile::remove(store.folder())); };
    frmImage* image = newWindow(app.main.get(), 300, 200, "Image 1");
    auto change = [&](quint32 seed) {
        image->picImage->surface().setPicture(noise(300, 200, QImage::Format_RGB32, seed));
        image->UpdateUndo();
        image->setDirty();
    };
    change(1);
    if (!fail()) QSKIP("the write error cannot be made here");
    copyNow();
    QVERIFY(store.failed("1"));
    QVERIFY(said->isVisible());
    const QString text = said->text();
    QVERIFY2(text.startsWith("Recovery copies cannot be written to " +
                             QDir::toNativeSeparators(store.folder())),
             qPrintable(text));
    // Still failing, the picture changed again: nothing new is said.
    change(2);
    copyNow();
    QVERIFY(store.failed("1"));
    QVERIFY(said->isVisible());
    QCOMPARE(said->text(), text);

    // With room again the copy is written, though the picture did not change since.
    recover();
    copyNow();
    QVERIFY(!store.failed("1"));
    QVERIFY(!said->isVisible());
    QFile copy(QDir(store.sessionFolder()).filePath("1.mvr"));
    QVERIFY(copy.open(QIODevice::ReadOnly));
    QVERIFY(sameBytes(readPictureCopy(copy), canvasPicture(image)));
    copy.close();

    // A new failure after a success is said again.
    change(3);
    {
        FileSizeLimit full(4096);
        QVERIFY(full.active());
        copyNow();
    }
    QVERIFY(store.failed("1"));
    QVERIFY(said->isVisible());
}

// Copies are written while the history's worker packs and spills the very steps they read, the
// user undoes and redoes, and windows close with their copies under way: every copy left holds
// its window's picture, and a closed window leaves none.
void TestRecovery::copiesWhileTheHistorySpills()
{
    AppFixture app;
    TileVault& vault = TileVault::instance();
    const TileVault::Budgets budgets = vault.budgets();
    QTemporaryDir spill;
    vault.setSpillFolder(spill.path());
    vault.setBudgets({1, 1 << 16}); // nothing stays unpacked, little stays in memory
    const TileVault::Stats before = vault.stats();
    RecoveryKeeper* keeper = keeperOf(app.main.get());
    RecoveryStore& store = keeper->store();
    QList<frmImage*> windows;
    for (int i = 0; i < 4; ++i) {
        frmImage* w = newWindow(app.main.get(), 200 + 37 * i, 150, QString("Image %1").arg(i + 1));
        for (int step = 0; step < 6; ++step) {
            w->picImage->surface().setPicture(
                noise(200 + 37 * i, 150, QImage::Format_RGB32, quint32(i * 10 + step)));
            w->UpdateUndo();
            w->setDirty();
        }
        windows << w;
    }
    QRandomGenerator random(7);
    app.prompts.defaultAnswer = MsgAnswer::No; // closing: do not save
    for (int round = 0; round < 120; ++round) {
        keeper->copyChangedWindows();
        for (frmImage* w : windows) {
            if (random.bounded(2))
                w->DoUnDo();
            else
                w->DoReDo();
        }
        if (round == 40 || round == 80) {
            frmImage* gone = windows.takeFirst();
            gone->subWindow()->close();
        }
        QCoreApplication::processEvents();
    }
    // A window whose copy was under way at the last round is copied at the next.
    store.waitForWrites();
    keeper->copyChangedWindows();
    store.waitForWrites();
    QCoreApplication::processEvents();
    const QStringList records = recordsUnder(store.folder());
    QCOMPARE(records.size(), windows.size());
    const TileVault::Stats after = vault.stats();
    QVERIFY(after.spills > before.spills && after.reloads > before.reloads);
    for (const QString& name : records) {
        QFile recordFile(QDir(store.folder()).filePath(name));
        QVERIFY(recordFile.open(QIODevice::ReadOnly));
        const QString caption =
            QJsonDocument::fromJson(recordFile.readAll()).object()["caption"].toString();
        const auto it = std::find_if(windows.begin(), windows.end(),
                                     [&](frmImage* w) { return w->caption() == caption; });
        QVERIFY2(it != windows.end(), qPrintable(caption));
        QFile copy(recordFile.fileName().replace(".json", ".mvr"));
        QVERIFY(copy.open(QIODevice::ReadOnly));
        QVERIFY2(sameBytes(readPictureCopy(copy), canvasPicture(*it)), qPrintable(caption));
    }
    vault.setBudgets(budgets);
}

// Two instances start after a crash and look for copies at the same time: whichever claims a dead
// run's copies first offers them, the user answers, and the copies go. The other never gets hold
// of them, not even as they go.
void TestRecovery::aDroppedRunIsNeverTakenAgain()
{
    QTemporaryDir root, staging;
    QBuffer copy;
    copy.open(QIODevice::WriteOnly);
    QVERIFY(writePictureCopy(copy, noise(8, 8, QImage::Format_RGB32, 1)));
    const QByteArray record =
        QJsonDocument(QJsonObject{{"caption", "Image 1"}, {"filePath", ""}, {"written", 1}})
            .toJson();
    QMutex mutex;
    QStringList taken; // the folder of every copy offered, by either instance
    auto look = [&](RecoveryStore& store) {
        const QList<RecoveryRecord> records = store.claimLeftBehind();
        QMutexLocker locker(&mutex);
        for (const RecoveryRecord& r : records)
            taken << QFileInfo(r.picturePath).path();
        locker.unlock();
        store.dropClaimed();
    };
    RecoveryStore first(root.path()), second(root.path());
    std::atomic<bool> stop = false;
    std::thread other([&] {
        while (!stop)
            look(second);
    });
    constexpr int kRuns = 1000;
    for (int round = 0; round < kRuns; ++round) {
        // Made aside and moved in whole, as a dead run leaves it.
        const QDir made(staging.filePath(QString::number(round)));
        QVERIFY(made.mkpath("."));
        QFile picture(made.filePath("1.mvr")), json(made.filePath("1.json"));
        QVERIFY(picture.open(QIODevice::WriteOnly) && json.open(QIODevice::WriteOnly));
        QVERIFY(picture.write(copy.data()) == copy.size() && json.write(record) == record.size());
        picture.close();
        json.close();
        const QDir run(root.filePath(QString("2147483646-%1").arg(round, 8, 16, QChar('0'))));
        QVERIFY(QDir().rename(made.path(), run.path()));
        for (int tries = 0; run.exists() && tries < 100000; ++tries)
            look(first);
        QVERIFY(!run.exists());
    }
    stop = true;
    other.join();
    QCOMPARE(taken.size(), kRuns);
    QCOMPARE(QSet<QString>(taken.begin(), taken.end()).size(), kRuns);
}

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc >= 3 && QByteArray(argv[1]) == "--child") return runChild(QString(argv[2]));
    TestRecovery test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "test_recovery.moc"
