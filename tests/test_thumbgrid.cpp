// The thumbnail grid's arithmetic, the browser's file pattern and listing, decoding at
// thumbnail size, and the worker threads handing thumbnails back, without any window.

#include "browser/ThumbDecode.h"
#include "browser/ThumbGrid.h"
#include "browser/ThumbLoader.h"
#include "formats/ImageReading.h"
#include "support/JpegScans.h"
#include "support/TestFiles.h"

#include <QBuffer>
#include <QDir>
#include <QDirIterator>
#include <QImageWriter>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <atomic>
#include <sys/stat.h>
#include <unistd.h>

using namespace morvane;
using namespace morvane::test;

// Exercises the steps between a folder and a scrolling grid of thumbnails: layout arithmetic
// first, then choosing and comparing files, decoding one file, and last the threads that decode
// many. The arithmetic tests are tables of hand-worked numbers, while most file tests write what
// they need into a temporary folder that is removed with the test. ReadPicture serves as the
// reference for what decodeThumbnail has to accept or refuse. The loader tests must keep
// processing events while they wait, because results are received in the test's own thread.
class TestThumbGrid : public QObject
{
    Q_OBJECT
private slots:
    void rows_data();
    void rows();
    void thumbnailSizes_data();
    void thumbnailSizes();
    void cellsAndCentring();
    void scrollRange_data();
    void scrollRange();
    void pattern_data();
    void pattern();
    void listingKeepsRegularFilesOnly();
    void samePictureFile_data();
    void samePictureFile();
    void decodeScalesAndRefuses();
    void corpusNeverFails();
    void corpusThumbnailsWhatOpens();
    void loaderHandsOverInOrder_data();
    void loaderHandsOverInOrder();
    void budgetBoundsWhatRunsAtOnce();
    void loaderDecodesWithinItsBudget();
};

// Columns are width / 118 rounded down and rows are files / columns + 1, also rounded down. Ten
// files in five columns therefore get 10 / 5 + 1 = 3 rows, one of them empty, and no files still
// get one row. A column count of 0 stands for no shape at all.
void TestThumbGrid::rows_data()
{
    QTest::addColumn<int>("files");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("cols");
    QTest::addColumn<int>("rows");
    QTest::newRow("ten in five columns") << 10 << 5 * 118 << 5 << 3;
    QTest::newRow("nine in five") << 9 << 5 * 118 + 117 << 5 << 2;
    QTest::newRow("none") << 0 << 600 << 5 << 1;
    QTest::newRow("one column") << 3 << 118 << 1 << 4;
    QTest::newRow("narrower than a cell") << 10 << 117 << 0 << 0;
    QTest::newRow("no width") << 10 << 0 << 0 << 0;
}

void TestThumbGrid::rows()
{
    QFETCH(int, files);
    QFETCH(int, width);
    QFETCH(int, cols);
    QFETCH(int, rows);
    const std::optional<GridShape> g = thumbRowsRequired(files, width);
    // A width below one cell gives an empty optional instead of a shape with zero columns, so
    // callers have to test it before reading the fields.
    QCOMPARE(g.has_value(), cols > 0);
    if (!g) return;
    QCOMPARE(g->cellSize, 118);
    QCOMPARE(g->cols, cols);
    QCOMPARE(g->rows, rows);
    QCOMPARE(g->cellSize * g->rows, 118 * rows);
}

// The longer side becomes 100 even for a smaller picture, so 50 by 50 grows. The shorter side of a
// 4:3 picture is 73, not the 75 of exact proportion, and it stays at least 1 however thin the
// picture is.
void TestThumbGrid::thumbnailSizes_data()
{
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<QSize>("shown");
    QTest::newRow("square") << QSize(50, 50) << QSize(100, 100);
    QTest::newRow("4:3 landscape") << QSize(400, 300) << QSize(100, 73);
    QTest::newRow("3:4 portrait") << QSize(300, 400) << QSize(73, 100);
    QTest::newRow("camera 4000x3000") << QSize(4000, 3000) << QSize(100, 73);
    QTest::newRow("very wide") << QSize(10000, 1) << QSize(100, 1);
    QTest::newRow("very tall") << QSize(1, 10000) << QSize(1, 100);
}

