#pragma once
// What the view scale tests start from and compare with: a picture with a black frame inside it,
// the colours and width they paint with, and the view its canvas must show at its scale.

#include "AppFixture.h"
#include "app/ColorPanel.h"
#include "document/ViewScale.h"
#include "image/PictureBox.h"
#include "image/frmImage.h"

#include <QLineEdit>

namespace morvane::test
{

// The frame from (20, 20) to (100, 90), the base step recorded, red fore, blue back, width 5.
inline frmImage* framedPicture(AppFixture& app, const QString& caption, int w = 160, int h = 120)
{
    frmImage* image = app.newImage(w, h, caption);
    image->picImage->surface().Line(20, 20, 100, 90, 0, LineMode::Box);
    image->picImage->surface().commit();
    image->UpdateUndo();
    app.main->Picture1->mseFore->setBackColor(rgb24(255, 0, 0));
    app.main->Picture1->mseBack->setBackColor(rgb24(0, 0, 255));
    app.main->Picture1->txtDrawWidth->setText("5");
    return image;
}

inline void activate(AppFixture& app, frmImage* w)
{
    app.main->mdiArea()->setActiveSubWindow(w->subWindow());
    QCoreApplication::processEvents();
}

// What the canvas widget paints, overlays included.
inline QImage shown(PictureBox* box)
{
    return box->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// What the canvas must show of its picture at its scale, overlays aside.
inline QImage expectedView(frmImage* w)
{
    const QImage& picture = w->picImage->surface().image();
    const ViewScale scale = w->viewScale();
    QImage view(scale.viewSize(picture.size()), QImage::Format_RGB32);
    if (scale.zoomsIn())
        scaleUpNearest(picture, scale, view, view.rect());
    else
        scaleDownArea(picture, scale, view, view.rect());
    return view;
}

} // namespace morvane::test
