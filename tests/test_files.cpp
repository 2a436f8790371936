// Opening pictures, animated GIF frames, File Info, Delete File and the command line through the
// real image windows, the toolbar and the menus, with dialogs and messages answered by script.

#include "common/MainModule.h"
#include "formats/GifAnimation.h"
#include "formats/ImageReading.h"
#include "support/FilesHelpers.h"
#include "support/GifBuilder.h"
#include "support/PictureDiff.h"

#include <QDirIterator>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QRegularExpression>
#include <QSettings>
#include <QTimer>

using namespace morvane;
using namespace morvane::test;

class TestFiles : public QObject
{
    Q_OBJECT
private slots:
    void openDialogSetup();
    void openCancelled();
    void openErrors_data();
    void openErrors();
    void alreadyOpenIsFocused();
    void animatedGif_data();
    void animatedGif();
    void damagedFrameStopsSplitter();
    void frameWindowsShowTheAnimation();
    void uncoveredScreenIsWhite_data();
    void uncoveredScreenIsWhite();
    void firstImageAsFramesBuildOnIt_data();
    void firstImageAsFramesBuildOnIt();
    void refusedFileOpensNoFrames_data();
    void refusedFileOpensNoFrames();
    void framesPastMemoryBudget_data();
    void framesPastMemoryBudget();
    void framesPastWindowLimit_data();
    void framesPastWindowLimit();
    void frameOpeningCancelled();
    void singleFrameGifsAskNothing();
    void fileInfo();
    void deleteFile_data();
    void deleteFile();
    void deleteFileMenuEnabling();
    void deleteQuestionEnterKeepsFile();
    void commandLine();
    void commandLineFailureLeavesDialog();
    void corpusThroughOpen();
};

void TestFiles::openDialogSetup()
{
    AppFixture app;
    const QString path = app.home.filePath("a.bmp");
    QVERIFY(cubePicture(16, 8).save(path, "BMP"));
    openThroughToolbar(app, path);
    QCOMPARE(app.prompts.fileRequests.size(), 1);
    const FileDialogRequest first = app.prompts.fileRequests.first();
    QCOMPARE(first.filters, (QStringList{"Images (*.bmp *.jpg *.gif)", "PNG (*.png)"}));
    QCOMPARE(first.initialDir, picturesFolder());

    frmImage* w = app.main->activeImage();
    QVERIFY(w);
    QCOMPARE(w->caption(), path);
    MORVANE_COMPARE_PICTURES(canvas(w), cubePicture(16, 8), Compare);
    QCOMPARE(w->undoCount(), 1);
    QVERIFY(!w->isDirty());
    QVERIFY(!frmImage::sharedExists());
    QCOMPARE(vars().LastOpenFolder, app.home.path() + "/");
    const SizeTextParts size = SizeText(QFileInfo(path).size());
    QCOMPARE(w->windowFileSize(), QString::number(size.value));
    QCOMPARE(w->windowFileSizeUnit(), size.unit);

    // The next Open starts in the folder used last, through the image window's own menu.
    fileMenuItem(w, "mnuOpen")->trigger();
    QCOMPARE(app.prompts.fileRequests.last().initialDir, app.home.path() + "/");
}

void TestFiles::openCancelled()
{
    AppFixture app;
    app.command("open")->trigger(); // no answer queued: the dialog is cancelled
    QVERIFY(vars().OptionsCancelled);
    QVERIFY(app.main->imageWindows().isEmpty());
    QVERIFY(app.prompts.messages.isEmpty());
    QVERIFY(frmImage::sharedExists()); // stays loaded after a cancel
}

void TestFiles::openErrors_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("details");
    QByteArray hugeGif = GIF().encode(solid(1, 1, qRgb(0, 0, 0)), false, 0);
    hugeGif[6] = hugeGif[7] = hugeGif[8] = hugeGif[9] = char(0xFF);
    QByteArray truncatedJpeg;
    {
        QBuffer b(&truncatedJpeg);
        b.open(QIODevice::WriteOnly);
        cubePicture(64, 64).save(&b, "JPG");
    }
    truncatedJpeg.chop(truncatedJpeg.size() / 2);
    QByteArray truncatedPng;
    {
        QBuffer b(&truncatedPng);
        b.open(QIODevice::WriteOnly);
        cubePicture(64, 64).save(&b, "PNG");
    }
    truncatedPng.chop(truncatedPng.size() / 2);
    QTest::newRow("missing") << "missing.jpg" << QByteArray() << "53 - File not found"
                             << "";
    QTest::newRow("folder") << "folder.jpg" << QByteArray() << "75 - Path/File access error"
                            << "";
    QTest::newRow("empty") << "empty.bmp" << QByteArray("") << "481 - Invalid picture"
                           << "the file is empty";
    QTest::newRow("text named jpg")
        << "notes.jpg" << QByteArray("just some words\n") << "481 - Invalid picture"
        << "not a BMP, JPEG, GIF or PNG file";
    QTest::newRow("65535 x 65535 gif") << "huge.gif" << hugeGif << "7 - Out of memory"
                                       << "65535 x 65535 pixels is larger than Morvane can open";
    QTest::newRow("truncated jpeg") << "cut.jpg" << truncatedJpeg << "481 - Invalid picture"
                                    << "file cut short";
    QTest::newRow("truncated png") << "cut.png" << truncatedPng << "481 - Invalid picture"
                                   << "Unable to read image data";
}

