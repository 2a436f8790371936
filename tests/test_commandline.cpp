// The real program started with a picture on its command line: it must come up and keep running
// whatever the path holds (a message box waits for the user on a bad one).

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace
{

const QString kCorpora = QStringLiteral(MORVANE_CORPORA);

} // namespace

class TestCommandLine : public QObject
{
    Q_OBJECT
private slots:
    void startsWithPicture_data();
    void startsWithPicture();
};

void TestCommandLine::startsWithPicture_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("jpeg") << "jpeg";
    QTest::newRow("name with a space, given as two arguments") << "spaced";
    QTest::newRow("quoted path") << "quoted";
    QTest::newRow("truncated jpeg") << "truncated";
    QTest::newRow("animated gif from the corpora") << "animated";
}

void TestCommandLine::startsWithPicture()
{
    QFETCH(QString, kind);
    QTemporaryDir home;
    QVERIFY(home.isValid());
    QImage picture(64, 48, QImage::Format_RGB32);
    picture.fill(qRgb(10, 120, 200));
    const QString plain = home.filePath("start.jpg");
    const QString spaced = home.filePath("my picture.jpg");
    QVERIFY(picture.save(plain, "JPG"));
    QVERIFY(picture.save(spaced, "JPG"));

    QStringList arguments;
    if (kind == "jpeg") {
        arguments << plain;
    } else if (kind == "spaced") {
        arguments << home.filePath("my") << "picture.jpg";
    } else if (kind == "quoted") {
        arguments << "\"" + plain + "\"";
    } else if (kind == "truncated") {
        QFile f(plain);
        QVERIFY(f.open(QIODevice::ReadWrite));
        QVERIFY(f.resize(f.size() / 2));
        arguments << plain;
    } else {
        const QString animated = kCorpora + "/gif-test-suite-ancell/animation.gif";
        if (!QFile::exists(animated)) QSKIP("test pictures folder absent");
        arguments << animated;
    }

    QProcess morvane;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("MORVANE_HOME", home.path());
    env.insert("XDG_CONFIG_HOME", home.filePath("config")); // the recent files, never the user's
    env.insert("MORVANE_HOME_PAGE", "about:blank");
    morvane.setProcessEnvironment(env);
    morvane.start(QStringLiteral(MORVANE_EXE), arguments);
    QVERIFY(morvane.waitForStarted());
    // Still running after start-up has opened (or refused) the picture: no crash, no exit.
    QVERIFY2(!morvane.waitForFinished(3000), morvane.readAllStandardError().constData());
    QCOMPARE(morvane.state(), QProcess::Running);
    morvane.kill();
    QVERIFY(morvane.waitForFinished());
    QVERIFY(QDir(home.filePath("KelbrinPics")).exists());
}

QTEST_GUILESS_MAIN(TestCommandLine)
#include "test_commandline.moc"
