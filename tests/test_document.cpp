// The picture document without a window: whole-picture commands through apply, the history's
// undo and redo of them, Dirty, and the magnified view folded back into each step.

#include "document/Magnify.h"
#include "document/PictureDocument.h"
#include "effects/TileVault.h"
#include "support/PictureDiff.h"
#include "support/PictureWords.h"
#include "support/VaultReset.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace morvane;
using morvane::test::PictureRule;
using morvane::test::randomPicture;

namespace
{

// A document showing `start` as its first step, as a new window has it.
void open(PictureDocument& doc, const QImage& start)
{
    takeWithSize(doc.canvas(), start);
    doc.record();
}

QImage shown(PictureDocument& doc)
{
    return doc.canvas().image();
}

// A command that hands back a fixed picture and counts its runs.
PictureCompute giving(const QImage& result, int* runs = nullptr)
{
    return [result, runs](const QImage&, QImage& out) {
        if (runs) ++*runs;
        out = result;
        return RaisedError{};
    };
}

} // namespace

class TestDocument : public QObject
{
    Q_OBJECT
private slots:
    void applyIsOneStep_data();
    void applyIsOneStep();
    void refusedWhileBusyOrWriting_data();
    void refusedWhileBusyOrWriting();
    void failedCommandChangesNothing();
    void busyThroughTheWorkOnly();
    void drawnStepsUndoToTheBase();
    void magnifiedStepIsTheTruePicture();
    void unreadableStepChangesNothing_data();
    void unreadableStepChangesNothing();

private:
    QTemporaryDir m_spill;
};

void TestDocument::applyIsOneStep_data()
{
    QTest::addColumn<QSize>("resultSize");
    QTest::newRow("same size (an effect)") << QSize(9, 6);
    QTest::newRow("larger (a resize)") << QSize(20, 13);
    QTest::newRow("smaller (a crop)") << QSize(3, 2);
    QTest::newRow("turned") << QSize(6, 9);
}

void TestDocument::applyIsOneStep()
{
    QFETCH(QSize, resultSize);
    PictureDocument doc;
    const QImage start = randomPicture(9, 6, 1);
    open(doc, start);
    QVERIFY(!doc.isDirty());
    const QImage result = randomPicture(resultSize.width(), resultSize.height(), 2);
    // The command sees the canvas as it is.
    QImage seen;
    const PictureDocument::ApplyResult r = doc.apply([&](const QImage& canvas, QImage& out) {
        seen = canvas.copy();
        out = result;
        return RaisedError{};
    });
    QVERIFY(r.done());
    QVERIFY(!r.viewRemade);
    MORVANE_COMPARE_PICTURES(seen, start, Words);
    // The canvas takes the result with its size, committed; the work buffer holds it too.
    QCOMPARE(doc.canvas().size(), resultSize);
    MORVANE_COMPARE_PICTURES(shown(doc), result, Words);
    MORVANE_COMPARE_PICTURES(doc.canvas().picture(), result, Words);
    MORVANE_COMPARE_PICTURES(doc.work().picture(), result, Words);
    QVERIFY(doc.isDirty());
    QCOMPARE(doc.undoCount(), 2);
    QCOMPARE(doc.history().uniqueNum(), 2);
    QVERIFY(doc.changedSinceRecord().isEmpty());

    // Undo brings the start back with its size; Dirty stays, as undo never touches it.
    const PictureDocument::StepOutcome back = doc.undo();
    QVERIFY(back.hadStep && back.shown && back.canvasSet);
    QCOMPARE(doc.canvas().size(), start.size());
    MORVANE_COMPARE_PICTURES(shown(doc), start, Words);
    QVERIFY(doc.isDirty());
    QCOMPARE(doc.undoCount(), 1);
    QCOMPARE(doc.redoCount(), 1);
    // The base cannot be undone.
    QVERIFY(!doc.undo().hadStep);
    MORVANE_COMPARE_PICTURES(shown(doc), start, Words);

    const PictureDocument::StepOutcome again = doc.redo();
    QVERIFY(again.hadStep && again.shown);
    QCOMPARE(doc.canvas().size(), resultSize);
    MORVANE_COMPARE_PICTURES(shown(doc), result, Words);
    QCOMPARE(doc.redoCount(), 0);
    const PictureDocument::StepOutcome none = doc.redo();
    QVERIFY(!none.hadStep && none.hadCurrent);
}

