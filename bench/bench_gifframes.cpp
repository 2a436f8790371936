// Opening every frame of an animated GIF and quitting afterwards, through the real main window:
// a 100 x 100 screen whose first image covers it and whose later images are single pixels, as
// small animations store them (100 and 1000 images by default, --frames N for another count).
//
// For each count: the time from Open (the frames question answered Yes) until the file's own
// window is up, the longest stretch the event loop was kept from running meanwhile, the frame
// windows opened, the resident memory they added, the longest of ten closings of one window
// while the others stay open, and the time Exit takes to close the rest.
// Targets: the event loop never kept waiting more than 100 ms; opening and Exit each under a few
// seconds whatever the count.

#include "../tests/support/AppFixture.h"
#include "../tests/support/GifBuilder.h"
#include "BenchCommon.h"
#include "base/PixelMemory.h"

#include <QElapsedTimer>
#include <QFile>
#include <QPointer>
#include <QTimer>
#include <algorithm>
#include <cstdio>

using namespace morvane;
using morvane::bench::mb;
using morvane::bench::residentBytes;
using namespace morvane::test;

namespace
{

QByteArray dotsAnimation(int frames)
{
    QString full;
    for (int y = 0; y < 100; ++y)
        full += (y ? "/" : "") + QString(100, y % 2 ? 'R' : 'G');
    QList<GifImage> images{{full, {0, 0}, 1}};
    for (int i = 1; i < frames; ++i)
        images.append({"K", {i % 100, (i / 100) % 100}, 1});
    return animatedGif(QSize(100, 100), images);
}

// The longest time between two turns of the event loop while it is watched.
class LoopWatch
{
public:
    LoopWatch()
    {
        m_timer.setInterval(1);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            m_longest = std::max(m_longest, m_since.nsecsElapsed() / 1e6);
            m_since.start();
        });
        m_since.start();
        m_timer.start();
    }
    double longest() const { return std::max(m_longest, m_since.nsecsElapsed() / 1e6); }

private:
    QTimer m_timer;
    QElapsedTimer m_since;
    double m_longest = 0;
};

void figures(int frames)
{
    AppFixture app;
    const QString path = app.home.filePath("dots.gif");
    const QByteArray gif = dotsAnimation(frames);
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly) || out.write(gif) != gif.size()) return;
    out.close();
    app.prompts.defaultAnswer = MsgAnswer::Ok;
    app.prompts.answers.enqueue(MsgAnswer::Yes);
    const qint64 before = residentBytes();

    QElapsedTimer t;
    t.start();
    double openMs = 0, stallMs = 0;
    {
        LoopWatch watch;
        app.prompts.fileAnswers.enqueue({true, path, 1});
        app.command("open")->trigger();
        // Opening may go on from the event loop; it is over when the file's own window is up.
        while (t.elapsed() < 600000) {
            const QList<frmImage*> windows = app.main->imageWindows();
            if (!windows.isEmpty() && windows.last()->caption() == path) break;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
        openMs = t.nsecsElapsed() / 1e6;
        stallMs = watch.longest();
    }
    QCoreApplication::processEvents();
    const int opened = int(app.main->imageWindows().size()) - 1;
    const qint64 added = residentBytes() - before;

    // Closing windows one at a time, as a user does, with the others still open.
    double closeOneMs = 0;
    for (int i = 0; i < 10 && app.main->activeImage(); ++i) {
        t.start();
        QMdiSubWindow* sw = app.main->activeImage()->subWindow();
        const QPointer<QMdiSubWindow> gone(sw);
        sw->close();
        while (gone)
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
        closeOneMs = std::max(closeOneMs, t.nsecsElapsed() / 1e6);
    }

    // Exit as the menu runs it: the main window closes, asking each image window, and the
    // program ends, taking down whatever is still there.
    t.start();
    const bool closed = app.main->close();
    app.main.reset();
    const double exitMs = t.nsecsElapsed() / 1e6;
    app.main = std::make_unique<Form1>(); // for the fixture's own end

    std::printf("%5d images (%6.1f KB): %4d frame windows, open %9.1f ms (event loop kept "
                "waiting up to %8.1f ms), +%7.1f MB, closing one %6.1f ms, Exit %9.1f ms%s\n",
                frames, gif.size() / 1024.0, opened, openMs, stallMs, mb(added), closeOneMs, exitMs,
                closed ? "" : " (the main window refused to close)");
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    // Offscreen unless the caller chose a platform (xcb on a display shows the real costs).
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // As in the program, where every image window keeps the pool's spares.
    const PixelPool::Keeper pool;
    QList<int> counts = {100, 1000};
    const QStringList args = QCoreApplication::arguments();
    for (int i = 1; i + 1 < args.size(); ++i)
        if (args[i] == "--frames") counts = {std::max(2, args[i + 1].toInt())};
    for (int frames : counts)
        figures(frames);
    return 0;
}
