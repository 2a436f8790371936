// Selection and clipboard figures on a 4000 x 3000 photo-like picture: one move step of a
// 2000 x 1500 floating paste and of a moved selection (restore and draw, with the repaint), a
// brush move inside a Select All frame against one without a frame, Copy of the whole picture
// and Paste as New Image back, and what another program waits for when it asks for the copy as
// PNG or BMP. Run from a release build.

#include "BenchCommon.h"
#include "app/ColorPanel.h"
#include "app/Form1.h"
#include "app/Toolbars.h"
#include "image/PictureBox.h"
#include "image/frmImage.h"
#include "tools/CanvasEngine.h"
#include "tools/ClipboardPicture.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMimeData>
#include <QTemporaryDir>
#include <QToolBar>
#include <algorithm>
#include <cstdio>
#include <random>

using namespace morvane;

namespace
{

constexpr int kW = 4000, kH = 3000;

double ms(qint64 ns)
{
    return double(ns) / 1e6;
}

const char* verdict(double value, double target)
{
    return value < target ? "ok" : "OVER TARGET";
}

struct Steps {
    double handlerMs = 0;
    double totalMs = 0;
};

// A random walk of the pointer from a start point, the press held.
Steps walk(frmImage* image, QPoint start, int events, int reach)
{
    CanvasEngine* engine = image->engine();
    std::mt19937 rng(5);
    std::uniform_int_distribution<int> step(-8, 8);
    int x = start.x(), y = start.y();
    engine->mouseDown(1, 0, x, y);
    QCoreApplication::processEvents();
    QElapsedTimer t;
    qint64 handlerNs = 0, totalNs = 0;
    for (int i = 0; i < events; ++i) {
        x = std::clamp(x + step(rng), start.x() - reach, start.x() + reach);
        y = std::clamp(y + step(rng), start.y() - reach, start.y() + reach);
        t.restart();
        engine->mouseMove(1, 0, x, y);
        handlerNs += t.nsecsElapsed();
        QCoreApplication::processEvents();
        totalNs += t.nsecsElapsed();
    }
    engine->mouseUp(1, 0, x, y);
    QCoreApplication::processEvents();
    return {ms(handlerNs) / events, ms(totalNs) / events};
}

void report(const char* what, const Steps& s, double target)
{
    std::printf("%s: %.3f ms per move in the handler, %.3f ms with its repaint (target < %.1f "
                "ms: %s)\n",
                what, s.handlerMs, s.totalMs, target, verdict(s.totalMs, target));
}

double timeIt(const std::function<void()>& work)
{
    QElapsedTimer t;
    t.start();
    work();
    QCoreApplication::processEvents();
    return ms(t.nsecsElapsed());
}

QByteArray encode(const QImage& img, const char* format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    img.save(&buffer, format);
    return bytes;
}

} // namespace

