// Opening, saving, File Info and Delete File through the real image windows, the toolbar and the
// menus, with the file dialogs and message boxes answered by script.

#include "FileSizeLimit.h"
#include "app/MainModule.h"
#include "formats/Gif.h"
#include "formats/ImageReading.h"
#include "support/AppFixture.h"

#include <QBuffer>
#include <QDirIterator>
#include <QFile>
#include <QMenu>
#include <QRegularExpression>
#include <QSettings>
#include <QTimer>
#include <functional>
#include <algorithm>

using namespace morvane;
using morvane::test::AppFixture;

namespace {

const QString kCorpora = QStringLiteral(MORVANE_CORPORA);

QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeFile(const QString& path, const QByteArray& data)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    QCOMPARE(f.write(data), data.size());
}

// Blocks of colours of the GIF writer's cube, so every format can hold them (JPEG nearly).
QImage cubePicture(int width, int height)
{
    static const int levels[] = {0, 64, 128, 192, 255};
    QImage img(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // 16-pixel blocks: whole JPEG blocks of one colour, chroma included.
            const int b = x / 16 + 3 * (y / 16);
            img.setPixel(x, y, qRgb(levels[b % 5], levels[(b / 5) % 5], levels[(b / 25) % 5]));
        }
    return img;
}

// The mean difference per channel, 255 for pictures of different sizes.
double meanDifference(const QImage& a, const QImage& b)
{
    if (a.size() != b.size())
        return 255;
    double sum = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            sum += qAbs(qRed(p) - qRed(q)) + qAbs(qGreen(p) - qGreen(q)) +
                   qAbs(qBlue(p) - qBlue(q));
        }
    return sum / (3.0 * a.width() * a.height());
}

// What a picture looks like once the pixels of one colour are transparent on white.
QImage withTransparentShownWhite(QImage img, QRgb transparent)
{
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (img.pixel(x, y) == transparent)
                img.setPixel(x, y, qRgb(255, 255, 255));
    return img;
}

QImage canvas(frmImage* w) { return w->picImage->surface().image(); }

// An animated GIF made of single-image files of the writer: the first file's prefix, then each
// image with or without a graphic control extension.
QByteArray animation(const QList<QImage>& frames, bool withControl)
{
    GIF gif;
    QByteArray out;
    for (int i = 0; i < frames.size(); ++i) {
        const QByteArray one = gif.encode(frames[i], false, 0);
        if (i == 0)
            out = one.left(13 + 768);
        if (withControl)
            out += QByteArray::fromHex("21f904000a000000");
        out += one.mid(13 + 768, one.size() - 13 - 768 - 1);
    }
    out.replace(0, 6, "GIF89a");
    out.append(char(0x3B));
    return out;
}

QImage solid(int w, int h, QRgb c)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(c);
    return img;
}

// Opens a file the way a user does: the toolbar's "open" and the dialog answered with path.
void openThroughToolbar(AppFixture& app, const QString& path)
{
    app.prompts.fileAnswers.enqueue({true, path, 1});
    app.command("open")->trigger();
}

// A window with a picture, captioned with a file path, as if opened from it.
frmImage* windowWithPicture(AppFixture& app, const QImage& picture, const QString& caption)
{
    frmImage* w = app.newImage(picture.width(), picture.height(), caption);
    w->picImage->setAutoSize(true);
    w->picImage->surface().setPicture(picture);
    w->UpdateUndo();
    return w;
}

// Draws a red dot as a stroke would, leaving the window changed with a new history step.
void paintDot(frmImage* w, int x, int y)
{
    w->picImage->surface().PSet(x, y, rgb24(255, 0, 0));
    w->UpdateUndo();
    w->setDirty();
}

