// Printing for real through CUPS. The test starts a cupsd of its own (its own folders and socket,
// so no system printer is touched) with one queue that keeps each job as a file, makes it
// Morvane's default printer through CUPS_SERVER and PRINTER, prints from the preview's menu and
// looks at the file the queue wrote. Without cupsd the test skips.

#include "print/PrintPage.h"
#include "support/PreviewHelpers.h"
#include "support/TestFiles.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPrinterInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

using namespace morvane;
using namespace morvane::test;

namespace
{

const char* kQueue = "MorvaneTestPDF";

// The backend: every job's document into the folder named by the device address, moved in place
// only once complete, with the job's options beside it.
const char* kBackend = R"(#!/bin/sh
[ $# -eq 0 ] && exit 0
dir=${DEVICE_URI#morvanetest:}
out="$dir/job-$1"
if [ -n "$6" ]; then cat "$6" > "$out.part"; else cat > "$out.part"; fi || exit 1
printf '%s\n' "$5" > "$out.options"
chmod 644 "$out.part" "$out.options"
mv "$out.part" "$out.pdf"
)";

bool writeText(const QString& path, const QString& text, QFile::Permissions permissions = {})
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(text.toUtf8()) != text.toUtf8().size())
        return false;
    f.close();
    return permissions == QFile::Permissions() || f.setPermissions(permissions);
}

class PrivateCups
{
public:
    ~PrivateCups() { stop(); }

    // Empty when cupsd runs; otherwise why it does not.
    QString start()
    {
        const QString cupsd =
            QStandardPaths::findExecutable("cupsd", {"/usr/sbin", "/sbin", "/usr/local/sbin"});
        if (cupsd.isEmpty()) return "cupsd is not installed";
        if (!dir_.isValid()) return "no temporary folder";
        // The queue's jobs run under CUPS's own user: it must reach the output folder.
        QFile::setPermissions(dir_.path(), QFile::Permissions(0x7755));
        const QDir d(dir_.path());
        for (const char* sub : {"root", "spool", "cache", "state", "tmp", "out", "bin/backend"})
            d.mkpath(sub);
        for (const char* open : {"out", "tmp"})
            QFile::setPermissions(d.filePath(open), QFile::Permissions(0x7777));
        QFile::link("/usr/lib/cups/daemon", d.filePath("bin/daemon"));
        QFile::link("/usr/lib/cups/filter", d.filePath("bin/filter"));
        socket_ = d.filePath("cups.sock");
        const bool written =
            writeText(d.filePath("bin/backend/morvanetest"), kBackend,
                      QFile::Permissions(0x7555)) &&
            writeText(d.filePath("root/cupsd.conf"),
                      QString("Listen %1\nLogLevel warn\nBrowsing Off\nWebInterface No\n"
                              "DefaultAuthType None\n<Location />\n  Order allow,deny\n"
                              "  Allow all\n</Location>\n<Policy default>\n  <Limit All>\n"
                              "    Order deny,allow\n  </Limit>\n</Policy>\n")
                          .arg(socket_)) &&
            writeText(d.filePath("root/cups-files.conf"),
                      QString("ServerRoot %1/root\nServerBin %1/bin\nRequestRoot %1/spool\n"
                              "CacheDir %1/cache\nStateDir %1/state\nTempDir %1/tmp\n"
                              "AccessLog %1/access_log\nErrorLog %1/error_log\n"
                              "PageLog %1/page_log\nPrintcap %1/printcap\n"
                              "Sandboxing relaxed\nFatalErrors none\n")
                          .arg(d.path())) &&
            writeText(d.filePath("root/printers.conf"),
                      QString("<DefaultPrinter %1>\nInfo Morvane test queue\n"
                              "DeviceURI morvanetest:%2\nState Idle\nAccepting Yes\n"
                              "Shared No\n</DefaultPrinter>\n")
                          .arg(kQueue, d.filePath("out")));
        if (!written) return "the configuration could not be written";
        cupsd_.setProcessChannelMode(QProcess::MergedChannels);
        cupsd_.start(cupsd, {"-f", "-c", d.filePath("root/cupsd.conf"), "-s",
                             d.filePath("root/cups-files.conf")});
        if (!cupsd_.waitForStarted(10000)) return "cupsd did not start: " + cupsd_.errorString();
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 15000) {
            // cupsd makes its socket once the queue is loaded.
            if (QFileInfo(socket_).exists()) return {};
            if (cupsd_.state() != QProcess::Running)
                return "cupsd stopped: " + QString::fromLocal8Bit(cupsd_.readAll()) +
                       QString::fromLocal8Bit(readFile(d.filePath("error_log")));
            QTest::qWait(100);
        }
        return "cupsd does not answer: " +
               QString::fromLocal8Bit(readFile(d.filePath("error_log")));
    }

    void stop()
    {
        if (cupsd_.state() == QProcess::NotRunning) return;
        cupsd_.terminate();
        if (!cupsd_.waitForFinished(10000)) cupsd_.kill();
        cupsd_.waitForFinished(5000);
    }

    QString socket() const { return socket_; }
    QString outFolder() const { return QDir(dir_.path()).filePath("out"); }
    QString errorLog() const
    {
        return QString::fromLocal8Bit(readFile(QDir(dir_.path()).filePath("error_log")));
    }

