#pragma once
// Pictures, files and window helpers shared by the opening and saving tests.

#include "AppFixture.h"
#include "PictureWindows.h"
#include "TestFiles.h"
#include "formats/Gif.h"

#include <QBuffer>
#include <QFile>
#include <QMenu>
#include <algorithm>

namespace morvane::test
{

// Blocks of colours of the GIF writer's cube, so every format can hold them (JPEG nearly).
inline QImage cubePicture(int width, int height)
{
    static const int levels[] = {0, 64, 128, 192, 255};
    QImage img(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // 16-pixel blocks: whole JPEG blocks of one colour, chroma included.
            const int b = x / 16 + 3 * (y / 16);
            img.setPixel(x, y, qRgb(levels[b % 5], levels[(b / 5) % 5], levels[(b / 25) % 5]));
        }
    return img;
}

// The mean difference per channel, 255 for pictures of different sizes.
inline double meanDifference(const QImage& a, const QImage& b)
{
    if (a.size() != b.size()) return 255;
    double sum = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            sum +=
                qAbs(qRed(p) - qRed(q)) + qAbs(qGreen(p) - qGreen(q)) + qAbs(qBlue(p) - qBlue(q));
        }
    return sum / (3.0 * a.width() * a.height());
}

// What a picture looks like once the pixels of one colour are transparent on white.
inline QImage withTransparentShownWhite(QImage img, QRgb transparent)
{
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (img.pixel(x, y) == transparent) img.setPixel(x, y, qRgb(255, 255, 255));
    return img;
}

inline QImage canvas(frmImage* w)
{
    return w->picImage->surface().image();
}

// An animated GIF made of single-image files of the writer: the first file's prefix, then each
// image with or without a graphic control extension.
inline QByteArray animation(const QList<QImage>& frames, bool withControl)
{
    GIF gif;
    QByteArray out;
    for (int i = 0; i < frames.size(); ++i) {
        const QByteArray one = gif.encode(frames[i], false, 0);
        if (i == 0) out = one.left(13 + 768);
        if (withControl) out += QByteArray::fromHex("21f904000a000000");
        out += one.mid(13 + 768, one.size() - 13 - 768 - 1);
    }
    out.replace(0, 6, "GIF89a");
    out.append(char(0x3B));
    return out;
}

inline QImage solid(int w, int h, QRgb c)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(c);
    return img;
}

// Opens a file the way a user does: the toolbar's "open" and the dialog answered with path.
inline void openThroughToolbar(AppFixture& app, const QString& path)
{
    app.prompts.fileAnswers.enqueue({true, path, 1});
    app.command("open")->trigger();
}

// Draws a red dot as a stroke would, leaving the window changed with a new history step.
inline void paintDot(frmImage* w, int x, int y)
{
    w->picImage->surface().PSet(x, y, rgb24(255, 0, 0));
    w->UpdateUndo();
    w->setDirty();
}

inline void closeAllWindows(AppFixture& app)
{
    for (frmImage* w : app.main->imageWindows()) {
        w->setDirtyFlag(false);
        w->subWindow()->close();
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

inline QAction* fileMenuItem(frmImage* w, const char* name)
{
    for (QAction* a : w->menuBarActions())
        if (a->menu() && a->menu()->objectName() == "mnuFile")
            return a->menu()->findChild<QAction*>(name);
    return nullptr;
}

} // namespace morvane::test