void closeAllWindows(AppFixture& app)
{
    for (frmImage* w : app.main->imageWindows()) {
        w->setDirtyFlag(false);
        w->subWindow()->close();
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

QAction* fileMenuItem(frmImage* w, const char* name)
{
    for (QAction* a : w->menuBarActions())
        if (a->menu() && a->menu()->objectName() == "mnuFile")
            return a->menu()->findChild<QAction*>(name);
    return nullptr;
}

} // namespace

class TestFiles : public QObject {
    Q_OBJECT
private slots:
    void openDialogSetup();
    void openCancelled();
    void openErrors_data();
    void openErrors();
    void alreadyOpenIsFocused();
    void roundTrip_data();
    void roundTrip();
    void plainSaveKeepsHistory_data();
    void plainSaveKeepsHistory();
    void saveRoutesToSaveAs_data();
    void saveRoutesToSaveAs();
    void saveAsWritesChosenFormatUnderExactName();
    void transparentGifUsesTopLeftColour();
    void failedSaveLosesNothing_data();
    void failedSaveLosesNothing();
    void saveWhileMagnified();
    void eventsDuringGifWrite();
    void closeWithYesSaves();
    void animatedGif_data();
    void animatedGif();
    void singleFrameGifsAskNothing();
    void fileInfo();
    void deleteFile_data();
    void deleteFile();
    void deleteFileMenuEnabling();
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
    QCOMPARE(first.filters, QStringList{"Images (*.bmp *.jpg *.gif)"});
    QCOMPARE(first.initialDir, picturesFolder());

    frmImage* w = app.main->activeImage();
    QVERIFY(w);
    QCOMPARE(w->caption(), path);
    QCOMPARE(canvas(w), cubePicture(16, 8));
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
    QByteArray hugeGif = GIF().encode(solid(1, 1, qRgb(0, 0, 0)), false, 0);
    hugeGif[6] = hugeGif[7] = hugeGif[8] = hugeGif[9] = char(0xFF);
    QByteArray truncatedJpeg;
    {
        QBuffer b(&truncatedJpeg);
        b.open(QIODevice::WriteOnly);
        cubePicture(64, 64).save(&b, "JPG");
    }
    truncatedJpeg.chop(truncatedJpeg.size() / 2);
    QTest::newRow("missing") << "missing.jpg" << QByteArray() << "53 - File not found";
    QTest::newRow("folder") << "folder.jpg" << QByteArray() << "75 - Path/File access error";
    QTest::newRow("empty") << "empty.bmp" << QByteArray("") << "481 - Invalid picture";
    QTest::newRow("text named jpg") << "notes.jpg" << QByteArray("just some words\n")
                                    << "481 - Invalid picture";
    QTest::newRow("65535 x 65535 gif") << "huge.gif" << hugeGif << "7 - Out of memory";
    QTest::newRow("truncated jpeg") << "cut.jpg" << truncatedJpeg << "481 - Invalid picture";
}

void TestFiles::openErrors()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    QFETCH(QString, message);
    AppFixture app;
    const QString path = app.home.filePath(name);
    if (name == "folder.jpg")
        QVERIFY(QDir(app.home.path()).mkdir(name));
    else if (!content.isNull())
        writeFile(path, content);
    openThroughToolbar(app, path);
    QCOMPARE(app.prompts.messages.size(), 1);
    QVERIFY2(app.prompts.texts().first().startsWith(message), qPrintable(app.prompts.texts()[0]));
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
    QVERIFY(QFile::copy(a, app.home.filePath("A.bmp")));
    openThroughToolbar(app, app.home.filePath("A.bmp"));
    QCOMPARE(app.main->imageWindows().size(), 3);
}

void TestFiles::roundTrip_data()
{
    QTest::addColumn<int>("filterIndex");
    QTest::addColumn<QString>("name");
    QTest::addColumn<double>("tolerance"); // mean difference per channel
    QTest::addColumn<QByteArray>("magic");
    QTest::newRow("jpeg") << 1 << "out.jpg" << 3.0 << QByteArray("\xFF\xD8");
    QTest::newRow("bitmap") << 2 << "out.bmp" << 0.0 << QByteArray("BM");
    QTest::newRow("gif") << 3 << "out.gif" << 0.0 << QByteArray("GIF87a");
    QTest::newRow("transparent gif") << 4 << "out.gif" << 0.0 << QByteArray("GIF89a");
}

