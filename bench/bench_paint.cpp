// Painting figures on a 4000 x 3000 canvas through the pointer engine the canvas events reach:
// 1,000 brush moves of width 20 and 200 spray dabs (steps 10, width 30), with the time and the
// pixels repainted per event. Run from a release build.

#include "StrokeBench.h"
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

} // namespace

int main(int argc, char** argv)
{
    QTemporaryDir home;
    qputenv("MORVANE_HOME", home.path().toLocal8Bit());
    QApplication app(argc, argv);
    Form1 main;
    main.start();
    auto* image = new frmImage();
    image->picImage->surface().resize(kW, kH);
    image->picImage->surface().Cls();
    bench::showMaximized(main, image);

    ColorPanel* panel = main.Picture1;
    main.tbVertButtonClick(buttonByKey(main.tbVert, "brush"));
    panel->txtDrawWidth->setText("20");
    bench::reportStroke("brush move, width 20", bench::replayStroke(image, 1000, {}), 0.5,
                        {kW, kH});

    main.tbVertButtonClick(buttonByKey(main.tbVert, "spray"));
    panel->txtDrawWidth->setText("30");
    panel->txtS->setText("10");
    bench::reportStroke("spray dab, width 30, steps 10, pressure 50",
                        bench::replayStroke(image, 200, {}), 2.0, {kW, kH});
    image->setDirtyFlag(false);
    return 0;
}
