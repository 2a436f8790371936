// Painting figures on a 4000 x 3000 canvas through the pointer engine the canvas events reach:
// 1,000 brush moves of width 20 and 200 spray dabs (steps 10, width 30), with the time and the
// pixels repainted per event. Run from a release build.

#include "app/ColorPanel.h"
#include "app/Form1.h"
#include "app/Toolbars.h"
#include "image/PictureBox.h"
#include "image/frmImage.h"
#include "tools/CanvasEngine.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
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

// The first three are averages over the moves of one stroke; the press and the release happen once
// and are kept as single times.
struct Figures {
    double handlerMs = 0; // the move handlers alone
    double totalMs = 0;   // with the repaint they cause
    double painted = 0;   // pixels repainted per event
    double pressMs = 0;
    double releaseMs = 0;
};

// A random walk inside the visible part of the canvas, so the view does not scroll.
Figures replay(frmImage* image, int events)
{
    CanvasEngine* engine = image->engine();
    PictureBox* canvas = image->picImage;
    const QSize view = image->picHolder->size();
    // The fixed seed repeats the same steps, so with an unchanged view the spray run follows the
    // start of the brush run's path.
    std::mt19937 rng(11);
    std::uniform_int_distribution<int> step(-12, 12);
    int x = view.width() / 2, y = view.height() / 2;
    Figures f;
    QElapsedTimer t;
    t.start();
    engine->mouseDown(1, 0, x, y);
    QCoreApplication::processEvents();
    f.pressMs = ms(t.nsecsElapsed());
    // Cleared after the press has been repainted, so the pixel count covers the moves alone.
    canvas->resetPaintedPixels();
    qint64 handlerNs = 0, totalNs = 0;
    for (int i = 0; i < events; ++i) {
        // Keeps the pointer 40 pixels inside the view; std::clamp needs its bounds in order, so
        // the view must be at least 80 pixels wide and high.
        x = std::clamp(x + step(rng), 40, view.width() - 40);
        y = std::clamp(y + step(rng), 40, view.height() - 40);
        t.restart();
        engine->mouseMove(1, 0, x, y);
        // The timer runs on between the two readings, so the total contains the handler: 0.1 ms of
        // handling and 0.3 ms of events add 0.1 to this sum and 0.4 to the other.
        handlerNs += t.nsecsElapsed();
        QCoreApplication::processEvents();
        totalNs += t.nsecsElapsed();
    }
    f.handlerMs = ms(handlerNs) / events;
    f.totalMs = ms(totalNs) / events;
    // Read before the release, which keeps the release's repaint out of the average.
    f.painted = double(canvas->paintedPixels()) / events;
    t.restart();
    engine->mouseUp(1, 0, x, y);
    QCoreApplication::processEvents();
    f.releaseMs = ms(t.nsecsElapsed());
    return f;
}

void report(const char* what, const Figures& f, double target)
{
    // The verdict judges the time with the repaint, and a value equal to the target counts as
    // over.
    std::printf("%s: %.4f ms per event in the handler, %.4f ms with its repaint (target < %.1f ms: "
                "%s)\n",
                what, f.handlerMs, f.totalMs, target, verdict(f.totalMs, target));
    // 1,200 pixels per event, for instance, are 0.01 % of the picture's 12,000,000.
    std::printf("  repainted per event: %.0f pixels (%.4f %% of the picture); press %.1f ms, "
                "release with its undo step %.1f ms\n",
                f.painted, 100.0 * f.painted / (double(kW) * kH), f.pressMs, f.releaseMs);
}

} // namespace

int main(int argc, char** argv)
{
    QTemporaryDir home;
    // Set before the application and the main window exist, so start-up code that reads it finds
    // the temporary folder.
    qputenv("MORVANE_HOME", home.path().toLocal8Bit());
    QApplication app(argc, argv);
    Form1 main;
    main.start();
    auto* image = new frmImage();
    image->picImage->surface().resize(kW, kH);
    image->picImage->surface().Cls();
    QMdiSubWindow* sw = main.addImageWindow(image);
    sw->showMaximized();
    main.mdiArea()->setActiveSubWindow(sw);
    // Lets the maximized layout take effect, since replay takes its bounds from picHolder's size.
    QCoreApplication::processEvents();
    image->UpdateUndo();
    std::printf("canvas %d x %d, view %d x %d\n", kW, kH, image->picHolder->width(),
                image->picHolder->height());

    ColorPanel* panel = main.Picture1;
    main.tbVertButtonClick(buttonByKey(main.tbVert, "brush"));
    panel->txtDrawWidth->setText("20");
    report("brush move, width 20", replay(image, 1000), 0.5);

    main.tbVertButtonClick(buttonByKey(main.tbVert, "spray"));
    panel->txtDrawWidth->setText("30");
    panel->txtS->setText("10");
    report("spray dab, width 30, steps 10, pressure 50", replay(image, 200), 2.0);
    image->setDirtyFlag(false);
    return 0;
}
