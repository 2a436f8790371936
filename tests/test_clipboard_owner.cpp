// The clipboard under a real X server, an Xvfb of the test's own, with another program as its
// owner (xclip): a picture it offers is pasted, and an owner that is stopped never holds up the
// window, whether it stopped before or after it told what it offers; an owner of the test's own
// answers late or feeds its answer without end. Skips when Xvfb or xclip is missing.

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
#include <atomic>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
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
        // Forked by hand so the server can be told to die with the test: a test that crashes
        // must not leave a server (and ctest's output pipe) behind.
        pid = fork();
        if (pid == 0) {
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            const int null = open("/dev/null", O_WRONLY);
            if (null >= 0) dup2(null, 2);
            close(fds[0]);
            execve(xvfb.constData(), const_cast<char**>(argv), environ);
            _exit(127);
        }
        close(fds[1]);
        if (pid < 0) {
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
        xclip.setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGKILL); });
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

// An owner of the test's own, on a thread with its own X connection, that answers as it is
// told: late, or with its data fed one byte at a time (INCR) without end, as a hung or hostile
// program may. It gives up the drip after `dripForMs`, so a fault shows as a failure, not a
// hang.
class ScriptedOwner
{
public:
    int listDelayMs = 0;   // before the list of types is answered
    bool dripList = false; // the list fed a byte at a time
    bool dripData = false; // the data fed a byte at a time
    int pieceEveryMs = 100;
    int dripForMs = 30000;
    QByteArray png;
    std::atomic<int> listRequests{0};

    ~ScriptedOwner()
    {
        quit_ = true;
        if (thread_.joinable()) thread_.join();
    }
    bool start()
    {
        thread_ = std::thread([this] { run(); });
        QElapsedTimer clock;
        clock.start();
        while (!ready_ && !failed_ && clock.elapsed() < 10000)
            usleep(5000);
        return ready_;
    }

private:
    struct Drip {
        xcb_window_t window = XCB_NONE;
        xcb_atom_t property = XCB_NONE, type = XCB_NONE;
        bool deleted = false;
        QElapsedTimer since, last;
    };

