// What big pictures cost in memory work, on a 4000 x 3000 photo-like picture, in one run:
//   - touching a fresh 48 MB buffer (QImage's own, and a pooled one on fresh pages) against
//     copying into a buffer the pool gives back;
//   - opening a 12-megapixel JPEG against `djpeg`, JPEG export against `cjpeg`, each with the
//     pool empty (as the first picture of a session) and with a spare of the size waiting;
//   - the first brush press after opening, and the base undo step, through a real image window;
//   - `morvane photo.jpg` against `mtpaint photo.jpg`, each to its window showing the picture,
//     on an Xvfb display of its own, with the resident memory at that moment.
// Peers that are not installed are reported and skipped. Figures are the best of their rounds.
//
//   bench_memory [--compare OTHER_MORVANE]   also times another build's executable from the
//                                             command line (the landed one, say)

#include "BenchCommon.h"
#include "app/ColorPanel.h"
#include "app/Form1.h"
#include "app/Toolbars.h"
#include "base/PixelMemory.h"
#include "formats/DibSection.h"
#include "formats/ImageReading.h"
#include "formats/JpegTurbo.h"
#include "image/PictureBox.h"
#include "image/frmImage.h"
#include "tools/CanvasEngine.h"
#ifdef MORVANE_HAVE_X11
#include "WindowWatch.h"
#endif

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTemporaryDir>
#include <QThread>
#include <QToolBar>

using namespace morvane;
using namespace morvane::bench;

