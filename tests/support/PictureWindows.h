#pragma once
// Image windows that start out holding a picture, as most tests of a picture begin.

#include "AppFixture.h"
#include "PictureWords.h"

namespace morvane::test
{

// A window with a picture, captioned with a file path, as if opened from it.
inline frmImage* windowWithPicture(AppFixture& app, const QImage& picture, const QString& caption)
{
    frmImage* w = app.newImage(picture.width(), picture.height(), caption);
    w->picImage->setAutoSize(true);
    w->picImage->surface().setPicture(picture);
    w->UpdateUndo();
    return w;
}

// A 120 x 100 window of random colours, committed as its first step and not changed since.
inline frmImage* pictureWindow(AppFixture& app, const QString& caption = "Image 1",
                               quint32 seed = 1)
{
    frmImage* w = app.newImage(120, 100, caption);
    DrawingSurface& s = w->picImage->surface();
    s.setPicture(randomPicture(120, 100, seed));
    s.commit();
    w->UpdateUndo();
    w->setDirtyFlag(false);
    return w;
}

} // namespace morvane::test