// Save As through the toolbar, then the file opened again through Open.
void TestFiles::roundTrip()
{
    QFETCH(int, filterIndex);
    QFETCH(QString, name);
    QFETCH(double, tolerance);
    QFETCH(QByteArray, magic);
    AppFixture app;
    const QImage picture = cubePicture(48, 32);
    frmImage* w = windowWithPicture(app, picture, "Image 1");
    w->setDirty();
    paintDot(w, 3, 3);
    paintDot(w, 4, 3);
    QVERIFY(app.command("undo")->isEnabled());
    QImage painted = canvas(w);
    if (filterIndex == 4)
        painted = withTransparentShownWhite(painted, painted.pixel(0, 0));

    const QString folder = app.home.filePath("saved");
    QVERIFY(QDir().mkpath(folder));
    const QString path = folder + "/" + name;
    app.prompts.fileAnswers.enqueue({true, path, filterIndex});
    app.command("saveas")->trigger();

    const FileDialogRequest& asked = app.prompts.fileRequests.last();
    QCOMPARE(asked.filters, (QStringList{"JPG File (*.jpg)", "Bitmaps (*.bmp)", "Gif (*.gif)",
                                         "Transparent Gif (*.gif)"}));
    QCOMPARE(asked.filterIndex, 1);
    QCOMPARE(asked.fileName, QString("Image 1"));
    QCOMPARE(asked.initialDir, picturesFolder());
    QVERIFY(asked.overwritePrompt);
    QVERIFY2(app.prompts.messages.isEmpty(), qPrintable(app.prompts.texts().join('|')));

    QVERIFY(readFile(path).startsWith(magic));
    QCOMPARE(w->caption(), path);
    QVERIFY(!w->isDirty());
    QCOMPARE(w->undoCount(), 1); // the history restarts at the re-read file
    QCOMPARE(w->redoCount(), 0);
    QVERIFY(!app.command("undo")->isEnabled());
    QCOMPARE(vars().LastSaveFolder, folder + "/");
    const SizeTextParts size = SizeText(QFileInfo(path).size());
    QCOMPARE(w->windowFileSize(), QString::number(size.value));
    QCOMPARE(w->windowFileSizeUnit(), size.unit);
    // The window shows what the file holds.
    const QImage shown = canvas(w);
    QVERIFY2(meanDifference(shown, painted) <= tolerance,
             qPrintable(QString::number(meanDifference(shown, painted))));
    QCOMPARE(shown, ReadPicture(path).image);

    closeAllWindows(app);
    openThroughToolbar(app, path);
    QVERIFY(app.main->activeImage());
    QVERIFY(meanDifference(canvas(app.main->activeImage()), painted) <= tolerance);
    // The next Save As starts in the folder saved to last.
    app.main->activeImage()->FileSaveAs();
    QCOMPARE(app.prompts.fileRequests.last().initialDir, folder + "/");
    QCOMPARE(app.prompts.fileRequests.last().fileName, QString("out"));
}

void TestFiles::plainSaveKeepsHistory_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("magic");
    QTest::newRow("jpg") << "photo.jpg" << QByteArray("\xFF\xD8");
    QTest::newRow("JPG in capitals") << "PHOTO.JPG" << QByteArray("\xFF\xD8");
    QTest::newRow("bmp") << "plain.bmp" << QByteArray("BM");
}

void TestFiles::plainSaveKeepsHistory()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, magic);
    AppFixture app;
    const QString path = app.home.filePath(name);
    writeFile(path, "old bytes");
    frmImage* w = windowWithPicture(app, cubePicture(24, 16), path);
    paintDot(w, 1, 1);
    app.command("save")->trigger();
    QVERIFY2(app.prompts.messages.isEmpty(), qPrintable(app.prompts.texts().join('|')));
    QVERIFY(app.prompts.fileRequests.isEmpty());
    QVERIFY(readFile(path).startsWith(magic));
    QVERIFY(!w->isDirty());
    QCOMPARE(w->undoCount(), 2);
    QCOMPARE(w->caption(), path);
    QCOMPARE(canvas(w), ReadPicture(path).image);
    QCOMPARE(w->windowFileSize(), QString::number(SizeText(QFileInfo(path).size()).value));
}

void TestFiles::saveRoutesToSaveAs_data()
{
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("suggested");
    QTest::newRow("new picture") << "Image 7" << "Image 7";
    QTest::newRow("gif") << "/pics/anim.gif" << "anim";
    QTest::newRow("GIF in capitals") << "/pics/ANIM.GIF" << "ANIM";
    QTest::newRow("jpeg ending") << "/pics/photo.jpeg" << "photo";
    QTest::newRow("no ending") << "/pics/noext" << "noext";
}

