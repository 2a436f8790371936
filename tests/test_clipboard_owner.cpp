// The clipboard under a real X server, an Xvfb of the test's own, with another program as its
// owner (xclip): a picture it offers is pasted, and an owner that is stopped never holds up the
// window, whether it stopped before or after it told what it offers. Skips when Xvfb or xclip
// is missing.

#include "common/ClipboardQuery.h"
#include "support/AppFixture.h"
#include "support/PictureWords.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QMenu>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <csignal>
#include <fcntl.h>
#include <functional>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

extern char** environ;

using namespace morvane;
using morvane::test::AppFixture;
using morvane::test::randomPicture;

namespace
{

// An Xvfb started before the application connects to it; it tells the display it took.
struct XServer {
    pid_t pid = 0;
    QByteArray display;

    bool start()
    {
        const QByteArray xvfb = QStandardPaths::findExecutable("Xvfb").toLocal8Bit();
        int fds[2];
        if (xvfb.isEmpty() || pipe(fds) != 0) return false;
        const QByteArray fd = QByteArray::number(fds[1]);
        const char* argv[] = {xvfb.constData(), "-displayfd", fd.constData(), "-screen", "0",
                              "1280x1024x24",   "-nolisten",  "tcp",          nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        const int spawned = posix_spawn(&pid, xvfb.constData(), &actions, nullptr,
                                        const_cast<char**>(argv), environ);
        posix_spawn_file_actions_destroy(&actions);
        close(fds[1]);
        if (spawned != 0) {
            pid = 0;
            close(fds[0]);
            return false;
        }
        QByteArray number;
        QElapsedTimer clock;
        clock.start();
        while (!number.contains('\n') && clock.elapsed() < 15000) {
            pollfd p{fds[0], POLLIN, 0};
            if (poll(&p, 1, 200) <= 0) continue;
            char buf[16];
            const ssize_t n = read(fds[0], buf, sizeof buf);
            if (n <= 0) break;
            number.append(buf, n);
        }
        close(fds[0]);
        if (!number.contains('\n')) return false;
        display = ":" + number.trimmed();
        return true;
    }
    ~XServer()
    {
        if (pid <= 0) return;
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
    }
};

bool haveX = false;

QByteArray encoded(const QImage& picture, const char* format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, format);
    return bytes;
}

// Another program owning the clipboard with a PNG: xclip, kept in the foreground.
struct Owner {
    QProcess xclip;
    QTemporaryDir dir;

    ~Owner()
    {
        if (xclip.processId() > 0) kill(pid_t(xclip.processId()), SIGKILL);
        xclip.waitForFinished(5000);
    }
    bool offer(const QImage& picture) { return offer(encoded(picture, "PNG"), "image/png"); }
    bool offer(const QByteArray& bytes, const QString& type)
    {
        QFile file(dir.filePath("offered"));
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) return false;
        file.close();
        xclip.start("xclip",
                    {"-quiet", "-selection", "clipboard", "-t", type, "-i", file.fileName()});
        return xclip.waitForStarted(5000) && ownsClipboard();
    }
    void stop() { kill(pid_t(xclip.processId()), SIGSTOP); }

    // Asked of the X server, not of the owner, and without letting the application's events
    // run: it must not see the change before the test is ready.
    static bool ownsClipboard()
    {
        xcb_connection_t* c = xcb_connect(nullptr, nullptr);
        bool owned = false;
        QElapsedTimer clock;
        clock.start();
        if (!xcb_connection_has_error(c)) {
            const char name[] = "CLIPBOARD";
            xcb_intern_atom_reply_t* atom =
                xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, sizeof name - 1, name), nullptr);
            while (atom && !owned && clock.elapsed() < 10000) {
                xcb_get_selection_owner_reply_t* r = xcb_get_selection_owner_reply(
                    c, xcb_get_selection_owner(c, atom->atom), nullptr);
                owned = r && r->owner != XCB_NONE;
                free(r);
                if (!owned) usleep(10000);
            }
            free(atom);
        }
        xcb_disconnect(c);
        return owned;
    }
};

// The longest time the event loop went without running while `command` ran and events settled.
qint64 longestStall(const std::function<void()>& command)
{
    QElapsedTimer clock;
    clock.start();
    qint64 last = 0, longest = 0;
    const auto tick = [&] {
        const qint64 now = clock.elapsed();
        longest = qMax(longest, now - last);
        last = now;
    };
    QTimer probe;
    probe.setTimerType(Qt::PreciseTimer);
    probe.setInterval(2);
    QObject::connect(&probe, &QTimer::timeout, tick);
    probe.start();
    command();
    tick();
    // A plain event loop: QTest::qWait sleeps between its rounds of events.
    QEventLoop settle;
    QTimer::singleShot(100, &settle, &QEventLoop::quit);
    settle.exec();
    tick();
    return longest;
}

frmImage* pictureWindow(AppFixture& app, const QString& caption)
{
    frmImage* w = app.newImage(60, 40, caption);
    w->UpdateUndo();
    w->setDirtyFlag(false);
    return w;
}

// Until the watch has the owner's answer (or gave up on it).
bool settled()
{
    return QTest::qWaitFor([] { return !ClipboardWatch::instance().asking(); },
                           ClipboardWatch::kTargetsWaitMs + 5000);
}

} // namespace

