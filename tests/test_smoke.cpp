// The real executable starts headless, makes its pictures folder and keeps running.

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

// Runs the built program as a child process in a temporary home, waits for its folder to appear,
// then ends it and searches its output for sanitizer reports.
class TestSmoke : public QObject
{
    Q_OBJECT
private slots:
    void startsAndStaysUp();
};

void TestSmoke::startsAndStaysUp()
{
    QTemporaryDir home;
    QProcess morvane;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("MORVANE_HOME", home.path());
    env.insert("XDG_CONFIG_HOME", home.filePath("config")); // the recent files, never the user's
    env.insert("QT_QPA_PLATFORM", "offscreen");
    morvane.setProcessEnvironment(env);
    // Sanitizer reports go to standard error, so both channels are merged for the single readAll
    // below to see them.
    morvane.setProcessChannelMode(QProcess::MergedChannels);
    morvane.start(MORVANE_EXECUTABLE, {});
    QVERIFY2(morvane.waitForStarted(10000), qPrintable(morvane.errorString()));
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(QDir(home.path()).filePath("KelbrinPics")).isDir(), 20000);
    // The folder may appear early in start-up; another second gives a later crash time to show.
    QTest::qWait(1000);
    QCOMPARE(morvane.state(), QProcess::Running);
    morvane.terminate();
    QVERIFY(morvane.waitForFinished(10000));
    const QString output = QString::fromLocal8Bit(morvane.readAll());
    QVERIFY2(!output.contains("ERROR: AddressSanitizer") && !output.contains("runtime error"),
             qPrintable(output));
}

QTEST_MAIN(TestSmoke)
#include "test_smoke.moc"
