#pragma once
// What the whole-picture effects share: the buffer a result is written into, the error a
// routine raises, and the progress report of a long pass.

#include "base/ClassicError.h"

#include <QImage>
#include <QSize>
#include <QString>
#include <functional>

namespace morvane
{

// An error raised by an effect routine: a classic error, and where it came from.
struct RaisedError : ClassicError {
    QString source;

    bool raised() const { return isError(); }
    // "Error # 7 Out of memory", as the effect commands report a failure.
    QString message() const
    {
        return QStringLiteral("Error # ") + QString::number(number) + QLatin1Char(' ') +
               description;
    }
};

// Error 7, for a result buffer that could not be had.
RaisedError outOfMemory();

// Makes `dst` an RGB32 picture of `size` whose pixels the caller overwrites. Its buffer is kept
// when it already has that size and format and nothing else holds it. False (and `dst` null)
// when the memory cannot be had.
bool prepareEffectPicture(QImage& dst, QSize size);

// Progress of a pass, as the value the progress bar shows (0 to 100).
using EffectProgress = std::function<void(double percent)>;

// Seams for tests: refuseAllocation, when set, decides whether a result buffer of that many
// bytes is refused as if memory had run out; longWorkPixels is where a picture starts to count
// as long work.
struct EffectSeams {
    std::function<bool(qint64 bytes)> refuseAllocation;
    qint64 longWorkPixels = 0; // 0: the built-in figure
};
EffectSeams& effectSeams();

// Whether an effect on a picture of this size takes long enough, with its history step and
// repaint, to show the wait pointer; and whether it takes long enough for a moving progress bar.
bool isLongWork(QSize size);
bool showsProgress(QSize size);

} // namespace morvane
