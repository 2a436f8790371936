// The retouch brushes on a 4000 x 3000 photo through the pointer engine the canvas events reach:
// soften dabs of width 50 with 100 steps, and clone stamps of width 50, with the time and the
// pixels repainted per event. Run from a release build.

#include "BenchCommon.h"
#include "StrokeBench.h"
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

// A left stroke on a random walk inside the visible part of the canvas, so the view does not
// scroll.
bench::StrokeFigures stroke(frmImage* image, int events)
{
    return bench::replayStroke(image, events, {5, 9, 60});
}

void report(const char* what, const bench::StrokeFigures& f, double target)
{
    bench::reportStroke(what, f, target, {kW, kH});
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
    bench::showMaximized(main, image);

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
        std::printf("  the dab's pixel work alone %.4f ms, its commit %.4f ms\n",
                    bench::ms(paintNs) / 300, bench::ms(t.nsecsElapsed()) / 300);
        // What every move costs with no button held: the status bar, the colour under the
        // pointer and the marker, with their repaint.
        CanvasEngine* engine = image->engine();
        t.restart();
        for (int i = 0; i < 300; ++i) {
            engine->mouseMove(0, 0, 200 + i % 50, 200 + i % 7);
            QCoreApplication::processEvents();
        }
        std::printf("  a move with no button held, with its repaint %.4f ms\n",
                    bench::ms(t.nsecsElapsed()) / 300);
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