void TestThumbGrid::thumbnailSizes()
{
    QFETCH(QSize, picture);
    QFETCH(QSize, shown);
    QCOMPARE(thumbnailSize(picture), shown);
}

void TestThumbGrid::cellsAndCentring()
{
    // The optional is read without a test because 5 * 118 is known to give five columns. Index 4
    // then ends the first row and index 5 starts the second.
    const GridShape g = *thumbRowsRequired(10, 5 * 118);
    QCOMPARE(cellPosition(0, g), QPoint(0, 0));
    QCOMPARE(cellPosition(4, g), QPoint(4 * 118, 0));
    QCOMPARE(cellPosition(5, g), QPoint(0, 118));
    QCOMPARE(cellPosition(9, g), QPoint(4 * 118, 118));
    // A 100 pixel square leaves 8 of the 108 spare, 4 on each side, so x is 118 + 4 = 122.
    QCOMPARE(centredIn(QRect(118, 0, 108, 108), QSize(100, 100)), QPoint(122, 4));
    // A height of 73 leaves 35 pixels spare, and the odd one goes above the picture: 18 above and
    // 17 below.
    QCOMPARE(centredIn(QRect(0, 118, 108, 108), QSize(100, 73)), QPoint(4, 118 + 18));
}

// A range that would pass 32767 is counted in larger units. The single step is a fifth of the
// holder's height in those units, rounded: 354 / 5 gives 71, 1416 / 5 gives 283, and 47318 / 5 / 2
// gives 4732.
void TestThumbGrid::scrollRange_data()
{
    QTest::addColumn<int>("viewport");
    QTest::addColumn<int>("holder");
    QTest::addColumn<int>("maximum");
    QTest::addColumn<int>("unit");
    QTest::addColumn<int>("singleStep");
    QTest::newRow("grid fits") << 500 << 354 << 0 << 1 << 71;
    QTest::newRow("taller grid") << 400 << 3 * 118 * 4 << 3 * 118 * 4 - 400 << 1 << 283;
    // 2000 files in five columns: 401 rows, 47318 pixels, past 16 bits.
    QTest::newRow("past 16 bits") << 500 << 401 * 118 << (46818 + 1) / 2 << 2 << 4732;
}

void TestThumbGrid::scrollRange()
{
    QFETCH(int, viewport);
    QFETCH(int, holder);
    QFETCH(int, maximum);
    QFETCH(int, unit);
    QFETCH(int, singleStep);
    const ScrollRange r = scrollRangeFor(viewport, holder);
    QCOMPARE(r.maximum, maximum);
    QCOMPARE(r.unit, unit);
    QCOMPARE(r.singleStep, singleStep);
    QVERIFY(r.maximum <= 32767 && r.pageStep <= 32767);
    // The end of the range shows the bottom of the grid, never past it.
    QCOMPARE(holderTopFor(r.maximum, r), -qMax(0, holder - viewport));
    QCOMPARE(holderTopFor(0, r), 0);
}

// Names ending in gif are listed with or without a dot, while jpg and bmp are expected after one.
// That is why logogif is in and notjpg is out; the case of the letters does not matter.
void TestThumbGrid::pattern_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("listed");
    QTest::newRow("gif") << "a.gif" << true;
    QTest::newRow("upper GIF") << "A.GIF" << true;
    QTest::newRow("gif without dot") << "logogif" << true;
    QTest::newRow("jpg") << "photo.jpg" << true;
    QTest::newRow("upper JPG") << "PHOTO.JPG" << true;
    QTest::newRow("mixed Bmp") << "x.Bmp" << true;
    QTest::newRow("jpeg") << "photo.jpeg" << false;
    QTest::newRow("jpg without dot") << "notjpg" << false;
    QTest::newRow("png") << "a.png" << false;
    QTest::newRow("spaces and accents") << "été à la mer.jpg" << true;
}

void TestThumbGrid::pattern()
{
    QFETCH(QString, name);
    QFETCH(bool, listed);
    QCOMPARE(matchesPicturePattern(name), listed);
}

