// Save and Save As through the real image windows: the formats, the reload, the history restart,
// the routing to Save As, and failures that must lose nothing.

#include "FileSizeLimit.h"
#include "common/MainModule.h"
#include "formats/ImageReading.h"
#include "image/frmNewOptions.h"
#include "support/FilesHelpers.h"
#include "support/OnShow.h"
#include "support/PictureDiff.h"
#include "support/SmallDisk.h"
#include "support/WhileWriting.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>
#include <functional>

using namespace morvane;
using namespace morvane::test;

class TestSaving : public QObject
{
    Q_OBJECT
private slots:
    void roundTrip_data();
    void roundTrip();
    void plainSaveKeepsHistory_data();
    void plainSaveKeepsHistory();
    void undoAfterPlainSaveShowsRecordedStep();
    void saveRoutesToSaveAs_data();
    void saveRoutesToSaveAs();
    void saveAsWritesChosenFormatUnderExactName();
    void transparentGifUsesTopLeftColour();
    void failedSaveLosesNothing_data();
    void failedSaveLosesNothing();
    void fullDiskSaysDiskFull_data();
    void fullDiskSaysDiskFull();
    void saveWhileMagnified();
    void plainSaveLeavesAutoSizingOff();
    void eventsDuringGifWrite();
    void windowAtTheAddressOfOneEndedMidWriteIsNotWriting();
    void closeWithYesSaves();
};

void TestSaving::roundTrip_data()
{
    QTest::addColumn<int>("filterIndex");
    QTest::addColumn<QString>("name");
    QTest::addColumn<double>("tolerance"); // mean difference per channel
    QTest::addColumn<QByteArray>("magic");
    QTest::newRow("jpeg") << 1 << "out.jpg" << 3.0 << QByteArray("\xFF\xD8");
    QTest::newRow("bitmap") << 2 << "out.bmp" << 0.0 << QByteArray("BM");
    QTest::newRow("gif") << 3 << "out.gif" << 0.0 << QByteArray("GIF87a");
    QTest::newRow("transparent gif") << 4 << "out.gif" << 0.0 << QByteArray("GIF89a");
    QTest::newRow("png") << 5 << "out.png" << 0.0 << QByteArray("\x89PNG\r\n\x1A\n");
}

// Save As through the toolbar, then the file opened again through Open.
void TestSaving::roundTrip()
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
    if (filterIndex == 4) painted = withTransparentShownWhite(painted, painted.pixel(0, 0));

    const QString folder = app.home.filePath("saved");
    QVERIFY(QDir().mkpath(folder));
    const QString path = folder + "/" + name;
    app.prompts.fileAnswers.enqueue({true, path, filterIndex});
    app.command("saveas")->trigger();

    const FileDialogRequest& asked = app.prompts.fileRequests.last();
    QCOMPARE(asked.filters, (QStringList{"JPG File (*.jpg)", "Bitmaps (*.bmp)", "Gif (*.gif)",
                                         "Transparent Gif (*.gif)", "PNG (*.png)"}));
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
    MORVANE_COMPARE_PICTURES(shown, ReadPicture(path).image, Compare);

    closeAllWindows(app);
    openThroughToolbar(app, path);
    QVERIFY(app.main->activeImage());
    QVERIFY(meanDifference(canvas(app.main->activeImage()), painted) <= tolerance);
    // The next Save As starts in the folder saved to last.
    app.main->activeImage()->FileSaveAs();
    QCOMPARE(app.prompts.fileRequests.last().initialDir, folder + "/");
    QCOMPARE(app.prompts.fileRequests.last().fileName, QString("out"));
}

void TestSaving::plainSaveKeepsHistory_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("magic");
    QTest::newRow("jpg") << "photo.jpg" << QByteArray("\xFF\xD8");
    QTest::newRow("JPG in capitals") << "PHOTO.JPG" << QByteArray("\xFF\xD8");
    QTest::newRow("bmp") << "plain.bmp" << QByteArray("BM");
    QTest::newRow("png") << "shot.png" << QByteArray("\x89PNG\r\n\x1A\n");
}

void TestSaving::plainSaveKeepsHistory()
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
    MORVANE_COMPARE_PICTURES(canvas(w), ReadPicture(path).image, Compare);
    QCOMPARE(w->windowFileSize(), QString::number(SizeText(QFileInfo(path).size()).value));
}