private:
    QTemporaryDir dir_;
    QProcess cupsd_;
    QString socket_;
};

} // namespace

class TestPrintCups : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void printsOnDefaultPrinter_data();
    void printsOnDefaultPrinter();

private:
    PrivateCups cups_;
    QString notRunning_;
};

void TestPrintCups::initTestCase()
{
    notRunning_ = cups_.start();
    if (!notRunning_.isEmpty()) return;
    // Before anything asks for printers: the CUPS library reads these once.
    qputenv("CUPS_SERVER", cups_.socket().toLocal8Bit());
    qputenv("PRINTER", kQueue);
    qunsetenv("LPDEST");
    QTRY_COMPARE_WITH_TIMEOUT(QPrinterInfo::defaultPrinter().printerName(), QString(kQueue), 10000);
}

void TestPrintCups::cleanupTestCase()
{
    cups_.stop();
}

void TestPrintCups::printsOnDefaultPrinter_data()
{
    QTest::addColumn<QSize>("pixels");
    QTest::addColumn<bool>("landscape");
    QTest::newRow("upright page in portrait") << QSize(400, 300) << false;
    QTest::newRow("lying page in landscape") << QSize(800, 600) << true;
}

void TestPrintCups::printsOnDefaultPrinter()
{
    if (!notRunning_.isEmpty()) QSKIP(qPrintable("no private CUPS: " + notRunning_));
    QFETCH(QSize, pixels);
    QFETCH(bool, landscape);
    const QDir out(cups_.outFolder());
    const QStringList before = out.entryList({"job-*.pdf"}, QDir::Files);
    AppFixture app;
    quadrantImage(app, pixels);
    frmPrint* preview = pressPrint(app);
    QVERIFY(QTest::qWaitForWindowExposed(preview));
    const PageLayout layout = preview->pageLayout();
    menuItem(preview, "mnuPrint")->trigger();
    QVERIFY2(app.prompts.messages.isEmpty(), qPrintable(app.prompts.texts().join('|')));

    QStringList jobs;
    QTRY_VERIFY2_WITH_TIMEOUT(
        (jobs = out.entryList({"job-*.pdf"}, QDir::Files)).size() == before.size() + 1,
        qPrintable("no job came out of the queue:\n" + cups_.errorLog()), 30000);
    QString job;
    for (const QString& j : jobs)
        if (!before.contains(j)) job = out.filePath(j);
    const QString options = QString::fromLocal8Bit(readFile(job.chopped(4) + ".options"));
    // Letter paper and one copy; the sheet's orientation is the document's own.
    QVERIFY2(options.contains("media=Letter") &&
                 !options.contains(QRegularExpression(R"(\bcopies=([2-9]|\d\d))")),
             qPrintable(options));
    checkLetterPdf(readFile(job), landscape);
    if (!havePdftoppm()) QSKIP("pdftoppm is not installed: the printed pixels are not checked");
    checkPictureOnSheet(renderPdf(job, 40), layout);
}

QTEST_MAIN(TestPrintCups)
#include "test_print_cups.moc"