// Save that cannot write the window's own file asks for a name; a cancel changes nothing.
void TestFiles::saveRoutesToSaveAs()
{
    QFETCH(QString, caption);
    QFETCH(QString, suggested);
    AppFixture app;
    frmImage* w = windowWithPicture(app, cubePicture(8, 8), caption);
    paintDot(w, 0, 0);
    fileMenuItem(w, "mnuSave")->trigger();
    QCOMPARE(app.prompts.fileRequests.size(), 1);
    QCOMPARE(app.prompts.fileRequests[0].fileName, suggested);
    QCOMPARE(app.prompts.fileRequests[0].filterIndex, 1);
    QVERIFY(w->isDirty());
    QCOMPARE(w->caption(), caption);
    QCOMPARE(w->undoCount(), 2);
    QVERIFY(app.prompts.messages.isEmpty());
    QVERIFY(vars().LastSaveFolder.isEmpty());
}

void TestFiles::saveAsWritesChosenFormatUnderExactName()
{
    AppFixture app;
    frmImage* w = windowWithPicture(app, cubePicture(8, 8), "Image 1");
    const QString path = app.home.filePath("no-extension");
    app.prompts.fileAnswers.enqueue({true, path, 3});
    fileMenuItem(w, "mnuSaveAs")->trigger();
    QVERIFY(readFile(path).startsWith("GIF87a"));
    QCOMPARE(w->caption(), path);
    // Its Save now asks again instead of guessing a format.
    paintDot(w, 2, 2);
    w->FileSave();
    QCOMPARE(app.prompts.fileRequests.size(), 2);
    QVERIFY(w->isDirty());
}

void TestFiles::transparentGifUsesTopLeftColour()
{
    AppFixture app;
    QImage picture = cubePicture(16, 16);
    picture.setPixel(0, 0, qRgb(255, 255, 255));
    frmImage* w = windowWithPicture(app, picture, "Image 1");
    const QString path = app.home.filePath("t.gif");
    app.prompts.fileAnswers.enqueue({true, path, 4});
    w->FileSaveAs();
    QImage read(path);
    QVERIFY(!read.isNull());
    QCOMPARE(qAlpha(read.pixel(0, 0)), 0);
    QCOMPARE(qAlpha(read.pixel(8, 0)), 255);
    // The canvas shows the transparent pixel on white.
    QCOMPARE(canvas(w).pixel(0, 0), qRgb(255, 255, 255));
}

void TestFiles::failedSaveLosesNothing_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("filterIndex"); // 0: Save to the window's own file
    QTest::addColumn<bool>("fullDisk");
    QTest::addColumn<int>("side"); // small files are written only when the save file commits
    QTest::newRow("jpg, folder is a file") << "blocker/x.jpg" << 1 << false << 200;
    QTest::newRow("bmp, folder is a file") << "blocker/x.bmp" << 2 << false << 200;
    QTest::newRow("gif, folder is a file") << "blocker/x.gif" << 3 << false << 200;
    QTest::newRow("transparent gif, folder is a file") << "blocker/x.gif" << 4 << false << 200;
    QTest::newRow("jpg over old file, disk full") << "old.jpg" << 1 << true << 200;
    QTest::newRow("bmp over old file, disk full") << "old.bmp" << 2 << true << 200;
    QTest::newRow("gif over old file, disk full") << "old.gif" << 3 << true << 200;
    QTest::newRow("small jpg over old file, disk full") << "old.jpg" << 1 << true << 16;
    QTest::newRow("small bmp over old file, disk full") << "old.bmp" << 2 << true << 16;
    QTest::newRow("small gif over old file, disk full") << "old.gif" << 3 << true << 16;
    QTest::newRow("save jpg, disk full") << "own.jpg" << 0 << true << 200;
    QTest::newRow("save small bmp, disk full") << "own.bmp" << 0 << true << 16;
}