void TestDocument::refusedWhileBusyOrWriting_data()
{
    QTest::addColumn<bool>("busy");
    QTest::addColumn<bool>("writing");
    QTest::newRow("busy") << true << false;
    QTest::newRow("writing") << false << true;
    QTest::newRow("both") << true << true;
}

void TestDocument::refusedWhileBusyOrWriting()
{
    QFETCH(bool, busy);
    QFETCH(bool, writing);
    PictureDocument doc;
    const QImage start = randomPicture(5, 4, 3);
    open(doc, start);
    doc.setBusy(busy);
    doc.setWriting(writing);
    int runs = 0;
    bool started = false;
    const PictureDocument::ApplyResult r =
        doc.apply(giving(randomPicture(5, 4, 4), &runs), [&] { started = true; });
    QCOMPARE(r.outcome, PictureDocument::Outcome::Refused);
    QCOMPARE(runs, 0);
    QVERIFY(!started);
    MORVANE_COMPARE_PICTURES(shown(doc), start, Words);
    QCOMPARE(doc.undoCount(), 1);
    QVERIFY(!doc.isDirty());
    // The flags stay as their owners set them.
    QCOMPARE(doc.isBusy(), busy);
    QCOMPARE(doc.isWriting(), writing);
}

void TestDocument::failedCommandChangesNothing()
{
    PictureDocument doc;
    const QImage start = randomPicture(6, 5, 5);
    open(doc, start);
    const PictureDocument::ApplyResult r = doc.apply([](const QImage&, QImage& out) {
        out = randomPicture(2, 2, 6); // a half-made result is not taken
        return outOfMemory();
    });
    QCOMPARE(r.outcome, PictureDocument::Outcome::Failed);
    QCOMPARE(r.error.message(), QString("Error # 7 Out of memory"));
    MORVANE_COMPARE_PICTURES(shown(doc), start, Words);
    QVERIFY(doc.work().picture().isNull());
    QCOMPARE(doc.undoCount(), 1);
    QVERIFY(!doc.isDirty());
    QVERIFY(!doc.isBusy());
    // The next command is taken.
    QVERIFY(doc.apply(giving(randomPicture(6, 5, 7))).done());
}

void TestDocument::busyThroughTheWorkOnly()
{
    PictureDocument doc;
    open(doc, randomPicture(4, 4, 8));
    bool busyAtStart = false, busyInWork = false, nestedRefused = false;
    const PictureDocument::ApplyResult r = doc.apply(
        [&](const QImage&, QImage& out) {
            busyInWork = doc.isBusy();
            // No other command lands on a half-made picture.
            nestedRefused = doc.apply(giving(randomPicture(2, 2, 9))).outcome ==
                            PictureDocument::Outcome::Refused;
            out = randomPicture(4, 4, 10);
            return RaisedError{};
        },
        [&] { busyAtStart = doc.isBusy(); });
    QVERIFY(r.done());
    QVERIFY(busyAtStart && busyInWork && nestedRefused);
    QVERIFY(!doc.isBusy());
    QCOMPARE(doc.undoCount(), 2);
}

void TestDocument::drawnStepsUndoToTheBase()
{
    PictureDocument doc;
    const QImage start = randomPicture(70, 70, 11);
    open(doc, start);
    DrawingSurface& canvas = doc.canvas();
    canvas.Line(2, 2, 60, 60, rgb24(255, 0, 0));
    QVERIFY(doc.changedSinceRecord().contains(QRect(2, 2, 59, 59)));
    doc.record();
    const QImage drawn = canvas.picture();
    QVERIFY(doc.apply(giving(randomPicture(70, 70, 12))).done());
    QCOMPARE(doc.undoCount(), 3);
    // Tools set Dirty themselves; recording never does.
    QVERIFY(doc.isDirty());
    doc.setDirty(false);
    doc.undo();
    MORVANE_COMPARE_PICTURES(shown(doc), drawn, Words);
    doc.undo();
    MORVANE_COMPARE_PICTURES(shown(doc), start, Words);
    QVERIFY(!doc.isDirty());
    // Drawn over after an undo: the canvas no longer holds the step, and the redo is whole.
    canvas.PSet(1, 1, rgb24(0, 0, 255));
    QVERIFY(doc.redo().shown);
    MORVANE_COMPARE_PICTURES(shown(doc), drawn, Words);
}