void TestThumbGrid::listingKeepsRegularFilesOnly()
{
    QTemporaryDir dir;
    for (const char* name : {"b.jpg", "A.GIF", "c.bmp", "skip.png", "Zed.jpg"})
        writeFile(dir.filePath(name), "x");
    QVERIFY(QDir(dir.path()).mkdir("folder.jpg"));
    // A pipe has a matching name but is no regular file, and opening one to read can block until
    // somebody writes to it, so it must not reach the decoder.
    QCOMPARE(mkfifo(QFile::encodeName(dir.filePath("pipe.jpg")).constData(), 0600), 0);
    // QFile::link makes a symbolic link. This one points at nothing and is left out, while
    // link.jpg below leads to a regular file and is kept.
    QVERIFY(QFile::link(dir.filePath("nowhere"), dir.filePath("broken.gif")));
    QVERIFY(QFile::link(dir.filePath("b.jpg"), dir.filePath("link.jpg")));
    bool ok = false;
    // The order ignores case: by character code, Zed.jpg would come before b.jpg.
    QCOMPARE(listPictureFiles(dir.path(), &ok),
             QStringList({"A.GIF", "b.jpg", "c.bmp", "link.jpg", "Zed.jpg"}));
    QVERIFY(ok);
    listPictureFiles(dir.filePath("missing"), &ok);
    QVERIFY(!ok);
    // The root folder already ends in a slash, and the join must not add a second one.
    QCOMPARE(joinFolder("/", "a.jpg"), QString("/a.jpg"));
    QCOMPARE(joinFolder("/x", "a.jpg"), QString("/x/a.jpg"));
}

// Equal text is the same file even when nothing is there. Differing text needs the files
// themselves to answer, so two spellings count as the same only if both lead to one file.
void TestThumbGrid::samePictureFile_data()
{
    // Names in a folder holding Case.jpg, case.jpg (two files), x.bmp with its other spelling
    // X.BMP linked to the same file (what a file system ignoring case answers), and no gone.jpg.
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<bool>("same");
    QTest::newRow("same text") << "Case.jpg"
                               << "Case.jpg" << true;
    QTest::newRow("same text, no such file") << "gone.jpg"
                                             << "gone.jpg" << true;
    QTest::newRow("two files differing in case") << "Case.jpg"
                                                 << "case.jpg" << false;
    QTest::newRow("one spelling missing") << "Case.jpg"
                                          << "CASE.JPG" << false;
    QTest::newRow("neither there") << "gone.jpg"
                                   << "GONE.JPG" << false;
    QTest::newRow("the same file by another spelling") << "x.bmp"
                                                       << "X.BMP" << true;
    QTest::newRow("other names") << "Case.jpg"
                                 << "x.bmp" << false;
}

void TestThumbGrid::samePictureFile()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(bool, same);
    QTemporaryDir dir;
    const QString d = dir.path() + "/";
    writeFile(d + "Case.jpg", "one");
    writeFile(d + "case.jpg", "two");
    writeFile(d + "x.bmp", "three");
    // A hard link gives one file two names, which stands in for a file system that ignores case.
    // The test itself needs one that tells case apart, or Case.jpg and case.jpg would be a single
    // file and this link would fail.
    QVERIFY(::link(QFile::encodeName(d + "x.bmp").constData(),
                   QFile::encodeName(d + "X.BMP").constData()) == 0);
    // Both orders are asked, since the answer must not depend on which name comes first.
    QCOMPARE(morvane::samePictureFile(d + a, d + b), same);
    QCOMPARE(morvane::samePictureFile(d + b, d + a), same);
}

