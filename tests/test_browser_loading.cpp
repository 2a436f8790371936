// The thumbnail browser while thumbnails are still loading: the busy pointer, closing it or
// changing folder, questions asked meanwhile, files that change, and the program closing.

#include "browser/BrowseLists.h"
#include "browser/frmBrowse.h"
#include "image/BrowserLink.h"
#include "support/BrowserHelpers.h"
#include "support/HookedPrompts.h"

#include <QPointer>
#include <QProgressBar>
#include <QScrollBar>

using namespace morvane;
using namespace morvane::test;

class TestBrowserLoading : public QObject
{
    Q_OBJECT
private slots:
    void busyPointerWhileLoading();
    void closeAndFolderChangeWhileLoading();
    void questionsWhileTheBrowserGoes_data();
    void questionsWhileTheBrowserGoes();
    void filesChangeWhileLoading_data();
    void filesChangeWhileLoading();
    void programClosedWhileLoading();
};

// The busy pointer shows over every part of the browser while thumbnails come, and a click still
// selects; the usual pointers come back once the last is in.
void TestBrowserLoading::busyPointerWhileLoading()
{
    AppFixture app;
    QMap<QString, QImage> big;
    for (int i = 0; i < 24; ++i)
        big[QString("big%1.jpg").arg(i, 2, 10, QChar('0'))] = cubePicture(1600, 1200);
    pictureFolder(app, "busy", big);
    app.command("browse")->trigger();
    frmBrowse* b = frmBrowse::instance();
    QVERIFY(b && b->loadedCount() < 24);
    const QList<QWidget*> parts = {
        b,           b->Drive1,    b->Dir1->viewport(), b->File1->viewport(),
        b->picOuter, b->picHolder, b->VScroll1,         b->tImage(0)};
    for (QWidget* w : parts)
        QVERIFY2(w->cursor().shape() == Qt::BusyCursor, qPrintable(w->objectName()));
    QListWidget* list = b->File1;
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualItemRect(list->item(2)).center());
    QCOMPARE(b->selectedSlot(), 2);
    QVERIFY(b->waitForThumbnails());
    QCOMPARE(b->cursor().shape(), Qt::SplitHCursor);
    for (QWidget* w : parts.mid(1))
        QVERIFY2(w->cursor().shape() == Qt::ArrowCursor, qPrintable(w->objectName()));
}

void TestBrowserLoading::closeAndFolderChangeWhileLoading()
{
    AppFixture app;
    QMap<QString, QImage> big;
    for (int i = 0; i < 24; ++i)
        big[QString("big%1.jpg").arg(i, 2, 10, QChar('0'))] = cubePicture(1600, 1200);
    const QString bigFolder = pictureFolder(app, "big", big);
    const QString small = pictureFolder(app, "small", {{"s.bmp", solid(10, 10, qRgb(9, 9, 9))}});

    // Closing while thumbnails are pending.
    vars().BrowseFolder = bigFolder;
    app.command("browse")->trigger();
    frmBrowse* b = frmBrowse::instance();
    QVERIFY(b && b->loadedCount() < 24);
    QPointer<frmBrowse> gone(b);
    frameOf(b)->close();
    QTRY_VERIFY(!gone);
    QTest::qWait(50);

    // Changing folder while thumbnails are pending: only the new folder's count.
    app.command("browse")->trigger();
    b = frmBrowse::instance();
    QCOMPARE(b->Dir1->path(), bigFolder);
    b->Dir1->setPath(small);
    QVERIFY(b->waitForThumbnails());
    QTest::qWait(100);
    QCOMPARE(b->windowTitle(), QString("Browse: 1 Of 1 Thumbnails Loaded"));
    QCOMPARE(b->thumbPaths(), QStringList{small + "/s.bmp"});
    QCOMPARE(b->tImage(0)->picture().pixel(50, 50), qRgb(9, 9, 9));
    for (int i = 1; i < b->slotCount(); ++i)
        QVERIFY(!b->tImage(i)->isVisible());
}

void TestBrowserLoading::questionsWhileTheBrowserGoes_data()
{
    QTest::addColumn<QString>("question"); // "frames" (thumbnail of an animation), "delete"
    QTest::addColumn<QString>("meanwhile");
    QTest::newRow("frame question, folder changed") << "frames"
                                                    << "folder";
    QTest::newRow("frame question, browser closed") << "frames"
                                                    << "browser";
    QTest::newRow("frame question, program closed") << "frames"
                                                    << "program";
    QTest::newRow("delete question, folder changed") << "delete"
                                                     << "folder";
    QTest::newRow("delete question, browser closed") << "delete"
                                                     << "browser";
    QTest::newRow("delete question, program closed") << "delete"
                                                     << "program";
}