void TestFiles::openErrors()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    QFETCH(QString, message);
    QFETCH(QString, details);
    AppFixture app;
    const QString path = app.home.filePath(name);
    // The folder row is picked out by its name, since a folder has no content to write. For the
    // other rows null content leaves the path absent, and any other content, even empty, becomes a
    // file.
    if (name == "folder.jpg")
        QVERIFY(QDir(app.home.path()).mkdir(name));
    else if (!content.isNull())
        writeFile(path, content);
    openThroughToolbar(app, path);
    QCOMPARE(app.prompts.messages.size(), 1);
    // The box says what failed in the usual words; why it failed is behind its details.
    QCOMPARE(app.prompts.texts().first(), message);
    QCOMPARE(app.prompts.messages.first().details, details);
    QVERIFY(app.main->imageWindows().isEmpty());
    QVERIFY(frmImage::sharedExists()); // stays loaded after an error
}

void TestFiles::alreadyOpenIsFocused()
{
    AppFixture app;
    const QString a = app.home.filePath("a.bmp"), b = app.home.filePath("b.jpg");
    QVERIFY(cubePicture(16, 16).save(a, "BMP"));
    QVERIFY(cubePicture(700, 700).save(b, "JPG"));
    openThroughToolbar(app, a);
    openThroughToolbar(app, b);
    QCOMPARE(app.main->activeImage()->caption(), b);
    app.main->activeImage()->subWindow()->showMinimized();
    // The size and the folder are wiped after both files are open, so the values found below can
    // only have been set by the Open that focuses the existing window.
    vars().FileSizeValue = 0;
    vars().LastOpenFolder.clear();

    openThroughToolbar(app, a);
    QCOMPARE(app.main->imageWindows().size(), 2);
    QCOMPARE(app.main->activeImage()->caption(), a);
    QVERIFY(!app.main->activeImage()->subWindow()->isMinimized());
    QCOMPARE(vars().FileSizeValue.toLongLong(), SizeText(QFileInfo(a).size()).value);
    QCOMPARE(vars().LastOpenFolder, app.home.path() + "/");
    QVERIFY(frmImage::sharedExists());

    // A minimized window of the file comes back too; the comparison is case-sensitive.
    app.main->imageWindows().first()->subWindow()->showMinimized();
    openThroughToolbar(app, b);
    QCOMPARE(app.main->activeImage()->caption(), b);
    QVERIFY(!app.main->activeImage()->subWindow()->isMinimized());
    // QFile::copy does not overwrite, so this step needs a file system that keeps a.bmp and A.bmp
    // apart. The copy differs from the first file only in the case of its name, yet it gets a
    // third window.
    QVERIFY(QFile::copy(a, app.home.filePath("A.bmp")));
    openThroughToolbar(app, app.home.filePath("A.bmp"));
    QCOMPARE(app.main->imageWindows().size(), 3);
}

void TestFiles::animatedGif_data()
{
    QTest::addColumn<bool>("withControl");
    QTest::addColumn<QString>("name");
    QTest::newRow("with graphic control") << true << "anim.gif";
    QTest::newRow("without graphic control") << false << "plain.GIF";
}

void TestFiles::animatedGif()
{
    QFETCH(bool, withControl);
    QFETCH(QString, name);
    AppFixture app;
    const QList<QImage> frames = {solid(4, 3, qRgb(255, 0, 0)), solid(4, 3, qRgb(0, 255, 0)),
                                  solid(4, 3, qRgb(0, 0, 255))};
    const QString path = app.home.filePath(name);
    writeFile(path, animation(frames, withControl));
    vars().ImageCount = 5;

    // No: only the file's own window.
    app.prompts.answers.enqueue(MsgAnswer::No);
    openThroughToolbar(app, path);
    QCOMPARE(app.prompts.texts(),
             QStringList{"This is an anmimated gif file. Do you wish to open all frames?"});
    QCOMPARE(app.prompts.messages[0].buttons, MsgButtons::YesNo);
    QCOMPARE(app.main->imageWindows().size(), 1);
    closeAllWindows(app);

    // Yes: frames 2 and 3 in windows of their own, then the file's window, which is active.
    app.prompts.answers.enqueue(MsgAnswer::Yes);
    openThroughToolbar(app, path);
    const QList<frmImage*> windows = app.main->imageWindows();
    QCOMPARE(windows.size(), 3);
    QCOMPARE(windows[0]->caption(), QString("Image 6"));
    QCOMPARE(windows[1]->caption(), QString("Image 7"));
    QCOMPARE(windows[2]->caption(), path);
    QCOMPARE(app.main->activeImage(), windows[2]);
    for (int i = 0; i < 3; ++i) {
        MORVANE_COMPARE_PICTURES(canvas(windows[(i + 2) % 3]), frames[i], Compare);
        QCOMPARE(windows[i]->undoCount(), 1);
        QVERIFY(!windows[i]->isDirty());
    }
    QCOMPARE(vars().ImageCount, qint16(7));
    // Nothing was written beside the program or the file.
    QCOMPARE(QDir(app.home.path()).entryList(QDir::Files), QStringList{name});
}

