// The thumbnail browser on a folder of camera-sized photos: time from the folder change to the
// first thumbnail and to the last, the longest the user-interface thread went without serving a
// 5 ms timer meanwhile, and, in the same run, the whole-picture way (each photo decoded in full
// and scaled down on one thread) as the baseline. Then the memory the thumbnails of a folder of
// 2000 small pictures take (resident size before and after). Last, in a folder of 5000 tiny
// pictures, the stall of one file saved into it (Save As under a name that sorts first, and one
// that sorts last) and of one deleted from it. Runs headless (offscreen).
//
//   bench_browser [--count N] [--small M] [--many K] [--keep DIR]
//     --count  photos of 4000 x 3000 (default 100); generating them takes a while; 0 leaves
//              the photos out
//     --small  small pictures for the memory figure (default 2000)
//     --many   tiny pictures for the added and deleted file (default 5000)
//     --keep   generate into DIR and leave the files there (reused when already present)
//
// Targets: every thumbnail within 2.5 s, the first within 200 ms, no stall over 50 ms, under
// 150 MB for 2000 thumbnails, a file added or deleted among 5000 under 50 ms.
//
// Among 5000 (release build, shared 15-core machine), Save As / delete of a name sorting first:
// 178 / 175 ms when every slot was laid out again and the whole list rebuilt, 10 / 10 ms with
// the new slot placed and only those after it moved; sorting last: 25 / 23 ms, then 5 / 5 ms.

#include "BenchCommon.h"
#include "browser/BrowseLists.h"
#include "browser/ThumbGrid.h"
#include "browser/ThumbLoader.h"
#include "browser/frmBrowse.h"
#include "common/Variables.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QImageReader>
#include <QPainter>
#include <QProgressBar>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <unistd.h>

using namespace morvane;
using namespace morvane::bench;

namespace
{

struct Options {
    int count = 100;
    int small = 2000;
    int many = 5000;
    QString keep;
};

Options parse(const QStringList& args)
{
    Options o;
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args[i] == "--count")
            o.count = qMax(0, args[++i].toInt());
        else if (args[i] == "--small")
            o.small = qMax(1, args[++i].toInt());
        else if (args[i] == "--many")
            o.many = qMax(1, args[++i].toInt());
        else if (args[i] == "--keep")
            o.keep = args[++i];
    }
    return o;
}

// count JPEG files of size in folder, each a little different; files already there are kept.
bool generate(const QString& folder, const QString& prefix, int count, QSize size)
{
    QDir().mkpath(folder);
    const QImage base = photoLike(size.width(), size.height());
    for (int i = 0; i < count; ++i) {
        const QString path = QString("%1/%2%3.jpg").arg(folder, prefix).arg(i, 4, 10, QChar('0'));
        if (QFile::exists(path)) continue;
        QImage picture = base;
        QPainter p(&picture);
        p.fillRect(QRect(i * 37 % size.width(), i * 23 % size.height(), size.width() / 8,
                         size.height() / 8),
                   QColor::fromHsv(i * 47 % 360, 200, 220));
        p.end();
        if (!picture.save(path, "JPEG", 90)) return false;
    }
    return true;
}

struct LoadFigures {
    double firstMs = -1;
    double allMs = -1;
    double longestGapMs = 0;
    double changeMs = 0;      // the folder change itself: listing, slots, layout
    double arrivingMs = 0;    // the longest stall after it, while thumbnails are placed
    double arrivingCpuMs = 0; // of that stall, the time the thread itself ran
    double changeCpuMs = 0;
};

// The time the calling thread has run: on a busy machine a stall is partly the scheduler's.
qint64 threadCpuNs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// Changes the browser's folder and runs the event loop until every thumbnail is in, serving a
// 5 ms timer whose longest gap is the longest stall of the user-interface thread; the thread
// time within that gap tells its own work from time the machine gave to other processes.
LoadFigures loadFolder(frmBrowse& browser, const QString& folder, int expected)
{
    LoadFigures f;
    QElapsedTimer clock;
    QEventLoop loop;
    QTimer tick;
    tick.setInterval(5);
    tick.setTimerType(Qt::PreciseTimer);
    qint64 last = 0, lastCpu = 0;
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed(), cpu = threadCpuNs();
        if ((now - last) / 1e6 > f.arrivingMs) {
            f.arrivingMs = (now - last) / 1e6;
            f.arrivingCpuMs = (cpu - lastCpu) / 1e6;
        }
        f.longestGapMs = std::max(f.longestGapMs, f.arrivingMs);
        last = now;
        lastCpu = cpu;
        if (f.firstMs < 0 && browser.loadedCount() >= 1) f.firstMs = now / 1e6;
        if (browser.loadedCount() >= expected && !browser.pBar->isVisibleTo(&browser)) {
            f.allMs = now / 1e6;
            loop.quit();
        }
    });
    clock.start();
    const qint64 startCpu = threadCpuNs();
    tick.start();
    browser.Dir1->setPath(folder);
    last = clock.nsecsElapsed(); // the folder change itself lists and lays out, and counts
    lastCpu = threadCpuNs();
    f.changeMs = f.longestGapMs = last / 1e6;
    f.changeCpuMs = (lastCpu - startCpu) / 1e6;
    QTimer::singleShot(600000, &loop, &QEventLoop::quit);
    loop.exec();
    return f;
}

// The time one call takes and the events it leaves (layout, painting) until the window is idle.
template <typename Call> double stallOf(Call call)
{
    QElapsedTimer t;
    t.start();
    call();
    QCoreApplication::processEvents();
    return t.nsecsElapsed() / 1e6;
}

