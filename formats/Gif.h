#pragma once
// The GIF writer: one picture as a single-image GIF87a file, or GIF89a with one transparent
// palette entry. Colours are reduced to a fixed 125-colour cube, except for an 8-bit indexed
// picture, which keeps its own colour table. The LZW stream always uses 9-bit codes and restarts
// its string table at every row and whenever the table holds 253 entries, so any decoder reads
// it without ever widening its codes.

#include "base/Color.h"
#include "formats/FileError.h"

#include <QByteArray>
#include <QImage>
#include <QString>
#include <array>
#include <functional>

class QIODevice;

namespace morvane
{

// The 256-entry colour table every true-colour picture is written with: entry 25*b + 5*g + r
// holds the levels (0, 64, 128, 192, 255)[r, g, b]; entries 125 to 255 are black.
std::array<QRgb, 256> gifColorCube();

// Index of the cube colour nearest to a pixel. A channel exactly halfway between two levels
// (32, 96, 160) takes the lower one; black is entry 0.
int gifCubeIndex(QRgb pixel);

class GIF
{
public:
    using ProgressHandler = std::function<void(int percents)>;

    // Called after every tenth row with the share written so far, 0 to 100.
    void setProgressHandler(ProgressHandler handler) { m_progress = std::move(handler); }

    // Writes pic to sFileName; the old file, if any, is replaced only once the new one is
    // complete. UseTrans writes GIF89a with the first palette entry equal to TransColor made
    // transparent (entry 0 when none is). An Indexed8 picture is written through its own colour
    // table, anything else through the colour cube. False when the object is already busy
    // (nothing written, lastError() empty) or on failure (lastError() says why; the old file is
    // untouched).
    bool SaveGIF(const QImage& pic, const QString& sFileName, bool UseTrans, Rgb24 TransColor);

    bool isBusy() const { return m_busy; }
    FileError lastError() const { return m_error; }

    // The whole file SaveGIF would write, in memory. Empty with lastError() set on failure.
    QByteArray encode(const QImage& pic, bool UseTrans, Rgb24 TransColor);

private:
    bool writeTo(QIODevice& out, const QImage& pic, bool useTrans, Rgb24 transColor);

    ProgressHandler m_progress;
    FileError m_error;
    bool m_busy = false;
};

} // namespace morvane
