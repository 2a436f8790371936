// A picture named on the command line is decoded while the windows are built; the Open that
// follows uses that result once, and never a stale one.

#include "formats/ReadAhead.h"
#include "support/FilesHelpers.h"
#include "support/PictureDiff.h"

#include <QtTest>

using namespace morvane;
using namespace morvane::test;

class TestReadAhead : public QObject
{
    Q_OBJECT
private slots:
    void commandLineOpenTakesTheDecodedPicture();
    void aReadIsUsedOnceAndOnlyForItsPath();
    void aFailedCommandLineOpenLeavesNothingBehind();
};

void TestReadAhead::commandLineOpenTakesTheDecodedPicture()
{
    AppFixture app(false);
    const QString path = app.home.filePath("photo.bmp");
    const QImage picture = cubePicture(80, 48);
    QVERIFY(picture.save(path));
    readPictureAhead(path);
    app.main->start(path);
    QCOMPARE(app.main->imageWindows().size(), 1);
    QCOMPARE(app.main->activeImage()->caption(), path);
    MORVANE_COMPARE_PICTURES(canvas(app.main->activeImage()), picture, Compare);
    QVERIFY(!takePictureReadAhead(path)); // used up
}

void TestReadAhead::aReadIsUsedOnceAndOnlyForItsPath()
{
    QTemporaryDir dir;
    const QString a = dir.filePath("a.bmp"), b = dir.filePath("b.bmp");
    QVERIFY(solid(6, 4, qRgb(255, 0, 0)).save(a));
    QVERIFY(solid(6, 4, qRgb(0, 0, 255)).save(b));
    readPictureAhead(a);
    QVERIFY(!takePictureReadAhead(b)); // another path: the read of a is dropped
    QVERIFY(!takePictureReadAhead(a));
    readPictureAhead(a);
    readPictureAhead(b); // a newer read replaces the older
    const std::optional<ReadResult> read = takePictureReadAhead(b);
    QVERIFY(read && read->ok());
    QCOMPARE(read->image.pixel(0, 0), qRgb(0, 0, 255));
}

// The file named on the command line is missing; once it exists, opening it through the dialog
// shows the picture, not the error read at start-up.
void TestReadAhead::aFailedCommandLineOpenLeavesNothingBehind()
{
    AppFixture app(false);
    const QString path = app.home.filePath("later.bmp");
    readPictureAhead(path);
    app.main->start(path);
    QCOMPARE(app.prompts.texts(), QStringList{"53 - File not found"});
    QCOMPARE(app.main->imageWindows().size(), 0);

    const QImage picture = cubePicture(32, 32);
    QVERIFY(picture.save(path));
    openThroughToolbar(app, path);
    QCOMPARE(app.main->imageWindows().size(), 1);
    MORVANE_COMPARE_PICTURES(canvas(app.main->activeImage()), picture, Compare);
}

QTEST_MAIN(TestReadAhead)
#include "test_readahead.moc"
