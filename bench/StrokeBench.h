#pragma once
// What the stroke benchmarks share: a 4000 x 3000 picture in a maximized image window of a real
// main window, and strokes replayed through the pointer engine the canvas events reach, timed per
// event with and without the repaint they cause.

#include "app/Form1.h"
#include "image/PictureBox.h"
#include "image/frmImage.h"
#include "tools/CanvasEngine.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <algorithm>
#include <cstdio>
#include <random>

namespace morvane::bench
{

inline double ms(qint64 ns)
{
    return double(ns) / 1e6;
}

inline const char* verdict(double value, double target)
{
    return value < target ? "ok" : "OVER TARGET";
}

// Shows an image window, its picture already set, maximized with its first history step, as
// Open leaves it.
inline frmImage* showMaximized(Form1& main, frmImage* image)
{
    QMdiSubWindow* sw = main.addImageWindow(image);
    sw->showMaximized();
    main.mdiArea()->setActiveSubWindow(sw);
    QCoreApplication::processEvents();
    image->UpdateUndo();
    const QSize picture = image->picImage->surface().size();
    std::printf("canvas %d x %d, view %d x %d\n", picture.width(), picture.height(),
                image->picHolder->width(), image->picHolder->height());
    return image;
}

struct StrokeFigures {
    double handlerMs = 0; // the move handlers alone
    double totalMs = 0;   // with the repaint they cause
    double painted = 0;   // pixels repainted per event
    double pressMs = 0;
    double releaseMs = 0;
};

// The random walk a stroke takes: steps of up to `step` pixels, kept `margin` pixels inside the
// visible part of the canvas so the view does not scroll.
struct StrokeWalk {
    unsigned seed = 11;
    int step = 12;
    int margin = 40;
};

// One left-button stroke of `events` moves.
inline StrokeFigures replayStroke(frmImage* image, int events, StrokeWalk walk)
{
    CanvasEngine* engine = image->engine();
    PictureBox* canvas = image->picImage;
    const QSize view = image->picHolder->size();
    std::mt19937 rng(walk.seed);
    std::uniform_int_distribution<int> step(-walk.step, walk.step);
    int x = view.width() / 2, y = view.height() / 2;
    StrokeFigures f;
    QElapsedTimer t;
    t.start();
    engine->mouseDown(1, 0, x, y);
    QCoreApplication::processEvents();
    f.pressMs = ms(t.nsecsElapsed());
    canvas->resetPaintedPixels();
    qint64 handlerNs = 0, totalNs = 0;
    for (int i = 0; i < events; ++i) {
        x = std::clamp(x + step(rng), walk.margin, view.width() - walk.margin);
        y = std::clamp(y + step(rng), walk.margin, view.height() - walk.margin);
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

inline void reportStroke(const char* what, const StrokeFigures& f, double target, QSize picture)
{
    std::printf("%s: %.4f ms per event in the handler, %.4f ms with its repaint (target < %.1f ms: "
                "%s)\n",
                what, f.handlerMs, f.totalMs, target, verdict(f.totalMs, target));
    std::printf("  repainted per event: %.0f pixels (%.4f %% of the picture); press %.1f ms, "
                "release with its undo step %.1f ms\n",
                f.painted, 100.0 * f.painted / (double(picture.width()) * picture.height()),
                f.pressMs, f.releaseMs);
}

} // namespace morvane::bench
