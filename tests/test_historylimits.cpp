// The image window's history at the edge of its memory and its spill file: a step that cannot be
// read back changes nothing and says why.

#include "app/RecoveryKeeper.h"
#include "effects/TileVault.h"
#include "formats/PictureCopy.h"
#include "formats/RecoveryStore.h"
#include "support/AppFixture.h"
#include "support/PictureWords.h"
#include "support/VaultReset.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <fcntl.h>
#include <unistd.h>

using namespace morvane;
using morvane::test::AppFixture;
using morvane::test::randomPicture;

namespace
{

// The spill file the vault writes into: unlinked at once, so it is found among the open files.
int openSpillFile(const QString& folder)
{
    const QByteArray prefix = QFile::encodeName(QDir(folder).canonicalPath() + "/history-");
    const QDir fds("/proc/self/fd");
    for (const QString& name :
         fds.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
        const QByteArray link = QFile::encodeName(fds.filePath(name));
        char target[4096];
        const ssize_t n = ::readlink(link.constData(), target, sizeof target - 1);
        if (n > 0 && QByteArray(target, int(n)).startsWith(prefix))
            return ::open(link.constData(), O_RDWR | O_CLOEXEC);
    }
    return -1;
}

frmImage* windowWith(AppFixture& app, const QImage& picture)
{
    frmImage* w = app.newImage(picture.width(), picture.height());
    w->picImage->setAutoSize(true);
    w->picImage->surface().setPicture(picture);
    w->UpdateUndo();
    return w;
}

void effect(frmImage* w, const char* item)
{
    w->findChild<QAction*>(item)->trigger();
}

} // namespace

class TestHistoryLimits : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void unreadableStepChangesNothing_data();
    void unreadableStepChangesNothing();
    void toldOnceWhenStepsAreGivenUp();
    void toldWhatCanStillBeRedone();

private:
    QTemporaryDir m_spill;
};

void TestHistoryLimits::initTestCase()
{
    TileVault::instance().setSpillFolder(m_spill.path());
}

void TestHistoryLimits::unreadableStepChangesNothing_data()
{
    QTest::addColumn<QString>("harm");
    QTest::addColumn<bool>("redo");
    QTest::addColumn<QString>("message");
    QTest::newRow("file cut short, undo") << "cut" << false << "75 - Path/File access error";
    QTest::newRow("file cut short, redo") << "cut" << true << "75 - Path/File access error";
    QTest::newRow("file damaged, undo") << "damage" << false << "75 - Path/File access error";
    QTest::newRow("no memory, undo") << "memory" << false << "7 - Out of memory";
    QTest::newRow("no memory, redo") << "memory" << true << "7 - Out of memory";
}

void TestHistoryLimits::unreadableStepChangesNothing()
{
    QFETCH(QString, harm);
    QFETCH(bool, redo);
    QFETCH(QString, message);
    test::VaultReset reset;
    TileVault& vault = TileVault::instance();
    vault.setBudgets({1, 0});             // every step goes to the spill file
    vault.setSpillLimit(qint64(1) << 30); // whatever the test machine's disk holds
    AppFixture app;
    frmImage* w = windowWith(app, randomPicture(150, 90, 3));
    effect(w, "mnu90");
    effect(w, "mnuGray");
    effect(w, "mnuHorz");
    if (redo) w->DoUnDo(); // a step to redo
    vault.settle();
    QVERIFY(vault.stats().spilledBytes > 0);

    if (harm == "memory") {
        vault.setReadBackRefused(true);
    } else {
        const int fd = openSpillFile(m_spill.path());
        QVERIFY(fd >= 0);
        const off_t length = ::lseek(fd, 0, SEEK_END);
        if (harm == "cut") {
            QCOMPARE(::ftruncate(fd, length / 2), 0);
        } else {
            const QByteArray junk(int(length), '\x5a');
            QCOMPARE(::pwrite(fd, junk.constData(), size_t(junk.size()), 0), ssize_t(length));
        }
        ::close(fd);
    }
    const QImage shown = w->picImage->surface().image();
    const QSize size = w->picImage->size();
    const int undos = w->undoCount(), redos = w->redoCount();
    w->setDirtyFlag(false);
    app.prompts.messages.clear();

    if (redo)
        w->DoReDo();
    else
        w->DoUnDo();
    QCOMPARE(app.prompts.texts(), QStringList{message});
    const QString details = app.prompts.messages.first().details;
    QVERIFY2(details.endsWith(" Image 1 and its history stay as they are."), qPrintable(details));
    MORVANE_COMPARE_PICTURES(w->picImage->surface().image(), shown, Words);
    MORVANE_COMPARE_PICTURES(w->picImage->surface().picture(), shown, Words);
    QCOMPARE(w->picImage->size(), size);
    QCOMPARE(w->undoCount(), undos);
    QCOMPARE(w->redoCount(), redos);
    QVERIFY(!w->isDirty());
    QCOMPARE(app.command("undo")->isEnabled(), undos > 1);
    QCOMPARE(app.command("redo")->isEnabled(), redos > 0);

    // The picture shown is still a whole one, though its own step may not read back either: the
    // recovery copy takes it from the canvas, and the next change records as usual.
    w->setDirtyFlag(true);
    auto* keeper = app.main->findChild<RecoveryKeeper*>("recoveryKeeper");
    QVERIFY(keeper);
    keeper->copyChangedWindows();
    keeper->store().waitForWrites();
    QVERIFY(!keeper->store().failed("1"));
    QFile copy(QDir(keeper->store().sessionFolder()).filePath("1.mvr"));
    QVERIFY(copy.open(QIODevice::ReadOnly));
    MORVANE_COMPARE_PICTURES(readPictureCopy(copy), shown, Words);
    vault.setReadBackRefused(false);
    effect(w, "mnuVert");
    QCOMPARE(w->undoCount(), undos + 1);
    MORVANE_COMPARE_PICTURES(w->history().current().toImage(), shown.mirrored(false, true), Words);
}

