// An install into a temporary prefix lays out what a Linux desktop looks for, and the installed
// program keeps its pictures folder in the user's data folder while a build-folder copy keeps it
// beside itself.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

// Runs the real CMake install once and then inspects the result from several sides. Qt Test calls
// initTestCase before the other slots, and a failure there skips them, so each later test can take
// the tree under prefix_ as complete and reach it through path(). The layout, desktop entry and
// icon tests only read files. baseFolder instead starts the program as a child process with a
// redirected environment and watches where its pictures folder appears.
class TestInstall : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void layout();
    void desktopEntryPointsAtInstalledFiles();
    void pngIconSizes_data();
    void pngIconSizes();
    void baseFolder_data();
    void baseFolder();

private:
    QTemporaryDir prefix_;
    QString path(const QString& relative) const { return QDir(prefix_.path()).filePath(relative); }
};

void TestInstall::initTestCase()
{
    QVERIFY(prefix_.isValid());
    QProcess install;
    // Error output is merged into standard output, so the failure message below shows both.
    install.setProcessChannelMode(QProcess::MergedChannels);
    install.start(MORVANE_CMAKE, {"--install", MORVANE_BUILD_DIR, "--prefix", prefix_.path()});
    // This is also false when the process could not be started at all, not just after two minutes.
    QVERIFY(install.waitForFinished(120000));
    QVERIFY2(install.exitStatus() == QProcess::NormalExit && install.exitCode() == 0,
             install.readAll().constData());
}

void TestInstall::layout()
{
    const QFileInfo program(path("bin/morvane"));
    QVERIFY(program.isFile());
    QVERIFY(program.isExecutable());
    for (const char* file :
         {"share/applications/morvane.desktop", "share/metainfo/org.example.morvane.metainfo.xml",
          "share/icons/hicolor/scalable/apps/morvane.svg"})
        QVERIFY2(QFileInfo(path(file)).isFile(), file);
    // Nothing of the program's own files lands beside the program.
    QCOMPARE(QDir(path("bin")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
             QStringList{"morvane"});
}

void TestInstall::desktopEntryPointsAtInstalledFiles()
{
    QFile file(path("share/applications/morvane.desktop"));
    QVERIFY(file.open(QIODevice::ReadOnly | QIODevice::Text));
    QHash<QString, QString> entry;
    // Only the first '=' splits a line, so a value may contain more of them. "Exec=morvane %f"
    // gives eq = 4, key "Exec" and value "morvane %f". Group headers and blank lines have no '='
    // and are skipped; a repeated key keeps its last value.
    for (const QByteArray& line : file.readAll().split('\n'))
        if (const qsizetype eq = line.indexOf('='); eq > 0)
            entry.insert(QString::fromUtf8(line.left(eq)), QString::fromUtf8(line.mid(eq + 1)));
    QCOMPARE(entry.value("Exec"), QString("morvane %f"));
    QVERIFY(QFileInfo(path("bin/" + entry.value("TryExec"))).isExecutable());
    QVERIFY(QFileInfo(path("share/icons/hicolor/scalable/apps/" + entry.value("Icon") + ".svg"))
                .isFile());
    QCOMPARE(entry.value("GenericName"), QString("Picture Editor"));
    QCOMPARE(entry.value("MimeType"), QString("image/bmp;image/jpeg;image/gif;image/png;"));
    QFile metainfo(path("share/metainfo/org.example.morvane.metainfo.xml"));
    QVERIFY(metainfo.open(QIODevice::ReadOnly));
    // The closing '<' is part of the search, so a longer id that merely starts with
    // morvane.desktop does not match.
    QVERIFY(metainfo.readAll().contains("<launchable type=\"desktop-id\">morvane.desktop<"));
}

void TestInstall::pngIconSizes_data()
{
    QTest::addColumn<int>("size");
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256})
        QTest::newRow(qPrintable(QString::number(size))) << size;
}

void TestInstall::pngIconSizes()
{
    QFETCH(int, size);
    // One arg() call fills both places of %1: size 16 gives hicolor/16x16.
    const QString file = path(QString("share/icons/hicolor/%1x%1/apps/morvane.png").arg(size));
    QImage icon;
    QVERIFY2(icon.load(file, "PNG"), qPrintable(file));
    QCOMPARE(icon.size(), QSize(size, size));
    QVERIFY(icon.hasAlphaChannel());
    // Transparent round the corners, drawn in the middle.
    QCOMPARE(qAlpha(icon.pixel(size - 1, size - 1)), 0);
    // For size 16 the two samples are (15, 15), the last valid pixel, and (8, 8).
    QCOMPARE(qAlpha(icon.pixel(size / 2, size / 2)), 255);
}

void TestInstall::baseFolder_data()
{
    QTest::addColumn<QString>("program"); // relative to the prefix, or "portable"
    QTest::addColumn<bool>("ownHome");    // MORVANE_HOME set
    // Relative to the temporary user folder, not to the prefix; the name of the pictures folder is
    // appended later.
    QTest::addColumn<QString>("expected");
    QTest::newRow("installed") << "bin/morvane" << false << "data/Morvane";
    QTest::newRow("installed, MORVANE_HOME") << "bin/morvane" << true << "own";
    QTest::newRow("copy of the build") << "portable" << false << "portable";
}

void TestInstall::baseFolder()
{
    QFETCH(QString, program);
    QFETCH(bool, ownHome);
    QFETCH(QString, expected);
    QTemporaryDir user;
    QVERIFY(user.isValid());
    QString exe = path(program);
    if (program == "portable") {
        QVERIFY(QDir(user.path()).mkdir("portable"));
        exe = user.filePath("portable/morvane");
        // QFile::copy carries the permissions over, so the copy can be started like the original.
        QVERIFY(QFile::copy(MORVANE_EXECUTABLE, exe));
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // A value inherited from the shell that runs the tests would otherwise decide the folder in
    // the rows that leave it unset.
    env.remove("MORVANE_HOME");
    if (ownHome) env.insert("MORVANE_HOME", user.filePath("own"));
    env.insert("HOME", user.filePath("home"));
    env.insert("XDG_DATA_HOME", user.filePath("data"));
    env.insert("XDG_CONFIG_HOME", user.filePath("config"));
    // Lets the program open its windows on a machine without a display.
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("MORVANE_HOME_PAGE", "");
    QProcess morvane;
    morvane.setProcessEnvironment(env);
    morvane.setProcessChannelMode(QProcess::MergedChannels);
    morvane.start(exe, {});
    QVERIFY2(morvane.waitForStarted(10000), qPrintable(morvane.errorString()));
    const QString pictures = user.filePath(expected + "/KelbrinPics");
    // The folder appears at some moment while the program runs, so it is polled for instead of
    // being checked once.
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(pictures).isDir(), 30000);
    morvane.terminate();
    QVERIFY(morvane.waitForFinished(10000));
    QVERIFY(!QFileInfo::exists(path("bin/KelbrinPics")));
    QDir data(user.filePath("data"));
    // Works both ways: the folder must exist in the data folder for the plain installed row, and
    // must be absent there for the other two.
    QCOMPARE(data.exists("Morvane/KelbrinPics"), expected == "data/Morvane");
}

// No widgets are made in this process, so a core application is enough; the window belongs to the
// child process.
QTEST_GUILESS_MAIN(TestInstall)
#include "test_install.moc"
