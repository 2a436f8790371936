// The lowest layer's shared computations, each once where two places worked them out before: the
// size settings in decimal megabytes, the canvas limits and Morvane's folders.

#include "base/Folders.h"
#include "base/MachineSettings.h"
#include "base/PictureLimits.h"

#include <QDir>
#include <QTest>

using namespace morvane;

// The setting and folder tests change environment variables of the process and check again after
// each change, so the functions under test must read them at each call, not once. The other tests
// work on plain numbers.
class TestBase : public QObject
{
    Q_OBJECT

private slots:
    void megabytes_data();
    void megabytes();
    void megabyteSettingUnset();
    void canvasLimits_data();
    void canvasLimits();
    void foldersUnderHome();
};

void TestBase::megabytes_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<qint64>("leastMb");
    QTest::addColumn<qint64>("mostMb");
    QTest::addColumn<bool>("taken");
    QTest::addColumn<qint64>("bytes");
    // The limits count megabytes, not bytes. Even 2^40 of them times 1000000 is about 1.1e18 and
    // fits a qint64.
    const qint64 spillMost = qint64(1) << 40, historyMost = qint64(1) << 30;
    QTest::newRow("decimal megabytes") << "2000" << 0LL << spillMost << true << 2000000000LL;
    QTest::newRow("zero where zero is a size") << "0" << 0LL << spillMost << true << 0LL;
    // A number below the least is refused, not raised to it.
    QTest::newRow("zero where it is not") << "0" << 1LL << historyMost << false << 0LL;
    QTest::newRow("negative") << "-1" << 0LL << spillMost << false << 0LL;
    QTest::newRow("a fraction") << "12.5" << 0LL << spillMost << false << 0LL;
    QTest::newRow("words") << "lots" << 0LL << spillMost << false << 0LL;
    QTest::newRow("empty") << "" << 0LL << spillMost << false << 0LL;
    // Past the most, the value is cut down to it instead: 2^30 megabytes, or 1073741824000000
    // bytes.
    QTest::newRow("past the most")
        << "9999999999999" << 1LL << historyMost << true << historyMost * 1000000;
    QTest::newRow("past 64 bits") << "99999999999999999999" << 0LL << spillMost << false << 0LL;
}

void TestBase::megabytes()
{
    QFETCH(QString, text);
    QFETCH(qint64, leastMb);
    QFETCH(qint64, mostMb);
    QFETCH(bool, taken);
    QFETCH(qint64, bytes);
    const std::optional<qint64> got = megabytesFrom(text, leastMb, mostMb);
    QCOMPARE(got.has_value(), taken);
    // On refused rows the bytes column is only a filler, and there is no value to read.
    if (taken) QCOMPARE(*got, bytes);
}

void TestBase::megabyteSettingUnset()
{
    qunsetenv("MORVANE_TEST_SIZE_MB");
    QVERIFY(!megabytesSetting("MORVANE_TEST_SIZE_MB").has_value());
    qputenv("MORVANE_TEST_SIZE_MB", "3");
    QCOMPARE(megabytesSetting("MORVANE_TEST_SIZE_MB"), std::optional<qint64>(3000000));
    qunsetenv("MORVANE_TEST_SIZE_MB");
}

void TestBase::canvasLimits_data()
{
    QTest::addColumn<qint64>("width");
    QTest::addColumn<qint64>("height");
    QTest::addColumn<bool>("within");
    // The area may reach 2^28 = 268435456 pixels, that value included. 32767 * 8192 is 268427264
    // and passes; one more row of pixels gives 268460031.
    QTest::newRow("widest side") << 32767LL << 8192LL << true;
    QTest::newRow("one pixel too many") << 32767LL << 8193LL << false;
    QTest::newRow("side too long") << 32768LL << 1LL << false;
    QTest::newRow("square of 2^28") << 16384LL << 16384LL << true;
    QTest::newRow("square past it") << 16385LL << 16384LL << false;
    // Sides that would overflow a 64-bit product are refused by the side check first.
    QTest::newRow("huge") << (qint64(1) << 40) << (qint64(1) << 40) << false;
}

void TestBase::canvasLimits()
{
    QFETCH(qint64, width);
    QFETCH(qint64, height);
    QFETCH(bool, within);
    QCOMPARE(withinCanvasLimits(width, height), within);
    // The limits treat both sides alike, so each size is tried turned round as well.
    QCOMPARE(withinCanvasLimits(height, width), within);
}

// The base folder and the recovery folder follow the same MORVANE_HOME, a relative one too.
void TestBase::foldersUnderHome()
{
    // A null result means the variable was unset, which the last line of the test tells apart from
    // set but empty.
    const QByteArray saved = qgetenv("MORVANE_HOME");
    qputenv("MORVANE_HOME", "some/home");
    const QString home = QDir::current().absoluteFilePath("some/home");
    QCOMPARE(homeFolder(), home);
    QCOMPARE(baseFolder(), home);
    QCOMPARE(recoveryFolder(), home + "/recovery");
    qunsetenv("MORVANE_HOME");
    // Without the variable there is no home folder, yet the recovery folder still has a path. The
    // startsWith check shows that the earlier home is not remembered.
    QVERIFY(homeFolder().isEmpty());
    QVERIFY(recoveryFolder().endsWith("/recovery"));
    QVERIFY(!recoveryFolder().startsWith(home));
    if (!saved.isNull()) qputenv("MORVANE_HOME", saved);
}

QTEST_MAIN(TestBase)
#include "test_base.moc"
