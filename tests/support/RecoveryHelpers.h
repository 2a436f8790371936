/*
 * Drives image windows with simulated mouse events and turns what results into values a test can
 * compare: sorted relative paths, RGB32 pictures and encoded bytes. The window helpers work on the
 * main window passed in and keep no state of their own. Seeded pictures come out the same on each
 * run, so an expected picture can be rebuilt instead of stored.
 */
#pragma once
// What the recovery tests share: windows painted as the user paints them, the files the copies
// leave, pictures of noise that do not compress, and the picture comparison.

#include "AppFixture.h"
#include "PictureDiff.h"
#include "app/ColorPanel.h"
#include "app/RecoveryKeeper.h"
#include "formats/PictureCopy.h"

#include <QBuffer>
#include <QDir>
#include <QDirIterator>
#include <QRandomGenerator>
#include <QRegularExpression>

namespace morvane::test
{

inline constexpr Rgb24 kRed = rgb24(255, 0, 0);
inline constexpr Rgb24 kGreen = rgb24(0, 160, 0);

inline RecoveryKeeper* keeperOf(Form1* main)
{
    return main->findChild<RecoveryKeeper*>("recoveryKeeper");
}

// A brush stroke through the canvas, as the user paints it.
inline void paintStroke(Form1* main, frmImage* image, Rgb24 colour, QPoint from, QPoint to)
{
    // Colour and tool are set before the press, so the whole stroke is drawn with them.
    main->Picture1->mseFore->setBackColor(colour);
    QTest::mouseClick(main->tbVert->widgetForAction(buttonByKey(main->tbVert, "brush")),
                      Qt::LeftButton);
    QTest::mousePress(image->picImage, Qt::LeftButton, {}, from);
    QTest::mouseMove(image->picImage, (from + to) / 2);
    QTest::mouseMove(image->picImage, to);
    QTest::mouseRelease(image->picImage, Qt::LeftButton, {}, to);
}

inline frmImage* newWindow(Form1* main, int width, int height, const QString& caption)
{
    frmImage* image = addWhiteImage(main, width, height, caption);
    image->UpdateUndo();
    return image;
}

// Every file under `folder`, relative to it.
inline QStringList filesUnder(const QString& folder)
{
    QStringList out;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        out << QDir(folder).relativeFilePath(it.next());
    // QDirIterator promises no order, so sorting lets two listings be compared directly.
    out.sort();
    return out;
}

inline QStringList recordsUnder(const QString& folder)
{
    return filesUnder(folder).filter(QRegularExpression("\\.json$"));
}

inline QImage noise(int width, int height, QImage::Format format, quint32 seed)
{
    QImage image(width, height, format);
    QRandomGenerator random(seed);
    for (int y = 0; y < height; ++y) {
        // Pixels are written as 32-bit words, so `format` must be a 32-bit one.
        auto* row = reinterpret_cast<quint32*>(image.scanLine(y));
        // Blocks of 7 x 5 pixels: at (0, 0) the sum is 0 and the colour is fixed, at (7, 0) it is
        // 1 and random.
        for (int x = 0; x < width; ++x)
            row[x] = (x / 7 + y / 5) % 3 ? random.generate() : 0xff336699u;
        if (format == QImage::Format_ARGB32_Premultiplied) // keep the colours valid
            for (int x = 0; x < width; ++x) {
                // Premultiplied channels may not exceed alpha: red 200 with alpha 128 becomes 100.
                const int a = qAlpha(row[x]);
                row[x] = qRgba(qRed(row[x]) * a / 255, qGreen(row[x]) * a / 255,
                               qBlue(row[x]) * a / 255, a);
            }
    }
    return image;
}

inline QImage canvasPicture(frmImage* image)
{
    return image->picImage->surface().picture().convertToFormat(QImage::Format_RGB32);
}

inline QByteArray copyOf(const QImage& picture)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    // A failed write gives an empty array, not partial data.
    if (!writePictureCopy(buffer, picture)) return {};
    return buffer.data();
}

} // namespace morvane::test
