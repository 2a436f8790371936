// The view scale on a 4000 x 3000 photo-like picture in a 1200 x 800 view: a full redraw at the
// fit scale, brush moves at 25 % with their repaint, and zoom steps through every scale with the
// redraw they cause. Run from a release build.

#include "app/ColorPanel.h"
#include "app/Form1.h"
#include "common/Variables.h"
#include "image/PictureBox.h"
#include "image/frmImage.h"
#include "tools/CanvasEngine.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <map>
#include <random>
#include <vector>

using namespace morvane;

namespace
{

constexpr int kW = 4000, kH = 3000;
const QSize kView(1200, 800);

double ms(qint64 ns)
{
    return double(ns) / 1e6;
}

const char* verdict(double value, double target)
{
    return value < target ? "ok" : "OVER TARGET";
}

// Smooth gradients with fine detail, so the averaged view has real work to do.
void paintPhoto(DrawingSurface& s)
{
    QImage img(kW, kH, QImage::Format_RGB32);
    for (int y = 0; y < kH; ++y) {
        auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
        // Red grows with x, green with y, and blue jumps between neighbours. At x 2000, y 1500 red
        // and green are both 127; the low five bits of 2000 and 1500, 16 and 28, combine to 12,
        // which makes blue 96.
        for (int x = 0; x < kW; ++x)
            line[x] = qRgb(x * 255 / kW, y * 255 / kH, ((x ^ y) & 31) * 8);
    }
    s.resize(kW, kH);
    s.setPicture(img);
    s.Cls();
    s.commit();
}

// Times repaint() rather than update(), because repaint() paints before it returns and so needs no
// event loop inside the timed span.
void fullRedraw(frmImage* image)
{
    PictureBox* canvas = image->picImage;
    image->zoomFit();
    canvas->repaint(); // builds the averaged copy once
    const int runs = 50;
    // Reset after the warm-up repaint, so that the pixel count covers the same 50 runs as the
    // clock.
    canvas->resetPaintedPixels();
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < runs; ++i)
        canvas->repaint();
    const double each = ms(t.nsecsElapsed()) / runs;
    std::printf("full redraw at fit (%s, view %d x %d): %.3f ms, %.0f pixels (target < 8 ms: %s)\n",
                qPrintable(image->viewScale().percentText()), canvas->width(), canvas->height(),
                each, double(canvas->paintedPixels()) / runs, verdict(each, 8));
}

// Draws one long stroke with the tool and width that main() has set up beforehand, and times the
// handler alone and the handler with the repaint that follows it.
void brushMoves(frmImage* image, int events)
{
    // At a quarter the picture takes 1000 x 750 view pixels, so a 1200 x 800 view holds it whole
    // and the walk needs no scrolling.
    image->setViewScale(ViewScale(1, 4));
    PictureBox* canvas = image->picImage;
    canvas->repaint();
    CanvasEngine* engine = image->engine();
    std::mt19937 rng(11);
    std::uniform_int_distribution<int> step(-40, 40);
    // Picture points inside the part of the picture the view shows.
    int x = kW / 2, y = kH / 2;
    engine->mouseDown(1, 0, x, y);
    QCoreApplication::processEvents();
    // The press has been handled and painted by now, so neither its time nor its pixels count
    // towards the moves.
    canvas->resetPaintedPixels();
    qint64 handlerNs = 0, totalNs = 0;
    QElapsedTimer t;
    for (int i = 0; i < events; ++i) {
        x = std::clamp(x + step(rng), 200, kW - 200);
        y = std::clamp(y + step(rng), 200, kH - 200);
        t.start();
        engine->mouseMove(1, 0, x, y);
        // Both sums read the clock from the same start, so the total includes the handler's share.
        handlerNs += t.nsecsElapsed();
        QCoreApplication::processEvents();
        totalNs += t.nsecsElapsed();
    }
    engine->mouseUp(1, 0, x, y);
    QCoreApplication::processEvents();
    const double total = ms(totalNs) / events;
    std::printf("brush move at 25 %%, width 20: %.4f ms in the handler, %.4f ms with its repaint, "
                "%.0f view pixels repainted (target < 0.5 ms: %s)\n",
                ms(handlerNs) / events, total, double(canvas->paintedPixels()) / events,
                verdict(total, 0.5));
}