namespace
{

constexpr int kW = 4000, kH = 3000;

double msSince(const QElapsedTimer& t)
{
    return t.nsecsElapsed() / 1e6;
}

const char* verdict(bool met)
{
    return met ? "met" : "NOT MET";
}

// --- Buffers ---------------------------------------------------------------------------------

void buffers(const QImage& photo)
{
    std::printf("Buffers, %d x %d x 4 bytes\n", kW, kH);
    const QRgb grey = qRgb(128, 128, 128);
    const auto qtFresh = best(3, [&] {
        QImage fresh(kW, kH, QImage::Format_RGB32);
        fresh.fill(grey);
        return !fresh.isNull();
    });
    const auto poolFresh = best(3, [&] {
        PixelPool::releaseSpares();
        QImage fresh = newFilledPicture(QSize(kW, kH), QImage::Format_RGB32, grey);
        return !fresh.isNull();
    });
    newPicture(kW, kH, QImage::Format_RGB32); // leaves a spare behind
    const auto poolReused = best(3, [&] {
        QImage reused = newFilledPicture(QSize(kW, kH), QImage::Format_RGB32, grey);
        return !reused.isNull();
    });
    // The first write after a commit: a shared picture copied into a pooled buffer.
    const auto copyReused = best(3, [&] {
        QImage shared = photo;
        makeWritable(shared);
        return shared.constBits() != photo.constBits();
    });
    printFigure("touching a fresh buffer, QImage's own", *qtFresh);
    printFigure("touching a fresh pooled buffer (2 MB pages)", *poolFresh);
    printFigure("touching a pooled buffer given back", *poolReused);
    printFigure("copying a picture into a pooled buffer", *copyReused);
}

// --- Files -------------------------------------------------------------------------------------

void opening(const QString& jpeg)
{
    std::printf("Opening a %.0f-megapixel JPEG\n", kW * kH / 1e6);
    const QString djpeg = findTool(QStringLiteral("djpeg"));
    auto open = [&] {
        const ReadResult r = ReadPicture(jpeg);
        return r.ok() && r.image.size() == QSize(kW, kH);
    };
    const Pair cold = interleaved(
        9,
        [&] {
            PixelPool::releaseSpares();
            return open();
        },
        djpeg.isEmpty()
            ? std::function<bool()>()
            : [&] { return runTool(djpeg, {"-outfile", QProcess::nullDevice(), jpeg}); });
    const auto warm = best(9, open);
    printFigure("Morvane, pool empty (first picture)", *cold.ours);
    printFigure("Morvane, a spare of the size in the pool", *warm);
    printPeer("djpeg file -> PPM on the null device (process)", cold.peer, *cold.ours,
              "target <= 0.90");
    if (cold.peer)
        std::printf("  %-48s %9s      target <= 0.90: %s (pool empty), %s (spare)\n", "", "",
                    verdict(*cold.ours <= 0.9 * *cold.peer), verdict(*warm <= 0.9 * *cold.peer));
}

void exporting(const QImage& photo, const QString& dir, const QString& ppm)
{
    std::printf("JPEG export, quality 90\n");
    const QString out = dir + "/export.jpg";
    const QString cjpeg = findTool(QStringLiteral("cjpeg"));
    auto save = [&] {
        cDIBSection dib;
        dib.CreateFromPicture(photo);
        return WriteJpegFile(dib, out, 90);
    };
    const Pair cold = interleaved(
        9,
        [&] {
            PixelPool::releaseSpares();
            return save();
        },
        cjpeg.isEmpty()
            ? std::function<bool()>()
            : [&] { return runTool(cjpeg, {"-quality", "90", "-outfile", dir + "/cjpeg.jpg", ppm}); });
    const auto warm = best(9, save);
    printFigure("Morvane, pool empty (first save)", *cold.ours);
    printFigure("Morvane, a spare of the size in the pool", *warm);
    printPeer("cjpeg -quality 90 PPM -> file (process)", cold.peer, *cold.ours, "target <= 1.00");
    if (cold.peer)
        std::printf("  %-48s %9s      target <= 1.00: %s (pool empty), %s (spare)\n", "", "",
                    verdict(*cold.ours <= *cold.peer), verdict(*warm <= *cold.peer));
}

// --- The image window ----------------------------------------------------------------------

// Opens the file as the Open command does, records the base step, and presses the brush once,
// `pauseMs` after the window showed (a user takes a moment to reach the canvas). Prints
// "<base step ms> <press ms>". Run in a process of its own, so that every page is as fresh as
// in a session's first picture.
int openAndPress(const QString& jpeg, int pauseMs)
{
    Form1 main;
    main.start();
    const ReadResult read = ReadPicture(jpeg);
    auto* image = new frmImage();
    image->picImage->setAutoRedraw(true);
    image->picImage->setAutoSize(true);
    image->picImage->surface().setPicture(read.image);
    QMdiSubWindow* sw = main.addImageWindow(image);
    sw->showMaximized();
    main.mdiArea()->setActiveSubWindow(sw);
    QCoreApplication::processEvents();
    QElapsedTimer t;
    t.start();
    image->UpdateUndo();
    const double baseStep = msSince(t);
    QCoreApplication::processEvents();
    main.tbVertButtonClick(buttonByKey(main.tbVert, "brush"));
    main.Picture1->txtDrawWidth->setText("20");
    QElapsedTimer pause;
    pause.start();
    while (pause.elapsed() < pauseMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, pauseMs);
    CanvasEngine* engine = image->engine();
    const QSize view = image->picHolder->size();
    t.restart();
    engine->mouseDown(1, 0, view.width() / 2, view.height() / 2);
    QCoreApplication::processEvents();
    const double press = msSince(t);
    engine->mouseUp(1, 0, view.width() / 2, view.height() / 2);
    image->setDirtyFlag(false);
    std::printf("%.3f %.3f\n", baseStep, press);
    return 0;
}

// Best figures of fresh processes running openAndPress.
std::pair<double, double> pressInFreshProcesses(const QString& jpeg, int pauseMs)
{
    double base = 1e300, press = 1e300;
    for (int i = 0; i < 5; ++i) {
        QProcess p;
        p.setProcessChannelMode(QProcess::SeparateChannels);
        p.start(QCoreApplication::applicationFilePath(),
                {"--open-and-press", jpeg, QString::number(pauseMs)});
        if (!p.waitForFinished(60000)) continue;
        const QList<QByteArray> figures = p.readAllStandardOutput().trimmed().split(' ');
        if (figures.size() != 2) continue;
        base = std::min(base, figures[0].toDouble());
        press = std::min(press, figures[1].toDouble());
    }
    return {base, press};
}

void imageWindow(const QString& jpeg)
{
    std::printf("Image window, the file opened as Open does, each time in a new process\n");
    const auto [base, atOnce] = pressInFreshProcesses(jpeg, 0);
    const auto [base2, afterPause] = pressInFreshProcesses(jpeg, 300);
    const double baseStep = std::min(base, base2);
    std::printf("  %-48s %9.1f ms   target < 25 ms: %s\n", "base undo step (first record)",
                baseStep, verdict(baseStep < 25));
    std::printf("  %-48s %9.1f ms   target < 10 ms: %s\n",
                "first brush press, 0.3 s after the window showed", afterPause,
                verdict(afterPause < 10));
    std::printf("  %-48s %9.1f ms   (its buffer not made ready yet)\n",
                "first brush press, the moment the window showed", atOnce);

    // Windows opened, painted and closed: the pool is left empty.
    {
        Form1 main;
        main.start();
        for (int i = 0; i < 3; ++i) {
            auto* image = new frmImage();
            image->picImage->setAutoSize(true);
            image->picImage->surface().setPicture(ReadPicture(jpeg).image);
            QMdiSubWindow* sw = main.addImageWindow(image);
            sw->show();
            image->UpdateUndo();
            image->picImage->surface().PSet(10, 10, 0);
            image->UpdateUndo();
            sw->close();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
    const PixelPool::Stats s = PixelPool::stats();
    std::printf("  %-48s %d buffers, %.1f MB\n", "pool spares after the last window closed",
                s.spareBuffers, s.spareBytes / 1048576.0);
}

// --- From the command line -----------------------------------------------------------------
#ifdef MORVANE_HAVE_X11

struct Display {
    QProcess server;
    QString name;
};

// A display of our own, so nothing else draws while programs are timed.
bool startDisplay(Display& display)
{
    const QString xvfb = findTool(QStringLiteral("Xvfb"));
    if (xvfb.isEmpty()) return false;
    for (int n = 91; n < 120; ++n) {
        if (QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(n)) ||
            QFile::exists(QStringLiteral("/tmp/.X%1-lock").arg(n)))
            continue;
        display.name = QStringLiteral(":%1").arg(n);
        display.server.setProcessChannelMode(QProcess::MergedChannels);
        display.server.setStandardOutputFile(QProcess::nullDevice());
        display.server.start(xvfb,
                             {display.name, "-screen", "0", "1600x1000x24", "-nolisten", "tcp"});
        if (!display.server.waitForStarted(5000)) return false;
        for (int i = 0; i < 100 && !QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(n)); ++i)
            QThread::msleep(20);
        QThread::msleep(200);
        return display.server.state() == QProcess::Running;
    }
    return false;
}

// Resident memory of a process, peak and now, in MB.
std::pair<double, double> residentMb(qint64 pid)
{
    QFile f(QStringLiteral("/proc/%1/status").arg(pid));
    double peak = 0, now = 0;
    if (!f.open(QIODevice::ReadOnly)) return {0, 0};
    for (const QByteArray& line : f.readAll().split('\n')) {
        const auto kb = [&] { return line.simplified().split(' ').value(1).toDouble() / 1024; };
        if (line.startsWith("VmHWM:")) peak = kb();
        if (line.startsWith("VmRSS:")) now = kb();
    }
    return {peak, now};
}

struct Launch {
    double mapped = 1e300, painted = 1e300, settled = 1e300, peakMb = 0, nowMb = 0;
    bool ok = false;
    // What the ratio uses: the window showing the picture (mapped, when drawing is not seen).
    double shown() const { return settled < 1e300 ? settled : mapped; }
};

void launchOnce(WindowWatch& watch, const QString& program, const QStringList& args,
                const QProcessEnvironment& env, Launch& best)
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.setStandardOutputFile(QProcess::nullDevice());
    watch.arm();
    QElapsedTimer t;
    t.start();
    p.start(program, args);
    const WindowWatch::Times times = watch.wait(t, 20000, 500);
    if (times.mapped >= 0) {
        const auto [peak, now] = residentMb(p.processId());
        best.ok = true;
        best.mapped = std::min(best.mapped, times.mapped);
        if (times.painted >= 0) best.painted = std::min(best.painted, times.painted);
        if (times.settled >= 0) best.settled = std::min(best.settled, times.settled);
        best.peakMb = std::max(best.peakMb, peak);
        best.nowMb = std::max(best.nowMb, now);
    }
    p.kill();
    p.waitForFinished(5000);
}