void TestDocument::magnifiedStepIsTheTruePicture()
{
    PictureDocument doc;
    const QImage start = randomPicture(6, 4, 13);
    open(doc, start);
    // Magnified by 2: picOrig keeps the true picture, the canvas shows the view.
    doc.original().setAutoSize(true);
    doc.original().setPicture(start);
    doc.original().commit();
    QVERIFY(doc.canvas().tryResize(12, 8));
    showMagnified(doc.canvas(), start, 2);
    doc.setMagnified(true, 2);
    QSignalSpy magnified(&doc, &PictureDocument::magnifiedChanged);
    // A 2 x 2 block of the view is one picture pixel.
    doc.canvas().Line(4, 2, 5, 3, rgb24(0, 255, 0), LineMode::BoxFilled);
    doc.setDirty();
    QVERIFY(!doc.record());
    QImage expected = start.copy();
    expected.setPixel(2, 1, qRgb(0, 255, 0));
    MORVANE_COMPARE_PICTURES(doc.history().current().toImage(), expected, Rgb32Words);
    QCOMPARE(doc.canvas().size(), QSize(12, 8));

    // Undo shows the start magnified, made again from the step at the same factor.
    QVERIFY(doc.undo().shown);
    QCOMPARE(doc.canvas().size(), QSize(12, 8));
    MORVANE_COMPARE_PICTURES(doc.original().picture(), start, Rgb32Words);
    QCOMPARE(doc.canvas().Point(4, 2), fromQRgb(start.pixel(2, 1)));
    QVERIFY(doc.isMagnified());
    QCOMPARE(doc.magnifyFactor(), 2.0);
    QCOMPARE(magnified.count(), 1);

    // A canvas resized to a size the factor does not divide is made again from the step.
    QVERIFY(doc.canvas().tryResize(13, 8));
    QVERIFY(doc.record());
    QCOMPARE(doc.canvas().size(), magnifiedSize(doc.original().size(), 2));
}

void TestDocument::unreadableStepChangesNothing_data()
{
    QTest::addColumn<bool>("redo");
    QTest::newRow("undo") << false;
    QTest::newRow("redo") << true;
}

void TestDocument::unreadableStepChangesNothing()
{
    QFETCH(bool, redo);
    test::VaultReset reset;
    TileVault& vault = TileVault::instance();
    vault.setSpillFolder(m_spill.path());
    vault.setBudgets({1, 0});             // every step goes to the spill file
    vault.setSpillLimit(qint64(1) << 30); // whatever the test machine's disk holds
    PictureDocument doc;
    open(doc, randomPicture(150, 90, 14));
    QVERIFY(doc.apply(giving(randomPicture(90, 150, 15))).done());
    QVERIFY(doc.apply(giving(randomPicture(90, 150, 16))).done());
    if (redo) QVERIFY(doc.undo().shown);
    vault.settle();
    QVERIFY(vault.stats().spilledBytes > 0);
    vault.setReadBackRefused(true);
    // A paste floating over the canvas: the canvas gets its committed picture back.
    const QImage committed = doc.canvas().picture();
    doc.canvas().PSet(3, 3, rgb24(1, 2, 3));
    const int undos = doc.undoCount(), redos = doc.redoCount();

    const PictureDocument::StepOutcome step = redo ? doc.redo() : doc.undo();
    QVERIFY(step.hadStep && !step.shown);
    QVERIFY(step.canvasSet);
    QCOMPARE(step.failure.trouble, ChunkTrouble::OutOfMemory);
    MORVANE_COMPARE_PICTURES(doc.canvas().image(), committed, Words);
    QCOMPARE(doc.undoCount(), undos);
    QCOMPARE(doc.redoCount(), redos);
}

QTEST_MAIN(TestDocument)
#include "test_document.moc"
