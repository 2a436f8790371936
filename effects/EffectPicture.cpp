#include "effects/EffectPicture.h"

#include "formats/FileError.h"

namespace morvane
{

EffectSeams& effectSeams()
{
    static EffectSeams seams;
    return seams;
}

RaisedError outOfMemory()
{
    return {ErrorNumber::OutOfMemory, QString(), errorDescription(ErrorNumber::OutOfMemory)};
}

bool isLongWork(QSize size)
{
    // Measured by bench_effects: a turn of 16 million pixels with its history step and repaint
    // is where the command stops feeling immediate.
    constexpr qint64 kLongWorkPixels = 16'000'000;
    const qint64 limit =
        effectSeams().longWorkPixels > 0 ? effectSeams().longWorkPixels : kLongWorkPixels;
    return qint64(size.width()) * size.height() >= limit;
}

bool prepareEffectPicture(QImage& dst, QSize size)
{
    const qint64 bytes = qint64(size.width()) * size.height() * 4;
    if (size.isEmpty() ||
        (effectSeams().refuseAllocation && effectSeams().refuseAllocation(bytes))) {
        dst = QImage();
        return false;
    }
    if (dst.size() == size && dst.format() == QImage::Format_RGB32 && dst.isDetached()) return true;
    dst = QImage(); // let go of the old buffer before taking a new one
    dst = QImage(size, QImage::Format_RGB32);
    return !dst.isNull();
}

} // namespace morvane
