// Recovery copies of unsaved pictures brought back: a Morvane killed after painting offers its
// pictures at the next start and gives them back pixel for pixel, a clean end leaves nothing
// behind, a living instance keeps its copies, and copies that cannot be restored are named and
// kept.
//
// The killed Morvane is this program started again with "--child": the real main window and
// image windows, painted through the canvas, with copies every few milliseconds.

#include "support/HookedPrompts.h"
#include "support/RecoveryHelpers.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QProcess>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <thread>

using namespace morvane;
using namespace morvane::test;

namespace
{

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
// The child for "close": Morvane started as main() starts it, over the copies a dead run left,
// with the main window closed by its user while they are read. Says how many messages it showed
// before its event loop ran.
int runClosingChild()
{
    ScriptedPrompts prompts;
    prompts.defaultAnswer = MsgAnswer::No;
    resetVariables();
    Form1 main;
    QMetaObject::invokeMethod(
        &main, [&main] { main.close(); }, Qt::QueuedConnection);
    main.start();
    std::printf("asked %d\n", int(prompts.messages.size()));
    std::fflush(stdout);
    return QApplication::exec();
}

int runChild(const QString& mode)
{
    if (mode == "close") return runClosingChild();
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
    void killedRunOffersItsPictures_data();
    void killedRunOffersItsPictures();
    void copiesOfAnEndedRunWhoseIdLivesOn_data();
    void copiesOfAnEndedRunWhoseIdLivesOn();
    void onlyWhatCanBeRestoredIsOffered_data();
    void onlyWhatCanBeRestoredIsOffered();
    void diesWhileSayingWhatWasNotRestored();
    void cleanExitLeavesNoCopies();
    void closingWhileCopiesAreReadEndsTheProgram();
    void aDroppedRunIsNeverTakenAgain();
    void aLinkInTheRecoveryFolderIsNeverFollowed();

private:
    static void launchChild(QProcess& child, const QString& home, const QString& mode);
    // Starts the child in `home` and waits for its "ready".
    static bool startChild(QProcess& child, const QString& home, const QString& mode);
};

void TestRecovery::launchChild(QProcess& child, const QString& home, const QString& mode)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("MORVANE_HOME", home);
    env.insert("MORVANE_HOME_PAGE", "");
    env.insert("MORVANE_RECOVERY_INTERVAL_MS", "30");
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::SeparateChannels);
    child.start(QCoreApplication::applicationFilePath(), {"--child", mode});
}