void TestThumbGrid::decodeScalesAndRefuses()
{
    QTemporaryDir dir;
    QImage photo(400, 300, QImage::Format_RGB32);
    photo.fill(qRgb(200, 30, 40));
    QVERIFY(photo.save(dir.filePath("p.jpg"), "JPEG"));
    QVERIFY(photo.save(dir.filePath("p.bmp"), "BMP"));
    // The same rows stored top-down, which the header tells by a negative height.
    QByteArray topDown = readFile(dir.filePath("p.bmp"));
    const qint32 up = -300;
    // In a BMP file the width is stored at byte 18 and the height at byte 22, each as a 4 byte
    // little-endian number, so these bytes can be patched in place.
    memcpy(topDown.data() + 22, &up, 4);
    writeFile(dir.filePath("top-down.bmp"), topDown);
    QVERIFY(ReadPicture(dir.filePath("top-down.bmp")).ok());
    for (const char* name : {"p.jpg", "p.bmp", "top-down.bmp"}) {
        const Thumbnail t = decodeThumbnail(dir.filePath(name));
        QCOMPARE(t.pictureSize, QSize(400, 300));
        QCOMPARE(t.image.size(), QSize(100, 73));
        // JPEG is lossy, so the red value may drift a little from 200; the same tolerance serves
        // all three files.
        QVERIFY(qAbs(qRed(t.image.pixel(50, 36)) - 200) < 10);
    }
    // A header claiming a picture past the opening limit is refused before decoding.
    QByteArray huge = readFile(dir.filePath("p.bmp"));
    // The header now claims 20000 by 20000, 400 million pixels, while the file still holds the
    // rows of a 400 by 300 picture.
    const qint32 side = 20000;
    memcpy(huge.data() + 18, &side, 4);
    memcpy(huge.data() + 22, &side, 4);
    writeFile(dir.filePath("huge.bmp"), huge);
    writeFile(dir.filePath("cut.jpg"), readFile(dir.filePath("p.jpg")).left(20));
    writeFile(dir.filePath("text.gif"), "not a picture");
    writeFile(dir.filePath("empty.bmp"), "");
    // Opening refuses more than 500 scans; so does the thumbnail, before any scan is decoded.
    writeFile(dir.filePath("scans.jpg"), progressiveWithScans(photo, 6000));
    // 500 scans is the largest number still accepted, so this file pins the limit from below and
    // the one with 6000 pins the refusal.
    writeFile(dir.filePath("fewer scans.jpg"), progressiveWithScans(photo, 500));
    QVERIFY(!decodeThumbnail(dir.filePath("fewer scans.jpg")).image.isNull());
    // The name missing.jpg is never written: a file that cannot be opened gives the same empty
    // image as one that cannot be decoded.
    for (const char* name :
         {"huge.bmp", "cut.jpg", "text.gif", "empty.bmp", "missing.jpg", "scans.jpg"})
        QVERIFY2(decodeThumbnail(dir.filePath(name)).image.isNull(), name);
}

void TestThumbGrid::corpusNeverFails()
{
    if (!QDir(kCorpora).exists()) QSKIP("no corpora");
    int decoded = 0;
    QDirIterator it(kCorpora, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (!matchesPicturePattern(path)) continue;
        const Thumbnail t = decodeThumbnail(path);
        // A refused file is fine here. What counts is that decoding returns for each file and that
        // what it returns fits the 100 pixel square.
        if (t.image.isNull()) continue;
        QVERIFY(t.image.width() <= 100 && t.image.height() <= 100);
        ++decoded;
    }
    // Without this the test would pass on a folder where nothing matched or everything was
    // refused.
    QVERIFY(decoded > 0);
}

// A picture that opens gets its thumbnail, and one that opening refuses gets none.
void TestThumbGrid::corpusThumbnailsWhatOpens()
{
    if (!QDir(kCorpora).exists()) QSKIP("no corpora");
    QStringList differ;
    QDirIterator it(kCorpora, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (!matchesPicturePattern(path)) continue;
        const bool opens = ReadPicture(path).ok();
        // The two flags are opposites when the functions agree, so equality marks a difference:
        // the picture opens but has no thumbnail, or it is refused and has one. Names are
        // collected so that one run reports them all.
        if (opens == decodeThumbnail(path).image.isNull())
            differ << QDir(kCorpora).relativeFilePath(path) + (opens ? " opens" : " is refused");
    }
    QVERIFY2(differ.isEmpty(), qPrintable(differ.join(", ")));
}

void TestThumbGrid::loaderHandsOverInOrder_data()
{
    QTest::addColumn<int>("threads");
    QTest::newRow("one worker") << 1;
    // A slow file first: the small ones after it finish long before it does.
    QTest::newRow("four workers") << 4;
}