void TestSaving::undoAfterPlainSaveShowsRecordedStep()
{
    // The saved JPEG reads back with other pixels everywhere; undo must bring back the step as
    // recorded, not patch it over the re-read picture.
    AppFixture app;
    const QString path = app.home.filePath("noisy.jpg");
    QImage noisy(200, 130, QImage::Format_RGB32);
    for (int y = 0; y < noisy.height(); ++y)
        for (int x = 0; x < noisy.width(); ++x)
            noisy.setPixel(x, y, qRgb((x * 37 + y * 11) % 256, (x * x + y) % 256, (y * 53) % 256));
    frmImage* w = windowWithPicture(app, noisy, path);
    paintDot(w, 150, 100);
    app.command("save")->trigger();
    QVERIFY(app.prompts.messages.isEmpty());
    MORVANE_PICTURES_DIFFER(canvas(w), noisy, Equal); // what a JPEG gives back
    w->DoUnDo();
    MORVANE_COMPARE_PICTURES(canvas(w), noisy, Compare);
}

void TestSaving::saveRoutesToSaveAs_data()
{
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("suggested");
    QTest::newRow("new picture") << "Image 7"
                                 << "Image 7";
    QTest::newRow("gif") << "/pics/anim.gif"
                         << "anim";
    QTest::newRow("GIF in capitals") << "/pics/ANIM.GIF"
                                     << "ANIM";
    QTest::newRow("jpeg ending") << "/pics/photo.jpeg"
                                 << "photo";
    QTest::newRow("no ending") << "/pics/noext"
                               << "noext";
}

// Save that cannot write the window's own file asks for a name; a cancel changes nothing.
void TestSaving::saveRoutesToSaveAs()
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

void TestSaving::saveAsWritesChosenFormatUnderExactName()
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

void TestSaving::transparentGifUsesTopLeftColour()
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

void TestSaving::failedSaveLosesNothing_data()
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

void TestSaving::failedSaveLosesNothing()
{
    QFETCH(QString, name);
    QFETCH(int, filterIndex);
    QFETCH(bool, fullDisk);
    QFETCH(int, side);
    AppFixture app;
    writeFile(app.home.filePath("blocker"), "a file where a folder should be");
    const QString path = app.home.filePath(name);
    const QByteArray old(300, 'o');
    if (fullDisk) writeFile(path, old);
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
    const QStringList texts = app.prompts.texts();
    if (name.endsWith(".jpg")) {
        // The export says that it failed, then the save names the file, both as warnings.
        QCOMPARE(texts, (QStringList{"Failed to save to JPG",
                                     "Failed to save the picture to the file: '" + path + "'"}));
        for (const RecordedMessage& m : app.prompts.messages)
            QCOMPARE(m.icon, MsgIcon::Warning);
    } else {
        QCOMPARE(texts.size(), 1);
        QVERIFY2(
            QRegularExpression("^Error saving file: \\d+ - \\S").match(texts.last()).hasMatch(),
            qPrintable(texts.join('|')));
    }
    if (fullDisk)
        QCOMPARE(readFile(path), old);
    else
        QVERIFY(!QFileInfo::exists(path));
    QVERIFY(w->isDirty());
    QCOMPARE(w->caption(), caption);
    MORVANE_COMPARE_PICTURES(canvas(w), painted, Compare);
    QCOMPARE(w->undoCount(), 2);
    QVERIFY(app.command("undo")->isEnabled());
    // No stray temporary files are left beside the target.
    QCOMPARE(QDir(app.home.path()).entryList(QDir::Files | QDir::Hidden).size(), fullDisk ? 2 : 1);
}

// The disk runs out part-way through the picture, on a real file system.
void TestSaving::fullDiskSaysDiskFull_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("filterIndex");
    QTest::newRow("bmp") << "old.bmp" << 2;
    QTest::newRow("gif") << "old.gif" << 3;
}

void TestSaving::fullDiskSaysDiskFull()
{
    QFETCH(QString, name);
    QFETCH(int, filterIndex);
    SmallDisk disk(32);
    if (!disk.available()) QSKIP("mounting a small file system needs root");
    AppFixture app;
    const QString path = disk.filePath(name);
    const QByteArray old(300, 'o');
    writeFile(path, old);
    frmImage* w = windowWithPicture(app, cubePicture(600, 600), "Image 4");
    app.prompts.fileAnswers.enqueue({true, path, filterIndex});
    w->FileSaveAs();
    QCOMPARE(app.prompts.texts(), QStringList{"Error saving file: 61 - Disk full"});
    QCOMPARE(readFile(path), old);
    QCOMPARE(disk.files(), QStringList{name});
}

