// Whole-picture effects on a 4000 x 3000 and a 50-megapixel picture: the flips, the turns by 90,
// 180 and 270 degrees, grayscale and a brightness or contrast preview pass, beside a plain copy,
// Qt's own QImage::transformed / mirrored / convertToFormat(Grayscale8) and ImageMagick's
// convert, all in one run. Then each command as the user meets it through the image window: the
// effect, its history step and the repaint, and the dialog's preview passes and Ok.
//
// Targets on 4000 x 3000: turns by 90 and 270 within 15 ms, the flips and the half turn within
// 5 ms, grayscale within 6 ms, a preview pass within 8 ms.
//
// Run from a release build: build/bench/bench_effects [--no-magick]

#include "app/Form1.h"
#include "effects/FlipRotate.h"
#include "effects/Grayscale.h"
#include "effects/UndoHistory.h"
#include "effects/mBrightContrast.h"
#include "image/PictureBox.h"
#include "image/frmBrightContrast.h"
#include "image/frmImage.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPixmap>
#include <QProcess>
#include <QPushButton>
#include <QRandomGenerator>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTransform>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <optional>
#include <vector>

using namespace morvane;

namespace
{

double ms(qint64 ns)
{
    return double(ns) / 1e6;
}

// A photo-like picture: smooth gradients with some noise, so no pass can skip work.
QImage makePicture(int w, int h)
{
    QImage img(w, h, QImage::Format_RGB32);
    QRandomGenerator rng(77);
    for (int y = 0; y < h; ++y) {
        auto* line = reinterpret_cast<quint32*>(img.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const quint32 noise = rng.generate() & 0x0F0F0F;
            const quint32 base =
                quint32(x * 200 / w) << 16 | quint32(y * 200 / h) << 8 | quint32((x + y) & 0x7F);
            line[x] = 0xFF000000u | (base + noise);
        }
    }
    return img;
}

// Median of `rounds` timed runs of `work`; `prepare` runs untimed before each.
double timed(int rounds, const std::function<void()>& work,
             const std::function<void()>& prepare = {})
{
    std::vector<double> runs;
    for (int i = 0; i < rounds; ++i) {
        if (prepare) prepare();
        QElapsedTimer t;
        t.start();
        work();
        runs.push_back(ms(t.nsecsElapsed()));
    }
    std::sort(runs.begin(), runs.end());
    return runs[runs.size() / 2];
}

QString findTool(const QString& name)
{
    const QString system = QStandardPaths::findExecutable(name, {QStringLiteral("/usr/bin")});
    return system.isEmpty() ? QStandardPaths::findExecutable(name) : system;
}

bool runTool(const QString& program, const QStringList& args)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.setStandardOutputFile(QProcess::nullDevice());
    p.start(program, args);
    if (!p.waitForFinished(300000)) return false;
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

bool writePpm(const QImage& picture, const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly)) return false;
    const QByteArray header =
        QStringLiteral("P6\n%1 %2\n255\n").arg(picture.width()).arg(picture.height()).toLatin1();
    if (f.write(header) != header.size()) return false;
    QByteArray row(qsizetype(picture.width()) * 3, Qt::Uninitialized);
    for (int y = 0; y < picture.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
        char* out = row.data();
        for (int x = 0; x < picture.width(); ++x) {
            *out++ = char(qRed(line[x]));
            *out++ = char(qGreen(line[x]));
            *out++ = char(qBlue(line[x]));
        }
        if (f.write(row) != row.size()) return false;
    }
    return true;
}

// ImageMagick: the operation's time is a run with it less a run that only reads the picture
// (from its own memory-mapped cache format) and writes nothing.
class Magick
{
public:
    Magick(const QImage& picture, bool enabled, int rounds) : rounds_(rounds)
    {
        convert_ = enabled ? findTool("convert") : QString();
        if (convert_.isEmpty() || !dir_.isValid()) return;
        const QString ppm = dir_.filePath("pic.ppm");
        cache_ = dir_.filePath("pic.mpc");
        if (!writePpm(picture, ppm) || !runTool(convert_, {ppm, cache_})) {
            convert_.clear();
            return;
        }
        QFile::remove(ppm);
        readOnly_ = run({});
    }
    bool available() const { return !convert_.isEmpty() && readOnly_ > 0; }
    // The operation alone, and the whole process run.
    std::pair<double, double> op(const QStringList& args) const
    {
        const double whole = run(args);
        return {std::max(0.0, whole - readOnly_), whole};
    }

private:
    double run(const QStringList& args) const
    {
        bool ok = true;
        const double t = timed(rounds_, [&] {
            ok = runTool(convert_, QStringList{cache_} + args + QStringList{"null:"}) && ok;
        });
        return ok ? t : -1;
    }