bool TestRecovery::startChild(QProcess& child, const QString& home, const QString& mode)
{
    launchChild(child, home, mode);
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
            MORVANE_COMPARE_PICTURES(canvasPicture(windows[i]),
                                     expected.convertToFormat(QImage::Format_RGB32), Bytes,
                                     captions[i]);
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
    MORVANE_COMPARE_PICTURES(canvasPicture(windows.first()), picture, Bytes);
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
        MORVANE_COMPARE_PICTURES(canvasPicture(windows[i]), left[from[i] - 1].picture, Bytes,
                                 captions[i]);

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

// Morvane dies while the user reads which copies could not be restored. The next start offers
// the picture just restored once more, and names as not restored only the copy that was not.
void TestRecovery::diesWhileSayingWhatWasNotRestored()
{
    QTemporaryDir after; // what the death leaves
    AppFixture app(false);
    const QString recovery = QDir(app.home.path()).filePath("recovery");
    const QList<LeftCopy> left = leaveDeadRun(QDir(recovery).filePath("2147483646-0000dead"),
                                              {"intact/intact", "damaged/intact"});
    HookedPrompts hooked(app.prompts);
    hooked.beforeMessage = [&] {
        if (app.prompts.messages.isEmpty()) return; // the question itself
        // The locks go with their process; this run's folder is a dead run's from then on.
        const QString mine = QDir(keeperOf(app.main.get())->store().sessionFolder()).dirName();
        for (const QString& file : filesUnder(recovery)) {
            if (QFileInfo(file).fileName() == "lock") continue;
            QString to = QDir(after.path()).filePath("recovery/" + file);
            to.replace(mine, "2147483645-0000dea2");
            QVERIFY(QDir().mkpath(QFileInfo(to).path()));
            QVERIFY(QFile::copy(QDir(recovery).filePath(file), to));
        }
    };
    app.prompts.answers.enqueue(MsgAnswer::Yes);
    app.main->start();
    QCOMPARE(app.prompts.messages.size(), 2);
    hooked.beforeMessage = nullptr;

    for (frmImage* w : app.main->imageWindows())
        w->setDirtyFlag(false);
    app.main.reset();
    qputenv("MORVANE_HOME", after.path().toLocal8Bit());
    resetVariables();
    app.prompts.messages.clear();
    app.prompts.answers.enqueue(MsgAnswer::Yes);
    app.main = std::make_unique<Form1>();
    app.main->start();
    const QString where =
        QDir::toNativeSeparators(QDir(after.path()).filePath("recovery/2147483646-0000dead"));
    QCOMPARE(app.prompts.texts(),
             (QStringList{"Morvane did not close properly. Restore 1 unsaved pictures?",
                          QString("1 unsaved pictures could not be restored. Their recovery copies "
                                  "are kept in %1 and tried again at the next start.")
                              .arg(where)}));
    const QList<frmImage*> windows = app.main->imageWindows();
    QCOMPARE(windows.size(), 1);
    QCOMPARE(windows.first()->caption(), QString("Image 3"));
    MORVANE_COMPARE_PICTURES(canvasPicture(windows.first()), left.first().picture, Bytes);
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

// The user closes the main window while the copies of a dead run are read at start: nothing is
// asked, the program ends, and every copy is still there for the next start.
void TestRecovery::closingWhileCopiesAreReadEndsTheProgram()
{
    QTemporaryDir home;
    const QDir run(QDir(home.path()).filePath("recovery/2147483646-0000dead"));
    const QList<LeftCopy> left = leaveDeadRun(run, {"intact/intact", "damaged/intact"});
    QProcess child;
    launchChild(child, home.path(), "close");
    QVERIFY(child.waitForStarted(20000));
    QVERIFY2(child.waitForFinished(60000), "the program did not end");
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    QCOMPARE(child.exitCode(), 0);
    QCOMPARE(child.readAllStandardOutput().trimmed(), QByteArray("asked 0"));
    for (const LeftCopy& c : left) {
        QCOMPARE(contentOf(c.picturePath), c.pictureBytes);
        QCOMPARE(contentOf(c.recordPath), c.recordBytes);
    }
}

// A link named like a dead run's folder, pointing at a folder of the user's that holds what looks
// like a copy: nothing there is offered, read, locked or deleted.
void TestRecovery::aLinkInTheRecoveryFolderIsNeverFollowed()
{
    AppFixture app(false);
    const QDir home(app.home.path());
    const QDir precious(home.filePath("precious"));
    QVERIFY(precious.mkpath("letters"));
    leaveDeadRun(precious, {"intact/intact"});
    QFile letter(precious.filePath("letters/dear.txt"));
    QVERIFY(letter.open(QIODevice::WriteOnly) && letter.write("Dear") == 4);
    letter.close();
    const QStringList before = filesUnder(precious.path());
    QVERIFY(home.mkpath("recovery"));
    QVERIFY(QFile::link(precious.path(), home.filePath("recovery/2147483646-0000beef")));

    app.prompts.answers.enqueue(MsgAnswer::No);
    app.main->start();
    QCOMPARE(app.prompts.texts(), QStringList());
    QCOMPARE(filesUnder(precious.path()), before);
    QCOMPARE(contentOf(letter.fileName()), QByteArray("Dear"));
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