void TestSaving::saveWhileMagnified()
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

// Only a magnified save lets the canvas take the size of the file it reloads: after a plain Save
// automatic sizing stays off when a tool was chosen. Undoing the Canvas Size step still brings the
// earlier picture back whole, with its size.
void TestSaving::plainSaveLeavesAutoSizingOff()
{
    AppFixture app;
    const QString path = app.home.filePath("canvas.bmp");
    const QImage picture = cubePicture(30, 20);
    QVERIFY(picture.save(path, "BMP"));
    frmImage* w = windowWithPicture(app, picture, path);
    QTest::mouseClick(app.main->tbVert->widgetForAction(app.tool("brush")), Qt::LeftButton);
    whenShown(frmNewOptions::instance(), [] {
        frmNewOptions* dlg = frmNewOptions::instance();
        dlg->txtWidth->setText("40");
        dlg->txtHeight->setText("10");
        dlg->Check1->setChecked(false);
        QTest::mouseClick(dlg->PushButton10, Qt::LeftButton);
    });
    app.command("canvas")->trigger();
    QCOMPARE(w->picImage->size(), QSize(40, 10));
    QCOMPARE(w->undoCount(), 2);

    app.command("save")->trigger();
    QVERIFY2(app.prompts.messages.isEmpty(), qPrintable(app.prompts.texts().join('|')));
    QCOMPARE(QImage(path).size(), QSize(40, 10));
    QVERIFY(!w->picImage->autoSize());
    app.command("undo")->trigger();
    QCOMPARE(w->picImage->size(), QSize(30, 20));
    QCOMPARE(canvas(w).pixel(29, 19), picture.pixel(29, 19));
    QVERIFY(!w->picImage->autoSize());
    frmNewOptions::destroyInstance();
}

// The GIF writer lets events run: the canvas takes no strokes then, and a second save of the same
// window does not start.
void TestSaving::eventsDuringGifWrite()
{
    AppFixture app;
    frmImage* w = windowWithPicture(app, cubePicture(64, 400), "Image 1");
    const QString path = app.home.filePath("slow.gif");
    QObject scope;
    bool sawDisabled = false;
    whenWriting(&scope, w, [&] {
        sawDisabled = !w->picImage->isEnabled();
        w->FileSaveAs();
        w->FileSave();
    });
    app.prompts.fileAnswers.enqueue({true, path, 3});
    w->FileSaveAs();
    QVERIFY(sawDisabled);
    QCOMPARE(app.prompts.fileRequests.size(), 1);
    QVERIFY(w->picImage->isEnabled());
    QCOMPARE(w->caption(), path);
    QVERIFY(app.prompts.messages.isEmpty());
}

// A window ends while its GIF is written and a new one is made in the memory it had (the
// allocator reuses freed blocks of that size; here the test places both in one block, so the
// reuse is certain). The new window is not taken for the one being written, which would refuse
// its saves, undo, pastes and effects.
void TestSaving::windowAtTheAddressOfOneEndedMidWriteIsNotWriting()
{
    AppFixture app;
    alignas(frmImage) unsigned char block[sizeof(frmImage)];
    auto* first = new (block) frmImage();
    first->picImage->setAutoSize(true);
    first->picImage->surface().setPicture(cubePicture(64, 400));
    first->UpdateUndo();
    frmImage* second = nullptr;
    bool secondWriting = true;
    QObject scope;
    whenWriting(&scope, first, [&] {
        QVERIFY(first->isWriting());
        first->~frmImage();
        second = new (block) frmImage();
        secondWriting = second->isWriting();
    });
    app.prompts.fileAnswers.enqueue({true, app.home.filePath("slow.gif"), 3});
    first->FileSaveAs(); // returns once the writer is done, finding its window gone
    QVERIFY(second);
    QCOMPARE(static_cast<void*>(second), static_cast<void*>(block));
    QVERIFY(!secondWriting);
    QVERIFY(!second->isWriting());
    second->~frmImage();
}

void TestSaving::closeWithYesSaves()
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

QTEST_MAIN(TestSaving)
#include "test_saving.moc"