// Every file asked for comes back exactly once, in the order asked, with its own thumbnail;
// files that cannot be read come back empty in their turn; a new list drops the old one and a
// file added afterwards comes last.
void TestThumbGrid::loaderHandsOverInOrder()
{
    QFETCH(int, threads);
    QTemporaryDir dir;
    QImage big(3000, 2000, QImage::Format_RGB32);
    big.fill(qRgb(10, 120, 200));
    QVERIFY(big.save(dir.filePath("big.bmp"), "BMP"));
    // The old list holds just the 40 small files. In the new one big.bmp comes first, so with
    // several workers the later files finish early and must be held back until it is done.
    QStringList old, paths{dir.filePath("big.bmp")};
    for (int i = 0; i < 40; ++i) {
        QImage small(16 + i, 12, QImage::Format_RGB32);
        small.fill(qRgb(i * 5, 0, 0));
        const QString path = dir.filePath(QString("s%1.bmp").arg(i, 2, 10, QChar('0')));
        QVERIFY(small.save(path, "BMP"));
        paths << path;
        old << path;
    }
    writeFile(dir.filePath("broken.jpg"), "\xFF\xD8 not really");
    // The broken file takes index 20 and moves s19.bmp to 21. With missing.bmp at the end the list
    // has 43 entries, the last at index 42.
    paths.insert(20, dir.filePath("broken.jpg"));
    paths << dir.filePath("missing.bmp");
    const QString extra = dir.filePath("s05.bmp");

    ThumbLoader loader(nullptr, threads);
    QCOMPARE(loader.threadCount(), threads);
    QList<std::pair<int, QString>> got;
    QList<Thumbnail> thumbnails;
    // With this object as context the lambda runs in the test's thread, so the two lists need no
    // lock.
    connect(&loader, &ThumbLoader::ready, this,
            [&](int index, const QString& path, const Thumbnail& t) {
                got << std::pair(index, path);
                thumbnails << t;
            });
    QSignalSpy batches(&loader, &ThumbLoader::handedOver);
    loader.start(old);
    // Starting again replaces the list at once, while workers may still be busy with the first
    // one.
    loader.start(paths);
    loader.add(extra);
    // Workers may have finished some files by now, but no events have been processed yet, so all
    // 43 and the added one still count as pending.
    QCOMPARE(loader.pending(), paths.size() + 1);
    // The callback processes events during the wait; without that, results meant for this thread
    // would not be delivered.
    QVERIFY(loader.waitForDone(60000, [] {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        return true;
    }));
    QCOMPARE(loader.pending(), 0);

    QList<std::pair<int, QString>> expected;
    for (int i = 0; i < paths.size(); ++i)
        expected << std::pair(i, paths[i]);
    // A file added outside the list carries index -1, as it has no place in it.
    expected << std::pair(-1, extra);
    QCOMPARE(got, expected);
    // How many results share one handover depends on timing, so more than this cannot be asked.
    QVERIFY(batches.size() >= 1);
    QCOMPARE(thumbnails[0].image.size(), QSize(100, 64));
    QCOMPARE(thumbnails[0].image.pixel(50, 30), qRgb(10, 120, 200));
    QVERIFY(thumbnails[20].image.isNull());
    QVERIFY(thumbnails[paths.size() - 1].image.isNull());
    QCOMPARE(thumbnails[1].pictureSize, QSize(16, 12));
    // The added file is s05.bmp, whose width is 16 + 5 = 21.
    QCOMPARE(thumbnails.last().pictureSize, QSize(21, 12));
    // Nothing of the cancelled list turns up late.
    QTest::qWait(50);
    QCOMPARE(got.size(), expected.size());
}