// A frame that does not decode ends the splitting with a message; the frames before it and the
// file's own window still open.
void TestFiles::damagedFrameStopsSplitter()
{
    AppFixture app;
    const QList<QImage> frames = {solid(4, 3, qRgb(255, 0, 0)), solid(4, 3, qRgb(0, 255, 0)),
                                  solid(4, 3, qRgb(0, 0, 255)), solid(4, 3, qRgb(9, 9, 9))};
    QByteArray gif = animation(frames, false);
    // The third image's code size byte (after its 10-byte descriptor) made impossible.
    const qsizetype third = gif.indexOf(char(0x2C), gif.indexOf(char(0x2C), 781 + 1) + 1);
    QVERIFY(third > 0);
    gif[third + 10] = char(0x0F);
    const QString path = app.home.filePath("damaged.gif");
    writeFile(path, gif);
    vars().ImageCount = 0;
    app.prompts.answers.enqueue(MsgAnswer::Yes);
    openThroughToolbar(app, path);
    QCOMPARE(app.prompts.messages.size(), 2);
    QCOMPARE(app.prompts.texts()[1], QString("Error No. 481 when reading file. Image Count 3"));
    QCOMPARE(app.prompts.messages[1].icon, MsgIcon::Critical);
    const QList<frmImage*> windows = app.main->imageWindows();
    QCOMPARE(windows.size(), 2);
    QCOMPARE(windows[0]->caption(), QString("Image 1"));
    MORVANE_COMPARE_PICTURES(canvas(windows[0]), frames[1], Compare);
    QCOMPARE(windows[1]->caption(), path);
    QCOMPARE(vars().ImageCount, qint16(2)); // the failed frame used up its number
}

// Each frame window shows the animation as it stands at that frame, not the frame's own pixels.
void TestFiles::frameWindowsShowTheAnimation()
{
    AppFixture app;
    const QString path = app.home.filePath("moving.gif");
    writeFile(path, morvane::test::animatedGif(QSize(3, 3), {{"RRR/RRR/RRR", {0, 0}, 1},
                                                             {"G.", {1, 1}, 3},
                                                             {"B", {0, 2}, 2},
                                                             {"KK", {1, 0}, 0}}));
    vars().ImageCount = 0;
    app.prompts.answers.enqueue(MsgAnswer::Yes);
    openThroughToolbar(app, path);
    QCOMPARE(app.prompts.messages.size(), 1);
    const QList<frmImage*> windows = app.main->imageWindows();
    QCOMPARE(windows.size(), 4);
    const QStringList expected = {"RRR/RGR/RRR", "RRR/RRR/BRR", "RKK/RRR/WRR"};
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(windows[i]->caption(), QString("Image %1").arg(i + 1));
        MORVANE_COMPARE_PICTURES(canvas(windows[i]), grid(expected[i]), Equal,
                                 windows[i]->caption());
    }
    MORVANE_COMPARE_PICTURES(canvas(windows[3]), grid("RRR/RRR/RRR"), Equal);
}

// A first image smaller than the screen, on a screen whose background colour is black: the
// file's own window shows the uncovered part white, as its frame windows compose it.
void TestFiles::uncoveredScreenIsWhite_data()
{
    QTest::addColumn<QList<morvane::test::GifImage>>("images");
    QTest::addColumn<QStringList>("expected"); // frame windows first, then the file's own
    const QString first = "WWWWWW/WWWRRW/WWWRRW/WWWWWW/WWWWWW/WWWWWW";
    QTest::newRow("one image") << QList<morvane::test::GifImage>{{"RR/RR", {3, 1}, 1}}
                               << QStringList{first};
    QTest::newRow("two images") << QList<morvane::test::GifImage>{{"RR/RR", {3, 1}, 1},
                                                                  {"G", {0, 5}, 1}}
                                << QStringList{"WWWWWW/WWWRRW/WWWRRW/WWWWWW/WWWWWW/GWWWWW", first};
}