    QTemporaryDir dir_;
    QString convert_;
    QString cache_;
    double readOnly_ = -1;
    int rounds_;
};

void line(const char* what, double ours, double copy)
{
    std::printf("  %-34s %8.1f ms   %5.1f copies\n", what, ours, ours / copy);
}

void peerLine(const char* what, double peer, double ours)
{
    std::printf("    %-32s %8.1f ms   Morvane / peer = %.3f\n", what, peer, ours / peer);
}

struct Pass {
    const char* name;
    std::function<void(const QImage&, QImage&)> run;
    std::function<QImage(const QImage&)> qt; // Qt's own way, if it has one
    QStringList magick;                      // convert's arguments
};

void passes(const QImage& pic, bool useMagick)
{
    const bool big = qint64(pic.width()) * pic.height() > 20'000'000;
    const int rounds = big ? 5 : 15;
    std::printf("\n%d x %d (%.1f MP, %.0f MB)\n", pic.width(), pic.height(),
                pic.width() * double(pic.height()) / 1e6, pic.sizeInBytes() / 1048576.0);
    QImage warm(pic.size(), QImage::Format_RGB32);
    warm.fill(0);
    const double copy = timed(rounds, [&] {
        for (int y = 0; y < pic.height(); ++y)
            std::memcpy(warm.scanLine(y), pic.constScanLine(y), size_t(pic.bytesPerLine()));
    });
    const double freshCopy = timed(rounds, [&] { QImage c = pic.copy(); });
    std::printf("  %-34s %8.1f ms   (into fresh memory %.1f ms)\n", "plain copy", copy, freshCopy);

    const std::vector<Pass> all = {
        {"flip left-right",
         [](const QImage& s, QImage& d) { flipPicture(s, d, FlipAxis::LeftRight); },
         [](const QImage& s) { return s.mirrored(true, false); },
         {"-flop"}},
        {"flip top-bottom",
         [](const QImage& s, QImage& d) { flipPicture(s, d, FlipAxis::TopBottom); },
         [](const QImage& s) { return s.mirrored(false, true); },
         {"-flip"}},
        {"rotate 90",
         [](const QImage& s, QImage& d) { rotatePicture(s, d, 90); },
         [](const QImage& s) { return s.transformed(QTransform().rotate(90)); },
         {"-rotate", "90"}},
        {"rotate 180",
         [](const QImage& s, QImage& d) { rotatePicture(s, d, 180); },
         [](const QImage& s) { return s.transformed(QTransform().rotate(180)); },
         {"-rotate", "180"}},
        {"rotate 270",
         [](const QImage& s, QImage& d) { rotatePicture(s, d, 270); },
         [](const QImage& s) { return s.transformed(QTransform().rotate(270)); },
         {"-rotate", "270"}},
        {"grayscale",
         [](const QImage& s, QImage& d) {
             int bits = 0;
             grayscalePicture(s, d, bits);
         },
         [](const QImage& s) { return s.convertToFormat(QImage::Format_Grayscale8); },
         {"-colorspace", "gray"}},
        {"brightness preview (+40)",
         [](const QImage& s, QImage& d) {
             // In place on a buffer of its own; a shared picture (the dialog's left preview)
             // is written into a new buffer in the same pass.
             if (d.size() != s.size()) d = s;
             BrightenPicture(40, d);
         },
         {},
         {"-brightness-contrast", "15x0"}},
        {"contrast preview (s = -20)",
         [](const QImage& s, QImage& d) { ContrastPicture(s, -20, d); },
         {},
         {"-brightness-contrast", "0x20"}},
    };
    const Magick magick(pic, useMagick, big ? 2 : 3);
    for (const Pass& p : all) {
        QImage dst;
        p.run(pic, dst); // the first run takes the buffer; the timed ones reuse it
        const double ours = timed(rounds, [&] { p.run(pic, dst); });
        const double fresh = timed(
            rounds, [&] { p.run(pic, dst); }, [&] { dst = QImage(); });
        line(p.name, ours, copy);
        std::printf("    %-32s %8.1f ms\n", "into fresh memory", fresh);
        if (p.qt) peerLine("Qt", timed(big ? 3 : 5, [&] { QImage r = p.qt(pic); }), fresh);
        if (magick.available()) {
            const auto [op, whole] = magick.op(p.magick);
            std::printf("    %-32s %8.1f ms   Morvane / peer = %.3f  (process %.0f ms)\n",
                        qPrintable("convert " + p.magick.join(' ')), op, fresh / op, whole);
        }
    }
    // The history step every command ends with: a snapshot of a picture that changed everywhere.
    UndoHistory history;
    history.record(pic);
    QImage changed;
    rotatePicture(pic, changed, 180);
    const double step = timed(
        big ? 3 : 7, [&] { history.record(changed); },
        [&] {
            history.deleteCollections();
            history.record(pic);
        });
    line("history step of a changed picture", step, copy);
}