    xcb_atom_t atom(const char* name)
    {
        xcb_intern_atom_reply_t* r = xcb_intern_atom_reply(
            c_, xcb_intern_atom(c_, 0, uint16_t(strlen(name)), name), nullptr);
        const xcb_atom_t a = r ? r->atom : XCB_NONE;
        free(r);
        return a;
    }
    void put(xcb_window_t w, xcb_atom_t property, xcb_atom_t type, int format, int count,
             const void* data)
    {
        xcb_change_property(c_, XCB_PROP_MODE_REPLACE, w, property, type, uint8_t(format),
                            uint32_t(count), data);
    }
    void answer(const xcb_selection_request_event_t* r)
    {
        xcb_selection_notify_event_t n{};
        n.response_type = XCB_SELECTION_NOTIFY;
        n.time = r->time;
        n.requestor = r->requestor;
        n.selection = r->selection;
        n.target = r->target;
        n.property = r->property;
        const bool list = r->target == targets_;
        if (list) ++listRequests;
        if (list) usleep(useconds_t(listDelayMs) * 1000);
        if ((list && dripList) || (r->target == png_ && dripData)) {
            const uint32_t size = 1000;
            put(r->requestor, r->property, incr_, 32, 1, &size);
            const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
            xcb_change_window_attributes(c_, r->requestor, XCB_CW_EVENT_MASK, &mask);
            drip_ = Drip{};
            drip_.window = r->requestor;
            drip_.property = r->property;
            drip_.type = list ? xcb_atom_t(XCB_ATOM_ATOM) : png_;
            drip_.since.start();
        } else if (list) {
            const uint32_t types[] = {targets_, png_};
            put(r->requestor, r->property, XCB_ATOM_ATOM, 32, 2, types);
        } else if (r->target == png_) {
            put(r->requestor, r->property, png_, 8, int(png.size()), png.constData());
        } else {
            n.property = XCB_NONE;
        }
        xcb_send_event(c_, 0, r->requestor, 0, reinterpret_cast<const char*>(&n));
        xcb_flush(c_);
    }
    // The next byte once the last was taken; an empty piece, the end, once dripForMs is over.
    void dripOn()
    {
        if (drip_.window == XCB_NONE || !drip_.deleted || drip_.last.elapsed() < pieceEveryMs)
            return;
        const bool over = drip_.since.elapsed() > dripForMs;
        const char byte = 'x';
        put(drip_.window, drip_.property, drip_.type, 8, over ? 0 : 1, &byte);
        xcb_flush(c_);
        drip_.deleted = false;
        if (over) drip_.window = XCB_NONE;
    }
    void run()
    {
        c_ = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(c_)) {
            failed_ = true;
            xcb_disconnect(c_);
            return;
        }
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c_)).data;
        const xcb_window_t w = xcb_generate_id(c_);
        xcb_create_window(c_, XCB_COPY_FROM_PARENT, w, screen->root, 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
        const xcb_atom_t clipboard = atom("CLIPBOARD");
        targets_ = atom("TARGETS");
        png_ = atom("image/png");
        incr_ = atom("INCR");
        xcb_set_selection_owner(c_, w, clipboard, XCB_CURRENT_TIME);
        xcb_get_selection_owner_reply_t* owner =
            xcb_get_selection_owner_reply(c_, xcb_get_selection_owner(c_, clipboard), nullptr);
        ready_ = owner && owner->owner == w;
        failed_ = !ready_;
        free(owner);
        while (!quit_ && !xcb_connection_has_error(c_)) {
            while (xcb_generic_event_t* e = xcb_poll_for_event(c_)) {
                const int type = e->response_type & 0x7f;
                if (type == XCB_SELECTION_REQUEST)
                    answer(reinterpret_cast<xcb_selection_request_event_t*>(e));
                if (type == XCB_PROPERTY_NOTIFY) {
                    const auto* p = reinterpret_cast<xcb_property_notify_event_t*>(e);
                    if (p->window == drip_.window && p->atom == drip_.property &&
                        p->state == XCB_PROPERTY_DELETE) {
                        drip_.deleted = true;
                        drip_.last.start();
                    }
                }
                free(e);
            }
            dripOn();
            pollfd p{xcb_get_file_descriptor(c_), POLLIN, 0};
            poll(&p, 1, 5);
        }
        xcb_disconnect(c_);
    }

    std::thread thread_;
    std::atomic<bool> quit_{false}, ready_{false}, failed_{false};
    xcb_connection_t* c_ = nullptr;
    xcb_atom_t targets_ = XCB_NONE, png_ = XCB_NONE, incr_ = XCB_NONE;
    Drip drip_;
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
    void pasteWaitsForListOnItsWay_data();
    void pasteWaitsForListOnItsWay();
    void dripFedOwnerIsGivenUp_data();
    void dripFedOwnerIsGivenUp();
    void toolbarFollowsOtherProgramsCopy();
    void programAsksOnDisplayOfItsCommandLine();
    void openEditMenuOffersPictureAsItComes();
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

void TestClipboardOwner::pasteWaitsForListOnItsWay_data()
{
    QTest::addColumn<bool>("asNewImage");
    QTest::newRow("ctrl+v as new selection") << false;
    QTest::newRow("toolbar paste in new image") << true;
}

// A paste pressed just after another program took the clipboard, before its list of types came,
// gets that program's picture rather than nothing.
void TestClipboardOwner::pasteWaitsForListOnItsWay()
{
    QFETCH(bool, asNewImage);
    AppFixture app;
    frmImage* window = pictureWindow(app, "Image 1");
    const QImage offered = randomPicture(30, 20, 5).convertToFormat(QImage::Format_RGB32);
    QSignalSpy changed(QGuiApplication::clipboard(), &QClipboard::dataChanged);
    ScriptedOwner owner;
    owner.listDelayMs = 700;
    owner.png = encoded(offered, "PNG");
    QVERIFY(owner.start());
    QVERIFY(changed.wait(5000));
    QVERIFY(ClipboardWatch::instance().asking());
    if (asNewImage) {
        app.main->pasteNewImage();
        QVERIFY(app.prompts.texts().isEmpty());
        QCOMPARE(app.main->imageWindows().size(), 2);
        MORVANE_COMPARE_PICTURES(app.main->activeImage()->picImage->surface().picture(), offered,
                                 Words);
    } else {
        window->findChild<QAction*>("mnuPasteNewSelection")->trigger();
        QVERIFY(vars().ToolState.PasteFloating);
        MORVANE_COMPARE_PICTURES(window->picImage->surface().image().copy(offered.rect()), offered,
                                 Words);
    }
}

void TestClipboardOwner::dripFedOwnerIsGivenUp_data()
{
    QTest::addColumn<bool>("list");
    QTest::newRow("data a byte at a time") << false;
    QTest::newRow("list of types a byte at a time") << true;
}