void TestFiles::uncoveredScreenIsWhite()
{
    QFETCH(QList<morvane::test::GifImage>, images);
    QFETCH(QStringList, expected);
    AppFixture app;
    QByteArray gif = morvane::test::animatedGif(QSize(6, 6), images);
    QCOMPARE(quint8(gif[11]), quint8(0)); // the background is the cube's first colour, black
    QCOMPARE(gifColorCube()[0], qRgb(0, 0, 0));
    const QString path = app.home.filePath("small-first.gif");
    writeFile(path, gif);
    vars().ImageCount = 0;
    app.prompts.answers.enqueue(MsgAnswer::Yes);
    openThroughToolbar(app, path);
    const QList<frmImage*> windows = app.main->imageWindows();
    QCOMPARE(windows.size(), expected.size());
    QCOMPARE(windows.last()->caption(), path);
    for (int i = 0; i < windows.size(); ++i)
        MORVANE_COMPARE_PICTURES(canvas(windows[i]), grid(expected[i]), Opaque,
                                 windows[i]->caption());
}

// A first image that covers its screen but whose data ends early, or names colours past its
// table: the file's own window shows it as the frame windows build on it, not as the
// whole-file read fills it in.
void TestFiles::firstImageAsFramesBuildOnIt_data()
{
    QTest::addColumn<QByteArray>("table"); // screen flags and global colour table, in hex
    QTest::addColumn<QByteArray>("first"); // the first image's code size and data
    QTest::addColumn<QString>("own");
    QTest::addColumn<QString>("frame"); // the second image is one black pixel at the left
    const QByteArray fourColours = "81000000ff000000ff000000ff"; // black, red, green, blue
    QTest::newRow("data ends early") << fourColours << lzwCodes({4, 1}) << "RWW"
                                     << "KWW";
    QTest::newRow("no data") << fourColours << QByteArray::fromHex("0200") << "WWW"
                             << "KWW";
    QTest::newRow("colours past the table")
        << QByteArray("80000000ff0000") << lzwCodes({4, 1, 3, 3, 5}) << "RKK"
        << "KKK";
}

void TestFiles::firstImageAsFramesBuildOnIt()
{
    QFETCH(QByteArray, table);
    QFETCH(QByteArray, first);
    QFETCH(QString, own);
    QFETCH(QString, frame);
    AppFixture app;
    const QByteArray descriptor = QByteArray::fromHex("2c00000000"); // at the top left
    const QByteArray gif = QByteArray("GIF89a\x03\x00\x01\x00", 10) +
                           QByteArray::fromHex(table.left(2)) + QByteArray(2, '\0') +
                           QByteArray::fromHex(table.mid(2)) + descriptor +
                           QByteArray::fromHex("0300010000") + first + descriptor +
                           QByteArray::fromHex("0100010000") + lzwCodes({4, 0, 5}) + char(0x3B);
    const QString path = app.home.filePath("first.gif");
    writeFile(path, gif);
    vars().ImageCount = 0;
    app.prompts.answers.enqueue(MsgAnswer::Yes);
    openThroughToolbar(app, path);
    QCOMPARE(app.prompts.texts(),
             QStringList{"This is an anmimated gif file. Do you wish to open all frames?"});
    const QList<frmImage*> windows = app.main->imageWindows();
    QCOMPARE(windows.size(), 2);
    MORVANE_COMPARE_PICTURES(canvas(windows[0]), grid(frame), Equal, "frame window");
    QCOMPARE(windows[1]->caption(), path);
    MORVANE_COMPARE_PICTURES(canvas(windows[1]), grid(own), Equal, "own window");
}

// A file the whole-file read refuses asks nothing about frames and opens no frame windows:
// only its error is shown.
void TestFiles::refusedFileOpensNoFrames_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("message");
    const QByteArray gif =
        morvane::test::animatedGif(QSize(2, 2), {{"RR/RR", {0, 0}, 1}, {"G", {1, 1}, 1}});
    QByteArray otherVersion = gif;
    otherVersion.replace(3, 3, "00a");
    QTest::newRow("signature of no known version") << otherVersion << "481 - Invalid picture";
    QByteArray tooLarge = gif;
    tooLarge[6] = tooLarge[7] = tooLarge[8] = tooLarge[9] = char(0xFF);
    QTest::newRow("screen too large") << tooLarge << "7 - Out of memory";
    QByteArray firstDamaged = gif;
    // The search starts behind the 13 header bytes and the 768 bytes of the colour table, so a
    // palette value of 2C cannot be taken for the image descriptor.
    const qsizetype firstImage = firstDamaged.indexOf(char(0x2C), 13 + 768);
    firstDamaged[firstImage + 10] = char(0x0F); // an impossible code size
    QTest::newRow("first image damaged") << firstDamaged << "481 - Invalid picture";
}