// With no room left on disk for the history, the oldest steps go and the user hears it once,
// with the number of steps that can still be undone.
void TestHistoryLimits::toldOnceWhenStepsAreGivenUp()
{
    test::VaultReset reset;
    TileVault& vault = TileVault::instance();
    vault.setBudgets({400 << 10, 100 << 10}); // room for a few steps of 200 x 150
    vault.setSpillLimit(0);
    AppFixture app;
    frmImage* w = windowWith(app, randomPicture(200, 150, 8));
    const QImage base = w->picImage->surface().picture();
    const char* effects[] = {"mnu90", "mnuHorz", "mnuGray", "mnuVert"};
    for (int i = 0; i < 12; ++i) {
        effect(w, effects[i % 4]);
        QCoreApplication::processEvents();
        vault.settle();
    }
    QVERIFY(w->history().givenUpSteps() > 0);
    QCOMPARE(w->uniqueNum(), 13);
    QCOMPARE(app.prompts.messages.size(), 1);
    const QString text = app.prompts.texts().first();
    QVERIFY2(text.contains("Image 1") && text.contains("oldest steps were given up"),
             qPrintable(text));
    const QRegularExpressionMatch left =
        QRegularExpression("(\\d+) steps? can still be undone").match(text);
    QVERIFY2(left.hasMatch(), qPrintable(text));
    QVERIFY(left.captured(1).toInt() >= 1);
    QVERIFY(left.captured(1).toInt() < 12);

    // More steps give up more, without another word; the base is still there to undo to.
    for (int i = 0; i < 4; ++i)
        effect(w, effects[i]);
    QCoreApplication::processEvents();
    QCOMPARE(app.prompts.messages.size(), 1);
    while (w->undoCount() > 1)
        w->DoUnDo();
    MORVANE_COMPARE_PICTURES(w->picImage->surface().picture(), base, Words);
    QCOMPARE(app.prompts.messages.size(), 1);
}

// A window undone to its start keeps only steps to redo; when another window's changes need the
// room, those go, and the message says so and counts what is left as the buttons do.
void TestHistoryLimits::toldWhatCanStillBeRedone()
{
    test::VaultReset reset;
    TileVault& vault = TileVault::instance();
    vault.setBudgets({400 << 10, 100 << 10});
    vault.setSpillLimit(0);
    AppFixture app;
    frmImage* undone = windowWith(app, randomPicture(200, 150, 21));
    for (const char* item : {"mnu90", "mnuHorz", "mnuGray"})
        effect(undone, item);
    for (int i = 0; i < 3; ++i)
        undone->DoUnDo();
    QCOMPARE(undone->redoCount(), 3);
    frmImage* busy = app.newImage(200, 150, "Image 2");
    busy->picImage->setAutoSize(true);
    for (int i = 0; i < 6 && undone->history().givenUpSteps() == 0; ++i) {
        busy->picImage->surface().setPicture(randomPicture(200, 150, quint32(30 + i)));
        busy->UpdateUndo();
        vault.settle();
    }
    QVERIFY(undone->history().givenUpSteps() > 0);
    QCoreApplication::processEvents();
    QString text;
    for (const QString& t : app.prompts.texts())
        if (t.contains("Image 1")) text = t;
    QVERIFY2(text.contains("the steps it could redo were given up"), qPrintable(text));
    QVERIFY2(!text.contains("oldest"), qPrintable(text));
    const QString left =
        QString("0 steps can still be undone and %1 redone.")
            .arg(undone->redoCount() == 1 ? QStringLiteral("1 step")
                                          : QStringLiteral("%1 steps").arg(undone->redoCount()));
    QVERIFY2(text.endsWith(left), qPrintable(text + " | " + left));
    // The count is what Redo allows, from the toolbar.
    const int redoable = undone->redoCount();
    QVERIFY(redoable > 0);
    app.main->mdiArea()->setActiveSubWindow(undone->subWindow());
    undone->DoUnDo(); // nothing to undo; the buttons show this window
    QAction* redo = app.command("redo");
    for (int i = 0; i < redoable; ++i) {
        QVERIFY(redo->isEnabled());
        QTest::mouseClick(app.main->tbHorz->widgetForAction(redo), Qt::LeftButton);
    }
    QVERIFY(!redo->isEnabled());
    QCOMPARE(undone->undoCount() - 1, redoable);
}

QTEST_MAIN(TestHistoryLimits)
#include "test_historylimits.moc"
