#pragma once
// Opening the print preview as a user does: an active image window with the quadrant picture and
// the toolbar's print button; the preview's menu items by name.

#include "AppFixture.h"
#include "PageChecks.h"
#include "print/frmPrint.h"

namespace morvane::test
{

// A shown image window holding the quadrant picture, made the active one.
inline frmImage* quadrantImage(AppFixture& app, const QSize& size,
                               const QString& caption = "Image 1")
{
    frmImage* image = app.newImage(size.width(), size.height(), caption);
    DrawingSurface& s = image->picImage->surface();
    s.setPicture(quadrantPicture(size.width(), size.height()));
    s.commit();
    return image;
}

inline frmPrint* pressPrint(AppFixture& app)
{
    QTest::mouseClick(app.main->tbHorz->widgetForAction(app.command("print")), Qt::LeftButton);
    return frmPrint::instance();
}

inline QAction* menuItem(frmPrint* preview, const char* name)
{
    return preview->findChild<QAction*>(name);
}

} // namespace morvane::test