// While a question is up the browser may change folder or go: the answer still acts on the file
// the user was asked about, and nothing of a closed browser is touched afterwards.
void TestBrowserLoading::questionsWhileTheBrowserGoes()
{
    QFETCH(QString, question);
    QFETCH(QString, meanwhile);
    AppFixture app;
    const QString other = pictureFolder(app, "other", {{"z.bmp", solid(10, 10, qRgb(0, 0, 9))}});
    const QString folder = pictureFolder(app, "asked", {{"b.bmp", solid(10, 10, qRgb(0, 9, 0))}});
    writeFile(folder + "/anim.gif",
              animation({solid(16, 16, qRgb(255, 0, 0)), solid(16, 16, qRgb(0, 0, 255))}, true));
    frmBrowse* b = openBrowser(app);
    QCOMPARE(names(b->thumbPaths()), QStringList({"anim.gif", "b.bmp"}));
    QPointer<frmBrowse> browser(b);
    HookedPrompts hooked(app.prompts);
    bool acted = false;
    hooked.beforeMessage = [&] {
        if (std::exchange(acted, true)) return;
        if (meanwhile == "folder") b->Dir1->setPath(other);
        if (meanwhile == "browser") frameOf(b)->close();
        if (meanwhile == "program") app.main->close();
        letClosedWindowsGo();
    };
    const QString asked = folder + "/anim.gif";
    if (question == "frames") {
        app.prompts.answers.enqueue(MsgAnswer::No);
        QTest::mouseDClick(b->tImage(0), Qt::LeftButton);
        QCOMPARE(app.prompts.messages.first().text,
                 QString("This is an anmimated gif file. Do you wish to open all frames?"));
        // The picture asked about opens, whatever the list shows now.
        QList<frmImage*> opened = app.main->imageWindows();
        QCOMPARE(opened.size(), 1);
        QCOMPARE(opened.first()->caption(), asked);
        QCOMPARE(canvas(opened.first()).pixel(8, 8), qRgb(255, 0, 0));
    } else {
        QTest::mouseClick(b->tImage(0), Qt::LeftButton);
        app.prompts.answers.enqueue(MsgAnswer::Yes);
        b->mnuPop->findChild<QAction*>("mnuDelete")->trigger();
        QCOMPARE(app.prompts.messages.first().text,
                 "Okay to delete from hard drive, the file: " + asked);
        QVERIFY(!QFile::exists(asked));
        QVERIFY(QFile::exists(other + "/z.bmp"));
    }
    QCOMPARE(browser.isNull(), meanwhile != "folder");
    if (browser) {
        QCOMPARE(browser->thumbPaths(), QStringList{other + "/z.bmp"});
        QCOMPARE(browser->File1->names(), QStringList{"z.bmp"});
    }
}

void TestBrowserLoading::filesChangeWhileLoading_data()
{
    QTest::addColumn<bool>("added"); // a file saved into the folder, or one deleted from it
    QTest::newRow("file added") << true;
    QTest::newRow("file deleted") << false;
}

// A file saved into or deleted from the folder while its thumbnails still come: the load ends
// when the last one is in, with the caption counting every file shown and the bar put away.
void TestBrowserLoading::filesChangeWhileLoading()
{
    QFETCH(bool, added);
    AppFixture app;
    QMap<QString, QImage> pictures;
    for (int i = 0; i < 12; ++i)
        pictures[QString("p%1.jpg").arg(i, 2, 10, QChar('0'))] = cubePicture(800, 600);
    const QString folder = pictureFolder(app, "busy", pictures);
    app.command("browse")->trigger();
    frmBrowse* b = frmBrowse::instance();
    QVERIFY(b && b->loadedCount() < 12);
    if (added) {
        // What Save As does once the file is written.
        QVERIFY(solid(20, 10, qRgb(0, 200, 0)).save(folder + "/a-new.bmp"));
        browserAddOne();
    } else {
        QVERIFY(QFile::remove(folder + "/p03.jpg"));
        vars().DeletedFilePath = folder + "/p03.jpg";
        browserDeleteOne();
    }
    QVERIFY(b->waitForThumbnails());
    QTest::qWait(50);
    const int count = added ? 13 : 11;
    QCOMPARE(b->thumbPaths().size(), count);
    QCOMPARE(b->windowTitle(), QString("Browse: %1 Of %1 Thumbnails Loaded").arg(count));
    QVERIFY(!b->pBar->isVisible());
    QCOMPARE(b->cursor().shape(), Qt::SplitHCursor);
    for (int i = 0; i < count; ++i)
        QVERIFY2(!b->tImage(i)->picture().isNull(), qPrintable(b->thumbPaths().at(i)));
    if (added) QCOMPARE(b->tImage(0)->picture().pixel(50, 25), qRgb(0, 200, 0));
}

// Quitting while thumbnails are still being decoded: the browser goes with the program and no
// late thumbnail reaches it.
void TestBrowserLoading::programClosedWhileLoading()
{
    AppFixture app;
    QMap<QString, QImage> big;
    for (int i = 0; i < 16; ++i)
        big[QString("q%1.jpg").arg(i, 2, 10, QChar('0'))] = cubePicture(1600, 1200);
    pictureFolder(app, "quit", big);
    app.command("browse")->trigger();
    QPointer<frmBrowse> b = frmBrowse::instance();
    QVERIFY(b && b->loadedCount() < 16);
    app.main->close();
    QTRY_VERIFY(b.isNull());
    QVERIFY(!app.main->isVisible());
    QTest::qWait(100);
}

QTEST_MAIN(TestBrowserLoading)
#include "test_browser_loading.moc"
