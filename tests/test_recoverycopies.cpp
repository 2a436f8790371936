// Recovery copies as they are written: the copy format keeps every pixel and refuses damage, only
// changed windows are copied, and a copy that cannot be written keeps the one before, is said in
// the status bar and is tried again.

#include "FileSizeLimit.h"
#include "effects/TileVault.h"
#include "support/RecoveryHelpers.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QStatusBar>
#include <QtEndian>

using namespace morvane;
using namespace morvane::test;

namespace
{

// A recovery copy's layout: a 24-byte header and its checksum, then each band's packed length,
// the checksum of its rows and the packed rows. Copies of the first version had neither checksum.
constexpr int kHeader = 28;
constexpr int kOldHeader = 24;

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

} // namespace

class TestRecoveryCopies : public QObject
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
    void onlyChangedWindowsAreCopied();
    void fullDiskKeepsTheLastCopy();
    void unwrittenCopiesAreSaidOnce_data();
    void unwrittenCopiesAreSaidOnce();
    void copiesWhileTheHistorySpills();
};

void TestRecoveryCopies::pictureCopyKeepsEveryPixel_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("format");
    QTest::newRow("one pixel") << 1 << 1 << int(QImage::Format_RGB32);
    QTest::newRow("rows past a band, opaque") << 131 << 129 << int(QImage::Format_RGB32);
    QTest::newRow("alpha kept") << 70 << 65 << int(QImage::Format_ARGB32);
    QTest::newRow("premultiplied kept") << 33 << 200 << int(QImage::Format_ARGB32_Premultiplied);
}

void TestRecoveryCopies::pictureCopyKeepsEveryPixel()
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
    MORVANE_COMPARE_PICTURES(back, picture, Bytes);
}

void TestRecoveryCopies::damagedCopiesAreRefused_data()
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

void TestRecoveryCopies::damagedCopiesAreRefused()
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

void TestRecoveryCopies::changedBytesAreCaught_data()
{
    QTest::addColumn<QString>("change");
    QTest::newRow("a byte of the first band's pixels") << "first";
    QTest::newRow("three bytes of the last band's pixels") << "last";
    QTest::newRow("opaque pixels marked as having alpha") << "format";
}

// Changes that leave the copy well formed: LZ4 decodes it and every size agrees, so only the
// checksums can tell. The same change to a copy without checksums comes back with other pixels,
// which shows the change is of that kind.
void TestRecoveryCopies::changedBytesAreCaught()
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
    MORVANE_PICTURES_DIFFER(unchecked, picture, Bytes);
}

// A copy left by a Morvane from before the checksums comes back whole.
void TestRecoveryCopies::copiesWithoutChecksumsAreRead()
{
    const QImage picture = noise(131, 200, QImage::Format_ARGB32, 5);
    MORVANE_COMPARE_PICTURES(readCopy(withoutChecksums(copyOf(picture))), picture, Bytes);
}

void TestRecoveryCopies::checksumIsCrc32c_data()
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
void TestRecoveryCopies::checksumIsCrc32c()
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

void TestRecoveryCopies::onlyChangedWindowsAreCopied()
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
    MORVANE_COMPARE_PICTURES(readPictureCopy(copy), canvasPicture(painted), Bytes);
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

void TestRecoveryCopies::fullDiskKeepsTheLastCopy()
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
    MORVANE_COMPARE_PICTURES(readPictureCopy(kept), firstCopy, Bytes);
    kept.close();
    // With room again the copy is written though the picture did not change since.
    keeper->copyChangedWindows();
    store.waitForWrites();
    QVERIFY(!store.failed("1"));
    QVERIFY(kept.open(QIODevice::ReadOnly));
    MORVANE_COMPARE_PICTURES(readPictureCopy(kept), big, Bytes);
}

void TestRecoveryCopies::unwrittenCopiesAreSaidOnce_data()
{
    QTest::addColumn<bool>("fullDisk"); // else a file stands where the folder should be made
    QTest::newRow("full disk") << true;
    QTest::newRow("folder cannot be made") << false;
}

// A copy that cannot be written is said in the status bar, and stays said while copies keep
// failing; the copies are tried again, and once one is written the word goes, to come back at
// the next failure.
void TestRecoveryCopies::unwrittenCopiesAreSaidOnce()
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
    MORVANE_COMPARE_PICTURES(readPictureCopy(copy), canvasPicture(image), Bytes);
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
void TestRecoveryCopies::copiesWhileTheHistorySpills()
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
        MORVANE_COMPARE_PICTURES(readPictureCopy(copy), canvasPicture(*it), Bytes, caption);
    }
    vault.setBudgets(budgets);
}

QTEST_MAIN(TestRecoveryCopies)
#include "test_recoverycopies.moc"
