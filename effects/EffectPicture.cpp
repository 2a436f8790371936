#include "effects/EffectPicture.h"

namespace morvane
{

EffectSeams& effectSeams()
{
    static EffectSeams seams;
    return seams;
}

RaisedError outOfMemory()
{
    return {makeError(ErrorNumber::OutOfMemory), QString()};
}

namespace
{

bool atLeast(QSize size, qint64 builtIn)
{
    const qint64 limit = effectSeams().longWorkPixels > 0 ? effectSeams().longWorkPixels : builtIn;
    return qint64(size.width()) * size.height() >= limit;
}

} // namespace

// From bench_effects: a command on 4 million pixels, with its fresh buffers and history step,
// stops feeling immediate; from 16 million the turn itself runs long enough for a bar to move.
bool isLongWork(QSize size)
{
    return atLeast(size, 4'000'000);
}

bool showsProgress(QSize size)
{
    return atLeast(size, 16'000'000);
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