int main(int argc, char** argv)
{
    QTemporaryDir home;
    qputenv("MORVANE_HOME", home.path().toLocal8Bit());
    QApplication app(argc, argv);
    Form1 main;
    main.start();
    auto* image = new frmImage();
    image->picImage->surface().setPicture(bench::photoLike(kW, kH));
    image->picImage->surface().resize(kW, kH);
    image->picImage->surface().Cls();
    image->picImage->surface().commit();
    QMdiSubWindow* sw = main.addImageWindow(image);
    sw->showMaximized();
    main.mdiArea()->setActiveSubWindow(sw);
    QCoreApplication::processEvents();
    image->UpdateUndo();
    std::printf("canvas %d x %d, view %d x %d\n", kW, kH, image->picHolder->width(),
                image->picHolder->height());

    // A floating paste of 2000 x 1500, and a selection of that size moved as a copy.
    putClipboardPicture(bench::photoLike(2000, 1500).mirrored(true, false));
    image->FilePasteNewSelection();
    report("move step of a 2000 x 1500 floating paste", walk(image, QPoint(300, 300), 300, 120),
           5.0);
    main.tbVertButtonClick(buttonByKey(main.tbVert, "ants"));
    CanvasEngine* engine = image->engine();
    engine->mouseDown(1, 0, 100, 100);
    engine->mouseMove(1, 0, 1100, 900);
    engine->mouseMove(1, 0, 2100, 1600);
    engine->mouseUp(1, 0, 2100, 1600);
    report("move step of a 2000 x 1500 selection (Float Selection)",
           walk(image, QPoint(300, 300), 300, 120), 5.0);

    // The brush inside a Select All frame, and without a frame.
    ColorPanel* panel = main.Picture1;
    image->FileSelectAll();
    main.tbVertButtonClick(buttonByKey(main.tbVert, "brush"));
    panel->txtDrawWidth->setText("20");
    const QSize view = image->picHolder->size();
    // Each walk starts over pixels of the photo no stroke has covered yet. The colour readout
    // shows the canvas under the pointer: inside a frame the stroke paints the buffer, so the
    // readout follows the photo and changes on nearly every move; without a frame the pointer
    // mostly sits on the brush's own colour. The floor below, a move with no button held over
    // the photo, is what the readout and the status bar cost per move.
    const QPoint left(view.width() / 2 - 180, view.height() / 2);
    const QPoint right(view.width() / 2 + 180, view.height() / 2);
    QElapsedTimer t;
    t.start();
    image->picImage->resetPaintedPixels();
    image->picTemp->resetPaintedPixels();
    const Steps inside = walk(image, left, 1000, 120);
    std::printf("  repainted per move: canvas %.0f, buffer %.0f pixels\n",
                image->picImage->paintedPixels() / 1000.0,
                image->picTemp->paintedPixels() / 1000.0);
    std::printf("  (the stroke inside the frame with its press and release: %.1f ms in all)\n",
                ms(t.nsecsElapsed()));
    report("brush move, width 20, inside a Select All frame", inside, 0.5);
    image->FileSelectNone();
    main.tbVertButtonClick(buttonByKey(main.tbVert, "brush"));
    image->picImage->resetPaintedPixels();
    const Steps outside = walk(image, right, 1000, 120);
    std::printf("  repainted per move without a frame: canvas %.0f pixels\n",
                image->picImage->paintedPixels() / 1000.0);
    report("brush move, width 20, no frame", outside, 0.5);
    {
        CanvasEngine* engine = image->engine();
        std::mt19937 rng(7);
        std::uniform_int_distribution<int> step(-8, 8);
        const QPoint start(view.width() / 2, view.height() / 2 - 200);
        int x = start.x(), y = start.y();
        QElapsedTimer hover;
        qint64 handlerNs = 0, totalNs = 0;
        for (int i = 0; i < 1000; ++i) {
            x = std::clamp(x + step(rng), start.x() - 120, start.x() + 120);
            y = std::clamp(y + step(rng), start.y() - 120, start.y() + 120);
            hover.restart();
            engine->mouseMove(0, 0, x, y);
            handlerNs += hover.nsecsElapsed();
            QCoreApplication::processEvents();
            totalNs += hover.nsecsElapsed();
        }
        std::printf("  the floor: a move with no button held over the photo, %.3f ms in the "
                    "handler, %.3f ms with its repaint\n",
                    ms(handlerNs) / 1000, ms(totalNs) / 1000);
    }

    // Copy of the whole picture, and Paste as New Image back.
    image->FileSelectAll();
    const double copyMs = timeIt([&] { image->FileCopy(); });
    std::printf("Copy of %d x %d to the clipboard: %.1f ms (target < 150 ms: %s)\n", kW, kH, copyMs,
                verdict(copyMs, 150));
    const double pasteMs = timeIt([&] { image->FilePasteNewImage(); });
    std::printf("Paste as New Image of %d x %d: %.1f ms with its window and first history step "
                "(target < 150 ms: %s)\n",
                kW, kH, pasteMs, verdict(pasteMs, 150));

    // What another program waits for: the copy encoded in the type it asks for, as the clipboard
    // hands it over, against Qt's own PNG writer at its default level.
    const QMimeData* ours = QGuiApplication::clipboard()->mimeData();
    QByteArray png, bmp, qtPng;
    const double pngMs = timeIt([&] { png = ours->data("image/png"); });
    const double bmpMs = timeIt([&] { bmp = ours->data("image/bmp"); });
    const QImage copied = QGuiApplication::clipboard()->image();
    const double qtPngMs = timeIt([&] { qtPng = encode(copied, "PNG"); });
    std::printf("another program asking for the copy: image/png %.1f ms (%.1f MB), image/bmp %.1f "
                "ms (%.1f MB); Qt's default PNG level would take %.1f ms (%.1f MB)\n",
                pngMs, png.size() / 1e6, bmpMs, bmp.size() / 1e6, qtPngMs, qtPng.size() / 1e6);
    // And a PNG another program offers, pasted as a new image.
    auto* offered = new QMimeData;
    offered->setData("image/png", png);
    QGuiApplication::clipboard()->setMimeData(offered);
    const double foreignMs = timeIt([&] { image->FilePasteNewImage(); });
    std::printf("Paste as New Image of another program's %d x %d PNG: %.1f ms (decoding "
                "included)\n",
                kW, kH, foreignMs);
    for (frmImage* w : main.imageWindows())
        w->setDirtyFlag(false);
    return 0;
}