void commandLine(const QString& jpeg, const QString& compare)
{
    std::printf("From the command line to the window, %.0f-megapixel JPEG\n", kW * kH / 1e6);
    Display display;
    if (!startDisplay(display)) {
        std::printf("  no Xvfb: skipped (apt-get install xvfb)\n");
        return;
    }
    WindowWatch watch;
    if (!watch.open(display.name)) {
        std::printf("  cannot open display %s: skipped\n", qPrintable(display.name));
        return;
    }
    QTemporaryDir home;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", display.name);
    env.insert("QT_QPA_PLATFORM", "xcb");
    env.insert("MORVANE_HOME", home.path());
    env.insert("MORVANE_HOME_PAGE", "");
    env.insert("HOME", home.path());
    env.remove("GLIBC_TUNABLES");
    QProcessEnvironment tuned = env;
    tuned.insert("GLIBC_TUNABLES", "glibc.malloc.hugetlb=1");

    const QString morvane = QCoreApplication::applicationDirPath() + "/../morvane";
    const QString mtpaint = findTool(QStringLiteral("mtpaint"));
    Launch ours, oursTuned, other, peer;
    for (int i = 0; i < 5; ++i) {
        launchOnce(watch, morvane, {jpeg}, env, ours);
        launchOnce(watch, morvane, {jpeg}, tuned, oursTuned);
        if (!compare.isEmpty()) launchOnce(watch, compare, {jpeg}, env, other);
        if (!mtpaint.isEmpty()) launchOnce(watch, mtpaint, {jpeg}, env, peer);
    }
    auto show = [&](const char* what, const Launch& l) {
        if (!l.ok) {
            std::printf("  %-48s no window\n", what);
            return;
        }
        std::printf("  %-48s %9.1f ms   mapped %.0f, first drawn %.0f ms; resident %.0f MB, "
                    "peak %.0f MB\n",
                    what, l.shown(), l.mapped, l.painted < 1e300 ? l.painted : -1.0, l.nowMb,
                    l.peakMb);
    };
    if (!watch.seesDrawing())
        std::printf("  (no X damage extension: times are to the window being mapped)\n");
    std::printf("  (to the last drawing before 0.5 s of quiet: the window showing the picture)\n");
    show("morvane photo.jpg", ours);
    show("  with GLIBC_TUNABLES=glibc.malloc.hugetlb=1", oursTuned);
    if (!compare.isEmpty()) show(qPrintable(compare + " photo.jpg"), other);
    if (mtpaint.isEmpty()) {
        std::printf("  %-48s not installed (apt-get install mtpaint)\n", "mtpaint");
    } else if (peer.ok && ours.ok) {
        show("mtpaint photo.jpg", peer);
        std::printf("  %-48s %9.2f      target <= 0.70: %s\n", "Morvane / mtPaint",
                    ours.shown() / peer.shown(), verdict(ours.shown() <= 0.7 * peer.shown()));
    }
    watch.close();
    display.server.kill();
    display.server.waitForFinished(5000);
}
#else
void commandLine(const QString&, const QString&)
{
    std::printf("From the command line: skipped, built without X11 (apt-get install libx11-dev)\n");
}
#endif

} // namespace