// The commands through the image window and the dialog: effect, history step and repaint.
void commands(const QImage& pic)
{
    const bool big = qint64(pic.width()) * pic.height() > 20'000'000;
    const int rounds = big ? 3 : 7;
    std::printf("\n%d x %d through the image window (effect + history step, then repaint)\n",
                pic.width(), pic.height());
    Form1 main;
    main.start();
    auto* w = new frmImage();
    w->picImage->setAutoSize(true);
    w->picImage->surface().setPicture(pic);
    QMdiSubWindow* sw = main.addImageWindow(w);
    sw->showMaximized();
    main.mdiArea()->setActiveSubWindow(sw);
    w->UpdateUndo();
    QCoreApplication::processEvents();
    const auto fresh = [&] {
        // Each round starts from the same picture with a one-step history, so memory stays flat.
        w->picImage->surface().setPicture(pic);
        w->DeleteCollections();
        w->UpdateUndo();
    };
    for (const char* item : {"mnuHorz", "mnuVert", "mnu90", "mnu180", "mnu270", "mnuGray"}) {
        QAction* a = w->findChild<QAction*>(item);
        const double command = timed(
            rounds, [&] { a->trigger(); }, fresh);
        // What the viewport shows of the canvas, drawn as a repaint draws it.
        const QRect shown =
            QRect(-w->picImage->pos(), w->picHolder->size()).intersected(w->picImage->rect());
        const double paint = timed(rounds, [&] { QPixmap p = w->picImage->grab(shown); });
        std::printf("  %-34s %8.1f ms   + repaint %.1f ms\n", item, command, paint);
    }
    w->findChild<QAction*>("mnuBright")->trigger();
    frmBrightContrast* d = frmBrightContrast::instance();
    d->HScroll1->setValue(40);
    const double bright = timed(rounds, [&] { d->PushButton1->click(); });
    const double contrast = timed(rounds, [&] { d->PushButton10->click(); });
    std::printf("  %-34s %8.1f ms\n", "Change Brightness (preview shown)", bright);
    std::printf("  %-34s %8.1f ms\n", "Change Contrast (preview shown)", contrast);
    fresh();
    QElapsedTimer t;
    t.start();
    d->PushButton2->click();
    std::printf("  %-34s %8.1f ms\n", "Ok (into the picture, history step)", ms(t.nsecsElapsed()));
    w->setDirtyFlag(false);
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;
    qputenv("MORVANE_HOME", home.path().toLocal8Bit());
    qputenv("MORVANE_HOME_PAGE", "");
    QApplication app(argc, argv);
    const bool useMagick = !app.arguments().contains("--no-magick");
    for (const QSize size : {QSize(4000, 3000), QSize(8660, 5774)}) {
        const QImage pic = makePicture(size.width(), size.height());
        passes(pic, useMagick);
        commands(pic);
    }
    return 0;
}
