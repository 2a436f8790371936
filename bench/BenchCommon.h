#pragma once
// Helpers the benchmarks share: the photo-like test picture, timing in rounds that take turns
// with a peer program, running those programs, and the process's resident memory.

#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QStringList>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <optional>
#include <unistd.h>

namespace morvane::bench
{

// Smooth gradients with fine noise: the LZW table restarts often and JPEG blocks carry detail,
// as with real photos.
inline QImage photoLike(int width, int height)
{
    QImage picture(width, height, QImage::Format_RGB32);
    QRandomGenerator rng(1);
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(picture.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const int n = int(rng.bounded(24)) - 12;
            line[x] = qRgb(std::clamp(x * 255 / width + n, 0, 255),
                           std::clamp(y * 255 / height + n, 0, 255),
                           std::clamp((x + y) * 255 / (width + height) + n, 0, 255));
        }
    }
    return picture;
}

// Best wall time in milliseconds of runs calls; nullopt when any call fails.
inline std::optional<double> best(int runs, const std::function<bool()>& call)
{
    double ms = 1e300;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        if (!call()) return std::nullopt;
        ms = std::min(ms, t.nsecsElapsed() / 1e6);
    }
    return ms;
}

// Morvane and its peer take turns, so both see the same load from whatever else the machine
// runs; each figure is the best of its rounds. peer may be empty (not installed).
struct Pair {
    std::optional<double> ours, peer;
};
inline Pair interleaved(int rounds, const std::function<bool()>& ours,
                        const std::function<bool()>& peer)
{
    Pair p{1e300, peer ? std::optional<double>(1e300) : std::nullopt};
    for (int i = 0; i < rounds && p.ours; ++i) {
        const auto o = best(1, ours);
        p.ours = o ? std::optional<double>(std::min(*p.ours, *o)) : std::nullopt;
        if (p.peer) {
            const auto q = best(1, peer);
            p.peer = q ? std::optional<double>(std::min(*p.peer, *q)) : std::nullopt;
        }
    }
    return p;
}

// The real program, not a wrapper earlier on PATH that would add its own start-up to the figure.
inline QString findTool(const QString& name)
{
    const QString system = QStandardPaths::findExecutable(name, {QStringLiteral("/usr/bin")});
    return system.isEmpty() ? QStandardPaths::findExecutable(name) : system;
}

// Runs a peer program to completion; only the process run is timed by the caller.
inline bool runTool(const QString& program, const QStringList& args)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.setStandardOutputFile(QProcess::nullDevice());
    p.start(program, args);
    if (!p.waitForFinished(120000)) return false;
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

inline bool writePpm(const QImage& picture, const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly)) return false;
    QByteArray data =
        QStringLiteral("P6\n%1 %2\n255\n").arg(picture.width()).arg(picture.height()).toLatin1();
    const qsizetype header = data.size();
    data.resize(header + qsizetype(picture.width()) * picture.height() * 3);
    char* out = data.data() + header;
    for (int y = 0; y < picture.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
        for (int x = 0; x < picture.width(); ++x) {
            *out++ = char(qRed(line[x]));
            *out++ = char(qGreen(line[x]));
            *out++ = char(qBlue(line[x]));
        }
    }
    return f.write(data) == data.size();
}

inline double mb(qint64 bytes)
{
    return double(bytes) / (1024.0 * 1024.0);
}

// The memory the process holds now; 0 where the system does not say.
inline qint64 residentBytes()
{
    QFile f("/proc/self/statm");
    if (!f.open(QIODevice::ReadOnly)) return 0;
    const QList<QByteArray> fields = f.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toLongLong() * sysconf(_SC_PAGESIZE) : 0;
}

inline void printFigure(const char* what, double ms)
{
    std::printf("  %-48s %9.1f ms\n", what, ms);
}

inline void printPeer(const char* what, const std::optional<double>& peer, double ours,
                      const char* target)
{
    if (!peer) {
        std::printf("  %-48s peer not installed\n", what);
        return;
    }
    std::printf("  %-48s %9.1f ms   Morvane / peer = %.2f  (%s)\n", what, *peer, ours / *peer,
                target);
}

} // namespace morvane::bench