int main(int argc, char** argv)
{
    std::setvbuf(stdout, nullptr, _IOLBF, 0); // figures show as they come
    // The bench's own windows stay off screen; the command-line programs get a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;
    qputenv("MORVANE_HOME", home.path().toLocal8Bit());
    qputenv("MORVANE_HOME_PAGE", "");
    QApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.value(1) == "--open-and-press")
        return openAndPress(args.value(2), args.value(3).toInt());
    const qsizetype compareAt = args.indexOf("--compare");
    const QString compare = compareAt > 0 ? args.value(compareAt + 1) : QString();

    const QImage photo = photoLike(kW, kH);
    QTemporaryDir dir;
    const QString jpeg = dir.filePath("photo.jpg"), ppm = dir.filePath("photo.ppm");
    {
        cDIBSection dib;
        dib.CreateFromPicture(photo);
        if (!WriteJpegFile(dib, jpeg, 90) || !writePpm(photo, ppm)) {
            std::fprintf(stderr, "cannot write the test files in %s\n", qPrintable(dir.path()));
            return 1;
        }
    }
    {
        // Spares are kept as while an image window is open.
        PixelPool::Keeper keeper;
        buffers(photo);
        opening(jpeg);
        exporting(photo, dir.path(), ppm);
    }
    // The windows keep the pool themselves.
    imageWindow(jpeg);
    commandLine(jpeg, compare);
    return 0;
}