void TestFiles::failedSaveLosesNothing()
{
    QFETCH(QString, name);
    QFETCH(int, filterIndex);
    QFETCH(bool, fullDisk);
    QFETCH(int, side);
    AppFixture app;
    writeFile(app.home.filePath("blocker"), "a file where a folder should be");
    const QString path = app.home.filePath(name);
    const QByteArray old(300, 'o');
    if (fullDisk)
        writeFile(path, old);
    const QString caption = filterIndex == 0 ? path : QString("Image 4");
    frmImage* w = windowWithPicture(app, cubePicture(side, side), caption);
    paintDot(w, 5, 5);
    const QImage painted = canvas(w);
    {
        FileSizeLimit limit(fullDisk ? 100 : RLIM_INFINITY);
        QVERIFY(limit.active());
        if (filterIndex == 0) {
            w->FileSave();
        } else {
            app.prompts.fileAnswers.enqueue({true, path, filterIndex});
            w->FileSaveAs();
        }
    }
    QStringList texts = app.prompts.texts();
    QVERIFY(!texts.isEmpty());
    QVERIFY2(texts.last().startsWith("Error saving file: "), qPrintable(texts.join('|')));
    QVERIFY(QRegularExpression("^Error saving file: \\d+ - \\S").match(texts.last()).hasMatch());
    if (name.endsWith(".jpg"))
        QCOMPARE(texts.first(), QString("Failed to save to JPG"));
    if (fullDisk)
        QCOMPARE(readFile(path), old);
    else
        QVERIFY(!QFileInfo::exists(path));
    QVERIFY(w->isDirty());
    QCOMPARE(w->caption(), caption);
    QCOMPARE(canvas(w), painted);
    QCOMPARE(w->undoCount(), 2);
    QVERIFY(app.command("undo")->isEnabled());
    // No stray temporary files are left beside the target.
    QCOMPARE(QDir(app.home.path()).entryList(QDir::Files | QDir::Hidden).size(), fullDisk ? 2 : 1);
}

void TestFiles::saveWhileMagnified()
{
    AppFixture app;
    const QString path = app.home.filePath("zoomed.bmp");
    const QImage picture = cubePicture(20, 10);
    QVERIFY(picture.save(path, "BMP"));
    frmImage* w = windowWithPicture(app, picture, path);
    paintDot(w, 0, 0);
    // The magnified view: twice the size on the canvas, the true size in picOrig.
    w->picOrig->surface().resize(20, 10);
    w->picImage->surface().setPicture(canvas(w).scaled(40, 20));
    w->setMagnifiedState(true, 2);
    QCOMPARE(w->picImage->size(), QSize(40, 20));
    // Painted while magnified: a 2 x 2 block that is one pixel at the true size.
    w->picImage->surface().Line(38, 18, 39, 19, rgb24(0, 0, 255), LineMode::BoxFilled);
    w->UpdateUndo();
    QCOMPARE(w->undoCount(), 3);

    w->FileSave();
    QVERIFY2(app.prompts.messages.isEmpty(), qPrintable(app.prompts.texts().join('|')));
    const QImage written(path);
    QCOMPARE(written.size(), QSize(20, 10));
    QCOMPARE(written.pixel(0, 0), qRgb(255, 0, 0));
    QCOMPARE(written.pixel(19, 9), qRgb(0, 0, 255));
    QCOMPARE(written.pixel(10, 5), picture.pixel(10, 5));
    QVERIFY(!w->isMagnified());
    QCOMPARE(w->magnifyFactor(), 0.0);
    QCOMPARE(w->picImage->property("Tag").toString(), QString());
    QCOMPARE(w->picImage->size(), QSize(20, 10));
    QCOMPARE(w->undoCount(), 1);
    QVERIFY(!w->isDirty());
}

// The GIF writer lets events run: the canvas takes no strokes then, and a second save of the same
// window does not start.
void TestFiles::eventsDuringGifWrite()
{
    AppFixture app;
    frmImage* w = windowWithPicture(app, cubePicture(64, 400), "Image 1");
    const QString path = app.home.filePath("slow.gif");
    int looks = 0;
    bool sawDisabled = false;
    std::function<void()> look = [&] {
        if (w->picImage->isEnabled() && ++looks < 1000) {
            QTimer::singleShot(0, look);
            return;
        }
        sawDisabled = !w->picImage->isEnabled();
        w->FileSaveAs();
        w->FileSave();
    };
    QTimer::singleShot(0, look);
    app.prompts.fileAnswers.enqueue({true, path, 3});
    w->FileSaveAs();
    QVERIFY(sawDisabled);
    QCOMPARE(app.prompts.fileRequests.size(), 1);
    QVERIFY(w->picImage->isEnabled());
    QCOMPARE(w->caption(), path);
    QVERIFY(app.prompts.messages.isEmpty());
}

