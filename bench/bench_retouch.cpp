// The retouch brushes on a 4000 x 3000 photo through the pointer engine the canvas events reach:
// soften dabs of width 50 with 100 steps, and clone stamps of width 50, with the time and the
// pixels repainted per event. Run from a release build.

#include "BenchCommon.h"
#include "app/ColorPanel.h"
#include "app/Form1.h"
#include "app/Toolbars.h"
#include "image/PictureBox.h"
#include "image/frmImage.h"
#include "tools/CanvasEngine.h"
#include "tools/SimplePaints.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QStatusBar>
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

struct Figures {
    double handlerMs = 0; // the move handlers alone
    double totalMs = 0;   // with the repaint they cause
    double painted = 0;   // pixels repainted per event
    double pressMs = 0;
    double releaseMs = 0;
};

// A left stroke on a random walk inside the visible part of the canvas, so the view does not
// scroll.
Figures stroke(frmImage* image, int events)
{
    CanvasEngine* engine = image->engine();
    PictureBox* canvas = image->picImage;
    const QSize view = image->picHolder->size();
    std::mt19937 rng(5);
    std::uniform_int_distribution<int> step(-9, 9);
    int x = view.width() / 2, y = view.height() / 2;
    Figures f;
    QElapsedTimer t;
    t.start();
    engine->mouseDown(1, 0, x, y);
    QCoreApplication::processEvents();
    f.pressMs = ms(t.nsecsElapsed());
    canvas->resetPaintedPixels();
    qint64 handlerNs = 0, totalNs = 0;
    for (int i = 0; i < events; ++i) {
        x = std::clamp(x + step(rng), 60, view.width() - 60);
        y = std::clamp(y + step(rng), 60, view.height() - 60);
        t.restart();
        engine->mouseMove(1, 0, x, y);
        handlerNs += t.nsecsElapsed();
        QCoreApplication::processEvents();
        totalNs += t.nsecsElapsed();
    }
    f.handlerMs = ms(handlerNs) / events;
    f.totalMs = ms(totalNs) / events;
    f.painted = double(canvas->paintedPixels()) / events;
    t.restart();
    engine->mouseUp(1, 0, x, y);
    QCoreApplication::processEvents();
    f.releaseMs = ms(t.nsecsElapsed());
    return f;
}

void report(const char* what, const Figures& f, double target)
{
    std::printf("%s: %.4f ms per event in the handler, %.4f ms with its repaint (target < %.1f ms: "
                "%s)\n",
                what, f.handlerMs, f.totalMs, target, f.totalMs < target ? "ok" : "OVER TARGET");
    std::printf("  repainted per event: %.0f pixels (%.4f %% of the picture); press %.1f ms, "
                "release with its undo step %.1f ms\n",
                f.painted, 100.0 * f.painted / (double(kW) * kH), f.pressMs, f.releaseMs);
}

void chooseKind(Form1& main, const QString& kind)
{
    main.tbVertButtonClick(buttonByKey(main.tbVert, "retouch"));
    QComboBox* list = main.Picture1->cboRetouch;
    list->setCurrentIndex(list->findText(kind));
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
    image->picImage->surface().adoptImage(bench::photoLike(kW, kH));
    QMdiSubWindow* sw = main.addImageWindow(image);
    sw->showMaximized();
    main.mdiArea()->setActiveSubWindow(sw);
    QCoreApplication::processEvents();
    image->UpdateUndo();
    std::printf("canvas %d x %d, view %d x %d\n", kW, kH, image->picHolder->width(),
                image->picHolder->height());

    ColorPanel* panel = main.Picture1;
    chooseKind(main, "Soften");
    panel->txtDrawWidth->setText("50");
    panel->txtS->setText("100");
    report("soften dab, width 50, steps 100", stroke(image, 300), 1.0);
    {
        DrawingSurface& surface = image->picImage->surface();
        QElapsedTimer t;
        t.start();
        for (int i = 0; i < 300; ++i)
            SoftenPaint(surface, 500 + i, 400, 25, 100);
        qint64 paintNs = t.nsecsElapsed();
        t.restart();
        for (int i = 0; i < 300; ++i)
            surface.commitTouched();
        std::printf("  the dab's pixel work alone %.4f ms, its commit %.4f ms\n", ms(paintNs) / 300,
                    ms(t.nsecsElapsed()) / 300);
        // What every move costs with no button held: the status bar, the colour under the
        // pointer and the marker, with their repaint.
        CanvasEngine* engine = image->engine();
        t.restart();
        for (int i = 0; i < 300; ++i) {
            engine->mouseMove(0, 0, 200 + i % 50, 200 + i % 7);
            QCoreApplication::processEvents();
        }
        std::printf("  a move with no button held, with its repaint %.4f ms\n",
                    ms(t.nsecsElapsed()) / 300);
    }

    chooseKind(main, "Clone");
    CanvasEngine* engine = image->engine();
    engine->mouseDown(2, 0, 100, 100);
    engine->mouseUp(2, 0, 100, 100);
    QCoreApplication::processEvents();
    report("clone stamp, width 50", stroke(image, 1000), 0.2);
    // Most of an event's repaint is the colour readout and the status bar, which every move
    // rewrites whatever the tool: without them shown, what is left is the stamp and the canvas's
    // own repaint of the squares it touched.
    panel->FrColor->hide();
    main.statusBar()->hide();
    engine->mouseDown(2, 0, 100, 100);
    engine->mouseUp(2, 0, 100, 100);
    QCoreApplication::processEvents();
    report("clone stamp, width 50, readout and status bar hidden", stroke(image, 1000), 0.2);
    chooseKind(main, "Soften");
    report("soften dab, width 50, steps 100, readout and status bar hidden", stroke(image, 300),
           1.0);
    image->setDirtyFlag(false);
    return 0;
}