// Each step is timed over several rounds and its best time kept: on a shared, busy machine the
// other rounds mostly measure the neighbours.
void zoomSteps(frmImage* image, int rounds)
{
    // Every round goes from 1/8 up in nine steps and then back down from wherever that ended. The
    // key names both scales, so a step in and the same step out are kept apart.
    PictureBox* canvas = image->picImage;
    std::map<QString, std::vector<double>> times;
    QElapsedTimer t;
    for (int round = 0; round < rounds; ++round) {
        image->setViewScale(ViewScale(1, 8));
        canvas->repaint();
        for (bool in : {true, false}) {
            for (int i = 0; i < 9; ++i) {
                const ViewScale before = image->viewScale();
                t.start();
                in ? image->zoomIn() : image->zoomOut();
                image->picHolder->repaint();
                const double took = ms(t.nsecsElapsed());
                // At the end of the scale range a zoom call changes nothing; such a step is
                // dropped so that it can't pass for a fast one.
                if (image->viewScale() == before) continue;
                times[before.percentText() + " -> " + image->viewScale().percentText()].push_back(
                    took);
            }
        }
    }
    double worstBest = 0;
    for (auto& [step, list] : times) {
        // Sorting puts the best time first and the median in the middle: seven rounds give seven
        // times, and index 7 / 2 = 3 has three on either side.
        std::sort(list.begin(), list.end());
        std::printf("  %-16s best %6.2f ms, median %6.2f ms\n", qPrintable(step), list.front(),
                    list[list.size() / 2]);
        worstBest = std::max(worstBest, list.front());
    }
    std::printf("zoom step with its redraw, slowest step at its best of %d: %.2f ms (target < 16 "
                "ms: %s)\n",
                rounds, worstBest, verdict(worstBest, 16));
    // Worked out here for the printed label; the timed zoomFit() below does not use it.
    const ViewScale fit = ViewScale::fit(QSize(kW, kH), image->picHolder->size());
    double best = 1e9;
    for (int round = 0; round < rounds; ++round) {
        // Going back to 100 % and painting it happens before the clock starts, so each round times
        // the same change of scale.
        image->zoomActual();
        canvas->repaint();
        t.start();
        image->zoomFit();
        image->picHolder->repaint();
        best = std::min(best, ms(t.nsecsElapsed()));
    }
    std::printf("zoom to fit (%s) from 100 %% with its redraw: best %.2f ms (target < 16 ms: %s)\n",
                qPrintable(fit.percentText()), best, verdict(best, 16));
}

} // namespace

int main(int argc, char** argv)
{
    // Declared first and so destroyed last: the temporary folder is removed after the windows and
    // the application are gone.
    QTemporaryDir home;
    qputenv("MORVANE_HOME", home.path().toLocal8Bit());
    QApplication app(argc, argv);
    Form1 main; // the tools' settings and the status bar
    auto* image = new frmImage();
    paintPhoto(image->picImage->surface());
    image->show();
    // Keeps what the window needs around the view and swaps the view's own size for kView. A 900 x
    // 700 window with an 880 x 640 view would become 1220 x 860.
    image->resize(image->size() - image->picHolder->size() + kView);
    QCoreApplication::processEvents();
    image->UpdateUndo();
    std::printf("picture %d x %d, view %d x %d\n", kW, kH, image->picHolder->width(),
                image->picHolder->height());
    vars().ToolState.ActiveTool = "brush";
    main.Picture1->txtDrawWidth->setText("20");
    // Has to follow setText(), as the settings are read from the panel at this moment.
    image->engine()->setPaintSettings(main.Picture1->settings());

    fullRedraw(image);
    brushMoves(image, 1000);
    zoomSteps(image, 7);
    image->setDirtyFlag(false);
    // The window was created without a parent, so it is deleted here, while the application object
    // still exists.
    delete image;
    return 0;
}