void TestFiles::closeWithYesSaves()
{
    AppFixture app;
    const QString path = app.home.filePath("close.bmp");
    frmImage* w = windowWithPicture(app, cubePicture(8, 8), "Image 2");
    paintDot(w, 0, 0);
    QPointer<QMdiSubWindow> sw = w->subWindow();

    // Yes, then the Save As dialog cancelled: the window stays with its changes.
    app.prompts.answers.enqueue(MsgAnswer::Yes);
    QVERIFY(!sw->close());
    QVERIFY(w->isDirty());

    // Yes, and a name: the picture is written before the window goes.
    app.prompts.answers.enqueue(MsgAnswer::Yes);
    app.prompts.fileAnswers.enqueue({true, path, 2});
    QVERIFY(sw->close());
    QCOMPARE(QImage(path).pixel(0, 0), qRgb(255, 0, 0));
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
        QCOMPARE(canvas(windows[(i + 2) % 3]), frames[i]);
        QCOMPARE(windows[i]->undoCount(), 1);
        QVERIFY(!windows[i]->isDirty());
    }
    QCOMPARE(vars().ImageCount, qint16(7));
    // Nothing was written beside the program or the file.
    QCOMPARE(QDir(app.home.path()).entryList(QDir::Files), QStringList{name});
}

void TestFiles::singleFrameGifsAskNothing()
{
    AppFixture app;
    const QString built = app.home.filePath("one.gif");
    writeFile(built, animation({solid(2, 2, qRgb(0, 0, 0))}, true));
    QStringList paths = {built};
    const QString hopper = kCorpora + "/pillow-edge-subset/gif/hopper.gif";
    if (QFileInfo::exists(hopper))
        paths << hopper; // holds 00 21 F9 inside its image data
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
    if (target == "file")
        writeFile(path, "x");
    if (target == "folder")
        QVERIFY(QDir().mkpath(path));
    frmImage* w = windowWithPicture(app, cubePicture(8, 8), path);
    QPointer<QMdiSubWindow> sw = w->subWindow();
    app.prompts.answers.enqueue(answer);
    fileMenuItem(w, "mnuDeleteFile")->trigger();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    const QStringList texts = app.prompts.texts();
    QCOMPARE(texts.first(), "Okay to delete from hard drive, the file: " + path);
    QCOMPARE(app.prompts.messages.first().buttons, MsgButtons::YesNo);
    if (message.isEmpty())
        QCOMPARE(texts.size(), 1);
    else
        QCOMPARE(texts.value(1), message);
    if (answer == MsgAnswer::Yes)
        QCOMPARE(vars().DeletedFilePath, path);
    QCOMPARE(QFileInfo::exists(path), target == "folder" || answer == MsgAnswer::No);
    QVERIFY(sw.isNull()); // closed whatever the answer
}

void TestFiles::deleteFileMenuEnabling()
{
    AppFixture app;
    const QList<QPair<QString, bool>> cases = {
        {"Image 3", false}, {app.home.filePath("x.bmp"), true}, {"image.bmp", true}};
    for (const auto& [caption, enabled] : cases) {
        frmImage* w = app.newImage(8, 8, caption);
        QAction* del = fileMenuItem(w, "mnuDeleteFile");
        QVERIFY(del);
        emit qobject_cast<QMenu*>(del->parent())->aboutToShow();
        QCOMPARE(del->isEnabled(), enabled);
    }
}

void TestFiles::commandLine()
{
    AppFixture app(false);
    const QString path = app.home.filePath("start up.jpg"); // a space in the name stays
    QVERIFY(cubePicture(48, 32).save(path, "JPG"));
    app.main->start(path);
    frmImage* w = app.main->activeImage();
    QVERIFY(w);
    QCOMPARE(w->caption(), path);
    QVERIFY(app.prompts.fileRequests.isEmpty());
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
    if (!QDir(kCorpora).exists())
        QSKIP("test pictures folder absent");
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
            if (w->caption() == path)
                own = w;
        const QStringList texts = app.prompts.texts();
        if (own) {
            ++opened;
            const ReadResult read = ReadPicture(path);
            QVERIFY2(read.ok() && canvas(own) == read.image, qPrintable(path));
        } else {
            ++refused;
            QVERIFY2(!texts.isEmpty() && message.match(texts.last()).hasMatch(),
                     qPrintable(path + ": " + texts.join('|')));
        }
        // The suite's frame count for animated GIFs that open.
        const QString conf = path.chopped(4) + ".conf";
        if (own && QFileInfo::exists(conf)) {
            const int frames = QSettings(conf, QSettings::IniFormat)
                                   .value("config/frames")
                                   .toStringList()
                                   .size();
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