class TestClipboardOwner : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void pastesOtherProgramsPicture_data();
    void pastesOtherProgramsPicture();
    void stoppedOwnerNeverStalls_data();
    void stoppedOwnerNeverStalls();
};

void TestClipboardOwner::init()
{
    if (!haveX) QSKIP("needs Xvfb");
    if (QStandardPaths::findExecutable("xclip").isEmpty()) QSKIP("needs xclip");
}

void TestClipboardOwner::pastesOtherProgramsPicture_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("message");
    // Random pixels do not compress: over a megabyte, which xclip sends in pieces.
    const QImage large = randomPicture(800, 600, 7);
    QTest::newRow("png in pieces") << encoded(large, "PNG") << "image/png"
                                   << "";
    QTest::newRow("bmp") << encoded(large.copy(0, 0, 90, 70), "BMP") << "image/bmp"
                         << "";
    QTest::newRow("jpeg bytes as png") << encoded(large.copy(0, 0, 90, 70), "JPEG") << "image/png"
                                       << "481 - Invalid picture";
}

void TestClipboardOwner::pastesOtherProgramsPicture()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, type);
    QFETCH(QString, message);
    AppFixture app;
    pictureWindow(app, "Image 1");
    Owner owner;
    QVERIFY(owner.offer(bytes, type));
    QVERIFY(QTest::qWaitFor([] { return clipboardHasBitmap(); }, 10000));
    QVERIFY(app.command("pastenew")->isVisible());
    app.main->pasteNewImage();
    if (!message.isEmpty()) {
        QCOMPARE(app.prompts.texts(), QStringList{message});
        QCOMPARE(app.main->imageWindows().size(), 1);
        return;
    }
    QVERIFY(app.prompts.texts().isEmpty());
    QCOMPARE(app.main->imageWindows().size(), 2);
    const QImage expected = QImage::fromData(bytes).convertToFormat(QImage::Format_RGB32);
    MORVANE_COMPARE_PICTURES(app.main->activeImage()->picImage->surface().picture(), expected,
                             Words);
}

void TestClipboardOwner::stoppedOwnerNeverStalls_data()
{
    QTest::addColumn<bool>("answeredFirst");
    QTest::newRow("stopped before it answered") << false;
    QTest::newRow("stopped after it answered") << true;
}

// Every command, menu and refresh that asks about the clipboard, with the owner stopped. Qt's
// own clipboard waits 5 s for each request it makes; the bound here is far below that.
void TestClipboardOwner::stoppedOwnerNeverStalls()
{
    QFETCH(bool, answeredFirst);
    AppFixture app;
    frmImage* first = pictureWindow(app, "Image 1");
    frmImage* second = pictureWindow(app, "Image 2");
    QSignalSpy changed(QGuiApplication::clipboard(), &QClipboard::dataChanged);
    Owner owner;
    QVERIFY(owner.offer(randomPicture(30, 20, 3)));
    if (answeredFirst) QVERIFY(QTest::qWaitFor([] { return clipboardHasBitmap(); }, 10000));
    owner.stop();
    // The change reaches the application only now, when the owner can no longer answer.
    QVERIFY(!changed.isEmpty() || changed.wait(5000));
    QVERIFY(settled());

    const qint64 bound = 1000;
    QMap<QString, qint64> stalls;
    const auto measure = [&](const QString& name, const std::function<void()>& command) {
        stalls[name] = longestStall(command);
        qInfo("%s: longest stall %lld ms", qPrintable(name), stalls[name]);
    };
    measure("select all", [&] {
        QTest::mouseClick(app.main->tbHorz->widgetForAction(app.command("selectall")),
                          Qt::LeftButton);
    });
    QVERIFY(second->selectionVisible());
    measure("edit menu", [&] {
        QMenu* edit = second->findChild<QMenu*>("mnuEdit");
        edit->popup(app.main->mapToGlobal(QPoint(20, 20)));
        edit->close();
    });
    measure("activation", [&] {
        app.main->mdiArea()->setActiveSubWindow(first->subWindow());
        app.main->mdiArea()->setActiveSubWindow(second->subWindow());
    });
    QCOMPARE(app.main->activeImage(), second);
    measure("paste as new selection",
            [&] { second->findChild<QAction*>("mnuPasteNewSelection")->trigger(); });
    QVERIFY(!vars().ToolState.PasteFloating);
    measure("paste in new image", [&] { app.main->pasteNewImage(); });
    QCOMPARE(app.main->imageWindows().size(), 2);
    QCOMPARE(app.prompts.texts(), QStringList{"No Image on Clipboard."});
    QVERIFY(!app.command("pastenew")->isVisible());
    // Once the owner has not given its picture, nothing offers it any more.
    second->findChild<QMenu*>("mnuEdit")->aboutToShow();
    QVERIFY(!second->findChild<QAction*>("mnuPaste")->isEnabled());

    for (auto it = stalls.cbegin(); it != stalls.cend(); ++it)
        QVERIFY2(it.value() < bound, qPrintable(it.key()));
}

// The display must exist before the application connects to it.
int main(int argc, char** argv)
{
    XServer server;
    haveX = server.start();
    if (haveX) {
        qputenv("DISPLAY", server.display);
        qputenv("QT_QPA_PLATFORM", "xcb");
    }
    QApplication app(argc, argv);
    TestClipboardOwner test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_clipboard_owner.moc"