void TestFiles::refusedFileOpensNoFrames()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, message);
    AppFixture app;
    const QString path = app.home.filePath("refused.gif");
    writeFile(path, file);
    // Yes is the standing answer, so a frame question asked by mistake would show up in the texts
    // and could lead to frame windows; either fails the test.
    app.prompts.defaultAnswer = MsgAnswer::Yes;
    openThroughToolbar(app, path);
    QCOMPARE(app.prompts.texts(), QStringList{message});
    QVERIFY(app.main->imageWindows().isEmpty());
}

// Opens the animation at `path` with all its frames, their memory bound at `budgetMb` Mb (empty:
// a quarter of the machine), and gives the texts of the prompts shown.
static QStringList openAllFrames(AppFixture& app, const QString& path, const QByteArray& budgetMb)
{
    if (!budgetMb.isEmpty()) qputenv("MORVANE_FRAME_MEMORY_MB", budgetMb);
    app.prompts.answers.enqueue(MsgAnswer::Yes);
    openThroughToolbar(app, path);
    qunsetenv("MORVANE_FRAME_MEMORY_MB");
    return app.prompts.texts();
}

// A large screen with many small frames: every frame window holds the whole screen, so the
// frames opened together stop at a memory budget, and the user is told how many opened and why.
void TestFiles::framesPastMemoryBudget_data()
{
    QTest::addColumn<QByteArray>("budgetMb");
    QTest::addColumn<int>("windows"); // frame windows, besides the file's own
    QTest::addColumn<QString>("message");
    // 2000 x 2000 pixels at 4 bytes each make 16,000,000 bytes, the 16 Mb of the text. The leading
    // space joins the sentence to the count before it.
    const QString why = " Each frame of this picture takes 16 Mb of memory, and the frames opened "
                        "together may use no more than %1 Mb.";
    QTest::newRow("room for all") << QByteArray("160") << 9 << QString();
    // The room includes the file's first frame. At 16 Mb a frame, 70 holds 4 frames (64) but not 5
    // (80), so frames 2 to 4 get 3 windows and 6 of the 10 stay closed.
    QTest::newRow("room for four") << QByteArray("70") << 3
                                   << "Opened frames 2 to 4 of 10 in windows of their own; the "
                                      "remaining 6 were left closed." +
                                          why.arg(70);
    QTest::newRow("room for two") << QByteArray("40") << 1
                                  << "Opened frame 2 of 10 in a window of its own; the remaining "
                                     "8 were left closed." +
                                         why.arg(40);
    QTest::newRow("room for the first only")
        << QByteArray("20") << 0 << "The 9 frames after the first were left closed." + why.arg(20);
}

void TestFiles::framesPastMemoryBudget()
{
    QFETCH(QByteArray, budgetMb);
    QFETCH(int, windows);
    QFETCH(QString, message);
    QList<morvane::test::GifImage> dots;
    for (int i = 0; i < 10; ++i)
        dots.append({"K", {i * 100, i * 100}, 1});
    AppFixture app;
    const QString path = app.home.filePath("dots.gif");
    writeFile(path, morvane::test::animatedGif(QSize(2000, 2000), dots));
    QStringList expected = {"This is an anmimated gif file. Do you wish to open all frames?"};
    if (!message.isEmpty()) expected << message;
    QCOMPARE(openAllFrames(app, path, budgetMb), expected);
    const QList<frmImage*> opened = app.main->imageWindows();
    QCOMPARE(opened.size(), windows + 1);
    QCOMPARE(opened.last()->caption(), path);
    if (windows > 0) {
        // The last frame window shows every dot up to its own.
        const QImage last = canvas(opened[windows - 1]);
        QCOMPARE(last.size(), QSize(2000, 2000));
        for (int i = 0; i < 10; ++i)
            QCOMPARE(last.pixel(i * 100, i * 100),
                     i <= windows ? qRgb(0, 0, 0) : qRgb(255, 255, 255));
    }
}

// Many small frames: at most 100 open in windows of their own, whatever memory allows, and the
// user is told which limit left the others closed.
void TestFiles::framesPastWindowLimit_data()
{
    QTest::addColumn<int>("frames");
    QTest::addColumn<QByteArray>("budgetMb"); // empty: a quarter of the machine
    QTest::addColumn<int>("windows");
    QTest::addColumn<QString>("message");
    QTest::newRow("101 frames all open") << 101 << QByteArray() << 100 << QString();
    QTest::newRow("windows bound")
        << 150 << QByteArray("10") << 100
        << "Opened frames 2 to 101 of 150 in windows of their own; the remaining 49 were left "
           "closed. Morvane opens at most 100 frames of one picture in windows of their own, so "
           "that they open and close quickly.";
    QTest::newRow("memory bound first")
        << 150 << QByteArray("1") << 24
        << "Opened frames 2 to 25 of 150 in windows of their own; the remaining 125 were left "
           "closed. Each frame of this picture takes 40 Kb of memory, and the frames opened "
           "together may use no more than 1 Mb.";
}