// A file saved into the shown folder (what Save As does once it is written), then deleted from
// it (what Delete File does), each timed with what it leaves to paint.
void addAndDelete(frmBrowse& browser, const QString& folder, const QString& name)
{
    const QString path = folder + "/" + name;
    if (!QImage(16, 12, QImage::Format_RGB32).save(path, "BMP")) return;
    const double added = stallOf([&] { browser.addOne(); });
    browser.waitForThumbnails();
    QFile::remove(path);
    vars().DeletedFilePath = path;
    const double deleted = stallOf([&] { browser.deleteOne(); });
    char what[80];
    std::snprintf(what, sizeof what, "Save As of %s", qPrintable(name));
    printFigure(what, added);
    std::snprintf(what, sizeof what, "delete of %s", qPrintable(name));
    printFigure(what, deleted);
}

void printStall(const char* what, double ms, double cpuMs)
{
    std::printf("  %-48s %9.1f ms  (%.1f ms of it running)\n", what, ms, cpuMs);
}

// The whole-picture way: each photo decoded in full and scaled to its thumbnail, one by one.
double wholePictureBaseline(const QString& folder)
{
    const QStringList names = listPictureFiles(folder);
    QElapsedTimer t;
    t.start();
    for (const QString& name : names) {
        QImageReader reader(joinFolder(folder, name));
        reader.setAllocationLimit(512);
        const QImage full = reader.read();
        const QImage thumb = full.scaled(thumbnailSize(full.size()), Qt::IgnoreAspectRatio,
                                         Qt::SmoothTransformation);
        if (thumb.isNull()) std::printf("  (could not decode %s)\n", qPrintable(name));
    }
    return t.nsecsElapsed() / 1e6;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const Options options = parse(app.arguments());
    QTemporaryDir temp;
    qputenv("MORVANE_HOME", temp.path().toLocal8Bit());
    const QString root = options.keep.isEmpty() ? temp.path() : options.keep;
    const QString photos = root + "/photos";
    const QString noPhotos = root + "/no-photos";
    const QString small = root + "/small";
    const QString empty = root + "/empty";
    QDir().mkpath(empty);
    QDir().mkpath(noPhotos);

    std::printf("Generating %d photos of 4000 x 3000 and %d small pictures in %s ...\n",
                options.count, options.small, qPrintable(root));
    std::fflush(stdout);
    QElapsedTimer gen;
    gen.start();
    if ((options.count > 0 && !generate(photos, "photo", options.count, QSize(4000, 3000))) ||
        !generate(small, "small", options.small, QSize(320, 240))) {
        std::printf("cannot write the pictures\n");
        return 1;
    }
    std::printf("  (generated in %.1f s)\n\n", gen.elapsed() / 1000.0);

    resetVariables();
    vars().BrowseFolder = empty;
    frmBrowse browser;
    browser.resize(1000, 700);
    browser.show();
    browser.load();
    QCoreApplication::processEvents();

    // A folder kept from a run with more photos holds them all: they are all counted.
    const QString photoFolder = options.count > 0 ? photos : noPhotos;
    const int photoCount = int(listPictureFiles(photoFolder).size());
    std::printf("Thumbnail browser, %d photos of 4000 x 3000 (%d worker threads)\n", photoCount,
                ThumbLoader::defaultThreadCount());
    if (photoCount > 0) {
        const LoadFigures f = loadFolder(browser, photoFolder, photoCount);
        printFigure("folder change to first thumbnail", f.firstMs);
        printFigure("folder change to every thumbnail", f.allMs);
        printFigure("longest user-interface stall while loading", f.longestGapMs);
        printStall("  the folder change itself", f.changeMs, f.changeCpuMs);
        printStall("  the longest while thumbnails arrive", f.arrivingMs, f.arrivingCpuMs);
        std::fflush(stdout);
        const double baseline = wholePictureBaseline(photoFolder);
        printFigure("baseline: decode whole + scale, one by one", baseline);
        std::printf("  %-48s %9.2f\n\n", "every thumbnail / baseline", f.allMs / baseline);
    }

    browser.Dir1->setPath(empty);
    QCoreApplication::processEvents();
    const qint64 before = residentBytes();
    const int smallCount = int(listPictureFiles(small).size());
    const LoadFigures s = loadFolder(browser, small, smallCount);
    QCoreApplication::processEvents();
    const qint64 after = residentBytes();
    std::printf("Thumbnail browser, %d small pictures of 320 x 240\n", smallCount);
    printFigure("folder change to every thumbnail", s.allMs);
    printFigure("longest user-interface stall while loading", s.longestGapMs);
    printStall("  the folder change itself", s.changeMs, s.changeCpuMs);
    printStall("  the longest while thumbnails arrive", s.arrivingMs, s.arrivingCpuMs);
    std::printf("  %-48s %9.1f MB\n", "resident memory added by the thumbnails",
                (after - before) / 1e6);

    const QString many = root + "/many";
    if (!generate(many, "tiny", options.many, QSize(16, 12))) return 1;
    const int manyCount = int(listPictureFiles(many).size());
    loadFolder(browser, many, manyCount);
    std::printf("\nThumbnail browser, one file added to and deleted from %d tiny pictures\n",
                manyCount);
    addAndDelete(browser, many, "0000 sorts first.bmp");
    addAndDelete(browser, many, "zzzz sorts last.bmp");
    std::printf("\nThe machine is shared: figures vary from run to run.\n");
    return 0;
}