// An owner that answers every request at once but never finishes its answer is given up
// within the bounds, and counts as a clipboard without a picture.
void TestClipboardOwner::dripFedOwnerIsGivenUp()
{
    QFETCH(bool, list);
    AppFixture app;
    pictureWindow(app, "Image 1");
    QSignalSpy changed(QGuiApplication::clipboard(), &QClipboard::dataChanged);
    ScriptedOwner owner;
    owner.dripList = list;
    owner.dripData = !list;
    owner.png = encoded(randomPicture(30, 20, 5), "PNG");
    QVERIFY(owner.start());
    QVERIFY(changed.wait(5000));
    QElapsedTimer clock;
    clock.start();
    QVERIFY(settled());
    if (list) {
        QVERIFY2(clock.elapsed() < ClipboardWatch::kTargetsWaitMs + 1000,
                 qPrintable(QString::number(clock.elapsed())));
        QVERIFY(!clipboardHasBitmap());
        return;
    }
    QVERIFY(clipboardHasBitmap());
    clock.restart();
    app.main->pasteNewImage();
    QVERIFY2(clock.elapsed() < ClipboardWatch::kDataTotalMs + 1000,
             qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(app.prompts.texts(), QStringList{"No Image on Clipboard."});
    QCOMPARE(app.main->imageWindows().size(), 1);
    QVERIFY(!clipboardHasBitmap());
}

// Morvane's own copy shows the paste button; text another program copies then hides it, without
// waiting for the next command to refresh the toolbar.
void TestClipboardOwner::toolbarFollowsOtherProgramsCopy()
{
    AppFixture app;
    frmImage* window = pictureWindow(app, "Image 1");
    QTest::mouseClick(app.main->tbHorz->widgetForAction(app.command("selectall")), Qt::LeftButton);
    QTest::mouseClick(app.main->tbHorz->widgetForAction(app.command("copy")), Qt::LeftButton);
    QVERIFY(QGuiApplication::clipboard()->ownsClipboard());
    QVERIFY(app.command("pastenew")->isVisible());
    QVERIFY(window->selectionVisible());
    Owner owner;
    QVERIFY(owner.offer("some text", "UTF8_STRING"));
    QVERIFY(QTest::qWaitFor([] { return !QGuiApplication::clipboard()->ownsClipboard(); }, 5000));
    QVERIFY(settled());
    QVERIFY(!clipboardHasBitmap());
    QTRY_VERIFY_WITH_TIMEOUT(!app.command("pastenew")->isVisible(), 2000);
}

// The program given its display as "-display" (no DISPLAY set) asks that display's clipboard
// owner, as Qt's own windows go there.
void TestClipboardOwner::programAsksOnDisplayOfItsCommandLine()
{
    ScriptedOwner owner;
    owner.png = encoded(randomPicture(30, 20, 5), "PNG");
    QVERIFY(owner.start());
    QTemporaryDir home;
    QProcess morvane;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("DISPLAY");
    env.insert("QT_QPA_PLATFORM", "xcb");
    env.insert("MORVANE_HOME", home.path());
    env.insert("XDG_CONFIG_HOME", home.filePath("config"));
    env.insert("MORVANE_HOME_PAGE", "about:blank");
    morvane.setProcessEnvironment(env);
    morvane.start(QStringLiteral(MORVANE_EXE),
                  {"-display", QString::fromLocal8Bit(qgetenv("DISPLAY"))});
    QVERIFY(morvane.waitForStarted());
    const bool asked = QTest::qWaitFor([&] { return owner.listRequests > 0; }, 10000);
    const bool running = morvane.state() == QProcess::Running;
    morvane.kill();
    morvane.waitForFinished();
    QVERIFY2(running, morvane.readAllStandardError().constData());
    QVERIFY(asked);
}

// The Edit menu opened just before another program's list of types came offers Paste as soon as
// it comes, rather than only at its next opening.
void TestClipboardOwner::openEditMenuOffersPictureAsItComes()
{
    AppFixture app;
    frmImage* window = pictureWindow(app, "Image 1");
    QMenu* edit = window->findChild<QMenu*>("mnuEdit");
    edit->popup(app.main->mapToGlobal(QPoint(20, 20)));
    QVERIFY(QTest::qWaitForWindowExposed(edit));
    QAction* paste = window->findChild<QAction*>("mnuPaste");
    QVERIFY(!paste->isEnabled());
    ScriptedOwner owner;
    owner.png = encoded(randomPicture(30, 20, 5), "PNG");
    QVERIFY(owner.start());
    QVERIFY(QTest::qWaitFor([] { return clipboardHasBitmap(); }, 10000));
    const bool offered = paste->isEnabled();
    edit->close();
    QVERIFY(offered);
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