static QByteArray pixelFrames(int frames)
{
    QList<morvane::test::GifImage> dots;
    for (int i = 0; i < frames; ++i)
        dots.append({"K", {i % 100, i / 100}, 1});
    return morvane::test::animatedGif(QSize(100, 100), dots);
}

void TestFiles::framesPastWindowLimit()
{
    QFETCH(int, frames);
    QFETCH(QByteArray, budgetMb);
    QFETCH(int, windows);
    QFETCH(QString, message);
    AppFixture app;
    const QString path = app.home.filePath("pixels.gif");
    writeFile(path, pixelFrames(frames));
    vars().ImageCount = 0;
    QStringList expected = {"This is an anmimated gif file. Do you wish to open all frames?"};
    if (!message.isEmpty()) expected << message;
    QCOMPARE(openAllFrames(app, path, budgetMb), expected);
    const QList<frmImage*> opened = app.main->imageWindows();
    QCOMPARE(opened.size(), windows + 1);
    QCOMPARE(opened.last()->caption(), path);
    QCOMPARE(app.main->activeImage(), opened.last());
    // The last frame window is frame windows + 1: every dot up to its own, none after.
    const QImage last = canvas(opened[windows - 1]);
    QCOMPARE(opened[windows - 1]->caption(), QString("Image %1").arg(windows));
    QCOMPARE(last.pixel(windows % 100, windows / 100), qRgb(0, 0, 0));
    QCOMPARE(last.pixel((windows + 1) % 100, (windows + 1) / 100), qRgb(255, 255, 255));
    QVERIFY(!app.main->findChild<QProgressDialog*>("frameProgress"));
}

// Opening many frame windows shows its progress while the event loop runs, and Cancel there
// stops the opening; the file's own window still opens.
void TestFiles::frameOpeningCancelled()
{
    AppFixture app;
    const QString path = app.home.filePath("pixels.gif");
    writeFile(path, pixelFrames(100));
    app.prompts.answers.enqueue(MsgAnswer::Yes);
    int windowsWhenCancelled = -1;
    QTimer clicker;
    clicker.setInterval(0);
    QObject::connect(&clicker, &QTimer::timeout, [&] {
        auto* progress = qobject_cast<QProgressDialog*>(QApplication::activeModalWidget());
        if (!progress || !progress->isVisible() || windowsWhenCancelled >= 0) return;
        QCOMPARE(progress->objectName(), QString("frameProgress"));
        QCOMPARE(progress->maximum(), 99);
        windowsWhenCancelled = int(app.main->imageWindows().size());
        auto* cancel = progress->findChild<QPushButton*>();
        QVERIFY(cancel);
        QCOMPARE(cancel->text(), QString("Cancel"));
        QTest::mouseClick(cancel, Qt::LeftButton);
    });
    clicker.start();
    openThroughToolbar(app, path);
    clicker.stop();
    QVERIFY2(windowsWhenCancelled >= 0, "no progress was shown while the frames opened");
    QCOMPARE(app.prompts.texts(),
             QStringList{"This is an anmimated gif file. Do you wish to open all frames?"});
    const QList<frmImage*> opened = app.main->imageWindows();
    QVERIFY2(opened.size() < 50, qPrintable(QString::number(opened.size())));
    QVERIFY(opened.size() >= windowsWhenCancelled + 1);
    QCOMPARE(opened.last()->caption(), path);
    QCOMPARE(app.main->activeImage(), opened.last());
    QCOMPARE(QApplication::activeModalWidget(), nullptr);
}

void TestFiles::singleFrameGifsAskNothing()
{
    AppFixture app;
    const QString built = app.home.filePath("one.gif");
    // The control block is written on purpose: without a second image it must not make the file
    // count as animated.
    writeFile(built, animation({solid(2, 2, qRgb(0, 0, 0))}, true));
    QStringList paths = {built};
    const QString hopper = kCorpora + "/pillow-edge-subset/gif/hopper.gif";
    if (QFileInfo::exists(hopper)) paths << hopper; // holds 00 21 F9 inside its image data
    for (const QString& path : paths) {
        openThroughToolbar(app, path);
        QVERIFY2(app.prompts.messages.isEmpty(), qPrintable(path));
        QCOMPARE(app.main->activeImage()->caption(), path);
    }
    QCOMPARE(app.main->imageWindows().size(), paths.size());
}