// Threads reserving at random never hold more than the limit together, by the test's own count;
// one larger than the whole budget runs alone; a waiter that is abandoned gives up.
void TestThumbGrid::budgetBoundsWhatRunsAtOnce()
{
    constexpr qint64 kLimit = 1000;
    DecodeBudget budget(kLimit);
    std::atomic<qint64> held{0}, most{0};
    std::atomic<int> running{0};
    std::atomic<bool> overlapWithHuge{false}, refused{false};
    const auto work = [&](int seed) {
        QRandomGenerator random(seed);
        for (int i = 0; i < 300; ++i) {
            // Three of each thread's 300 turns ask for three times the whole budget. Such a
            // request can run only when nothing else is held.
            const bool huge = i % 100 == 99;
            const qint64 bytes = huge ? kLimit * 3 : random.bounded(1, int(kLimit));
            if (!budget.reserve(bytes)) {
                refused = true;
                return;
            }
            // The increment returns the count before it, which is the number of other threads
            // inside at that moment.
            const int others = running++;
            if (huge && others > 0) overlapWithHuge = true;
            const qint64 now = held += bytes;
            qint64 seen = most;
            // Raises the recorded peak unless another thread has already raised it further; a
            // failed exchange reloads seen and the comparison is made again. Huge requests are
            // left out because they exceed the limit by design.
            while (!huge && now > seen && !most.compare_exchange_weak(seen, now)) {
            }
            QThread::yieldCurrentThread();
            // The test's own counts go down before the budget is released. The other way round, a
            // waiter could enter first and the test would see more held than the budget ever
            // allowed.
            held -= bytes;
            --running;
            budget.release(bytes);
        }
    };
    QList<QThread*> threads;
    for (int t = 0; t < 8; ++t)
        threads << QThread::create(work, t + 1);
    for (QThread* t : threads)
        t->start();
    for (QThread* t : threads) {
        QVERIFY(t->wait(60000));
        delete t;
    }
    QVERIFY(!refused);
    QVERIFY2(most <= kLimit, qPrintable(QString::number(most)));
    QVERIFY(most > kLimit / 2); // several ran at once
    QVERIFY(!overlapWithHuge);
    QCOMPARE(budget.held(), 0);

    QVERIFY(budget.reserve(kLimit));
    std::atomic<bool> give{false};
    bool got = true;
    // got starts as true, so the false expected below has to come from reserve giving up.
    QThread* waiter =
        QThread::create([&] { got = budget.reserve(1, [&] { return give.load(); }); });
    waiter->start();
    QVERIFY(!waiter->wait(100)); // waits while the budget is spent
    // The flag is set before the wake: a waiter woken first would find it still false and go back
    // to waiting.
    give = true;
    budget.wake();
    QVERIFY(waiter->wait(5000));
    delete waiter;
    QVERIFY(!got);
    budget.release(kLimit);
    // Nothing is left over, so the abandoned request for 1 byte was not counted as held.
    QCOMPARE(budget.held(), 0);
}

// Many workers and a budget that holds two decodes: every thumbnail still arrives, and what the
// decodes held together stayed within the budget.
void TestThumbGrid::loaderDecodesWithinItsBudget()
{
    QTemporaryDir dir;
    QStringList paths;
    QImage picture(300, 200, QImage::Format_RGB32);
    picture.fill(qRgb(30, 90, 150));
    QVERIFY(picture.save(dir.filePath("p.bmp"), "BMP"));
    // The cost is worked out from the format, the picture's size and the file's size. All 24 files
    // are copies of this one, so a single figure holds for each of them.
    const qint64 cost =
        thumbnailDecodeCost("bmp", {}, picture.size(), QFileInfo(dir.filePath("p.bmp")).size());
    for (int i = 0; i < 24; ++i) {
        const QString path = dir.filePath(QString("p%1.bmp").arg(i));
        QVERIFY(QFile::copy(dir.filePath("p.bmp"), path));
        paths << path;
    }
    // Two and a half times the cost leaves room for two decodes but not for a third, so most of
    // the six workers have to wait their turn.
    ThumbLoader loader(nullptr, 6, cost * 2 + cost / 2);
    int arrived = 0;
    // Only thumbnails with an image are counted, so a file given up for lack of memory would show
    // as a shortfall.
    connect(&loader, &ThumbLoader::ready, this,
            [&](int, const QString&, const Thumbnail& t) { arrived += !t.image.isNull(); });
    loader.start(paths);
    QVERIFY(loader.waitForDone(60000, [] {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        return true;
    }));
    QCOMPARE(arrived, paths.size());
    // The lower bound proves that decodes really reserved memory; without it a peak of 0 would
    // satisfy the upper bound.
    QVERIFY(loader.memoryPeak() >= cost);
    QVERIFY2(loader.memoryPeak() <= loader.memoryBudget(),
             qPrintable(QString("%1 > %2").arg(loader.memoryPeak()).arg(loader.memoryBudget())));
}

// Images can be decoded without a GUI, but the loader tests process events, so a core application
// object is still needed.
QTEST_GUILESS_MAIN(TestThumbGrid)
#include "test_thumbgrid.moc"