void TestFiles::fileInfo()
{
    AppFixture app;
    const QString path = app.home.filePath("info.bmp");
    QVERIFY(cubePicture(640, 480).save(path, "BMP"));
    openThroughToolbar(app, path);
    frmImage* w = app.main->activeImage();
    fileMenuItem(w, "mnuSize")->trigger();
    const SizeTextParts size = SizeText(QFileInfo(path).size());
    QCOMPARE(app.prompts.texts().last(),
             QString("File Size is %1%2 : 640 Pixels Wide and 480 Pixels High")
                 .arg(size.value)
                 .arg(size.unit));
    QCOMPARE(size.unit, QString(" Kb"));

    // FileSizeValue can hold a number or a text. The text is set before the new window is made,
    // and the empty unit leaves just one space before the colon.
    vars().FileSizeValue = QString("Not Saved");
    vars().FileSizeUnit.clear();
    frmImage* fresh = app.newImage(30, 20);
    fresh->mnuSize();
    QCOMPARE(app.prompts.texts().last(),
             QString("File Size is Not Saved : 30 Pixels Wide and 20 Pixels High"));
}

void TestFiles::deleteFile_data()
{
    QTest::addColumn<QString>("target"); // "file", "gone", "folder"
    QTest::addColumn<MsgAnswer>("answer");
    QTest::addColumn<QString>("message");
    QTest::newRow("yes") << "file" << MsgAnswer::Yes << QString();
    QTest::newRow("no") << "file" << MsgAnswer::No << QString();
    QTest::newRow("already gone") << "gone" << MsgAnswer::Yes
                                  << "Error deleting file: 53 - File not found";
    QTest::newRow("a folder") << "folder" << MsgAnswer::Yes
                              << "Error deleting file: 75 - Path/File access error";
}

void TestFiles::deleteFile()
{
    QFETCH(QString, target);
    QFETCH(MsgAnswer, answer);
    QFETCH(QString, message);
    AppFixture app;
    const QString path = app.home.filePath("doomed.bmp");
    if (target == "file") writeFile(path, "x");
    if (target == "folder") QVERIFY(QDir().mkpath(path));
    frmImage* w = windowWithPicture(app, cubePicture(8, 8), path);
    QPointer<QMdiSubWindow> sw = w->subWindow();
    app.prompts.answers.enqueue(answer);
    fileMenuItem(w, "mnuDeleteFile")->trigger();
    // A window released with deleteLater is destroyed only when its deferred delete event is
    // delivered. No event loop runs here to do that, so the events are sent by hand before sw is
    // examined.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    const QStringList texts = app.prompts.texts();
    QCOMPARE(texts.first(), "Okay to delete from hard drive, the file: " + path);
    QCOMPARE(app.prompts.messages.first().buttons, MsgButtons::YesNo);
    QCOMPARE(app.prompts.messages.first().defaultButton, std::optional(MsgAnswer::No));
    if (message.isEmpty())
        QCOMPARE(texts.size(), 1);
    else
        QCOMPARE(texts.value(1), message);
    // The path is recorded once the user says Yes, even in the rows where the deletion then fails.
    if (answer == MsgAnswer::Yes) QCOMPARE(vars().DeletedFilePath, path);
    // A folder survives a Yes and a file survives a No; in the remaining rows nothing is left at
    // the path.
    QCOMPARE(QFileInfo::exists(path), target == "folder" || answer == MsgAnswer::No);
    QVERIFY(sw.isNull()); // closed whatever the answer
}

void TestFiles::deleteFileMenuEnabling()
{
    AppFixture app;
    // The caption decides, not the disk: this test writes neither x.bmp nor image.bmp. The last
    // case checks that a file name beginning much like the caption of a new picture is not
    // mistaken for one.
    const QList<QPair<QString, bool>> cases = {
        {"Image 3", false}, {app.home.filePath("x.bmp"), true}, {"image.bmp", true}};
    for (const auto& [caption, enabled] : cases) {
        frmImage* w = app.newImage(8, 8, caption);
        QAction* del = fileMenuItem(w, "mnuDeleteFile");
        QVERIFY(del);
        // The item is enabled or disabled when its menu is about to open, so the signal is sent
        // without showing the menu. This relies on the action's parent being that QMenu.
        emit qobject_cast<QMenu*>(del->parent())->aboutToShow();
        QCOMPARE(del->isEnabled(), enabled);
    }
}

// The real message box: Enter on the delete question answers No, and the file stays.
void TestFiles::deleteQuestionEnterKeepsFile()
{
    AppFixture app;
    const QString path = app.home.filePath("kept.bmp");
    writeFile(path, "x");
    frmImage* w = windowWithPicture(app, cubePicture(8, 8), path);
    PromptService::install(nullptr); // Qt's own dialogs from here
    QString defaultText;
    QTimer answer;
    // The message box blocks inside trigger() until it is answered, so the answer has to come from
    // a timer that fires in the box's own event loop.
    answer.setInterval(10);
    connect(&answer, &QTimer::timeout, this, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        // Until the box is up there is no active modal QMessageBox, and the timer tries again 10
        // ms later.
        if (!box) return;
        answer.stop();
        if (box->defaultButton()) defaultText = box->defaultButton()->text();
        QTest::keyClick(box, Qt::Key_Return);
    });
    answer.start();
    fileMenuItem(w, "mnuDeleteFile")->trigger();
    PromptService::install(&app.prompts);
    QVERIFY(QFileInfo::exists(path));
    // The ampersand marking the shortcut letter is removed first. If the box had no default
    // button, the text would still be empty and this check would fail.
    QCOMPARE(defaultText.remove('&'), QString("No"));
}

void TestFiles::commandLine()
{
    AppFixture app(false);
    const QString path = app.home.filePath("start up.jpg"); // a space in the name stays
    QVERIFY(cubePicture(48, 32).save(path, "JPG"));
    // start takes the command line as one string, so the space in the name does not split it.
    app.main->start(path);
    frmImage* w = app.main->activeImage();
    QVERIFY(w);
    QCOMPARE(w->caption(), path);
    QVERIFY(app.prompts.fileRequests.isEmpty());
    // The flag must be down again once the file is open, so that a later Open shows its dialog
    // instead of going back to the command line.
    QVERIFY(!vars().OpenFromCommandLine);
    QCOMPARE(w->windowFileSize(), QString::number(SizeText(QFileInfo(path).size()).value));
    QVERIFY(app.command("save")->isVisible());
}

void TestFiles::commandLineFailureLeavesDialog()
{
    AppFixture app(false);
    const QString path = app.home.filePath("quoted.jpg");
    QVERIFY(cubePicture(8, 8).save(path, "JPG"));
    // Quotes are not removed: no such file.
    app.main->start("\"" + path + "\"");
    QCOMPARE(app.prompts.texts(), QStringList{"53 - File not found"});
    QVERIFY(app.main->imageWindows().isEmpty());
    // The next Open shows the dialog instead of trying the command line again.
    openThroughToolbar(app, path);
    QCOMPARE(app.prompts.fileRequests.size(), 1);
    QCOMPARE(app.main->activeImage()->caption(), path);
}

// Every file of every suite through the real Open: a window showing the decoded picture, or a
// "number - description" message; animated files give their other frames windows.
void TestFiles::corpusThroughOpen()
{
    if (!QDir(kCorpora).exists()) QSKIP("test pictures folder absent");
    AppFixture app;
    app.prompts.defaultAnswer = MsgAnswer::Yes; // open every frame
    const QRegularExpression message("^(7|53|70|75|481) - \\S");
    int opened = 0, refused = 0;
    QStringList frameCountsDiffer;
    QDirIterator it(kCorpora, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        app.prompts.messages.clear();
        openThroughToolbar(app, path);
        frmImage* own = nullptr;
        for (frmImage* w : app.main->imageWindows())
            if (w->caption() == path) own = w;
        const QStringList texts = app.prompts.texts();
        if (own) {
            ++opened;
            // A GIF of several images, or whose first image leaves its screen uncovered, shows
            // its first frame as the animation composes it; the rest as the whole-file read
            // gives it.
            const ReadResult read = ReadPicture(path);
            QVERIFY2(read.ok(), qPrintable(path));
            const QImage composed = firstFrameAsAnimated(readFile(path));
            MORVANE_COMPARE_PICTURES(canvas(own), (composed.isNull() ? read.image : composed),
                                     Equal, path);
        } else {
            ++refused;
            QVERIFY2(!texts.isEmpty() && message.match(texts.last()).hasMatch(),
                     qPrintable(path + ": " + texts.join('|')));
        }
        // The suite's frame count for animated GIFs that open.
        const QString conf = path.chopped(4) + ".conf";
        if (own && QFileInfo::exists(conf)) {
            const int frames =
                QSettings(conf, QSettings::IniFormat).value("config/frames").toStringList().size();
            if (frames != app.main->imageWindows().size())
                frameCountsDiffer << QFileInfo(path).completeBaseName();
        }
        closeAllWindows(app);
    }
    QVERIFY(opened > 0 && refused > 0);
    // The suite counts the frames a viewer shows; Morvane gives every image of the file a window.
    // In these files several images make up one shown frame.
    frameCountsDiffer.sort();
    QCOMPARE(frameCountsDiffer,
             (QStringList{"animation-multi-image", "animation-multi-image-explicit-zero-delay",
                          "dispose-restore-previous", "high-color", "images-combine",
                          "images-overlap"}));
}

QTEST_MAIN(TestFiles)
#include "test_files.moc"
