/*
 * Works out the thumbnail grid's layout and scroll range, and lists and compares picture files on
 * disk. The layout functions keep no state: the shape from thumbRowsRequired feeds cellPosition,
 * and the range from scrollRangeFor lets holderTopFor turn a scroll value back into pixels. The
 * listing filters by name before it looks at file types, and sorts last.
 */
#include "browser/ThumbGrid.h"

#include "base/Rounding.h"

#include <QCollator>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <dirent.h>
#include <limits>
#include <sys/stat.h>

namespace morvane
{

std::optional<GridShape> thumbRowsRequired(int fileCount, int holderWidth, int frameWidth)
{
    GridShape g;
    g.cellSize = frameWidth + 10;
    g.cols = g.cellSize > 0 ? qMax(0, holderWidth) / g.cellSize : 0;
    if (g.cols <= 0) return std::nullopt;
    g.rows = qMax(0, fileCount) / g.cols + 1;
    return g;
}

QPoint cellPosition(int k, const GridShape& grid)
{
    // A default GridShape has no columns, and dividing by them would crash. With 4 columns of 118
    // pixels, cell 5 lands at (118, 118).
    if (grid.cols <= 0) return {};
    return {(k % grid.cols) * grid.cellSize, (k / grid.cols) * grid.cellSize};
}

QSize thumbnailSize(QSize picture, int frameSide, int border)
{
    if (picture.width() <= 0 || picture.height() <= 0) return {1, 1};
    const double ratio = double(picture.width()) / picture.height();
    double w, h;
    if (picture.height() >= picture.width()) {
        h = frameSide - 2 * border;
        w = frameSide * ratio - 2 * border;
    } else {
        w = frameSide - 2 * border;
        h = frameSide / ratio - 2 * border;
    }
    // Taking both borders off a very thin picture can leave less than nothing: 50 x 1000 gives a
    // width of 108 * 0.05 - 8 = -2.6, raised here to 1.
    return {int(qMax(1LL, roundHalfEven(w))), int(qMax(1LL, roundHalfEven(h)))};
}

QPoint centredIn(const QRect& frame, QSize thumbnail)
{
    return {int(roundHalfEven((frame.width() - thumbnail.width()) / 2.0)) + frame.left(),
            int(roundHalfEven((frame.height() - thumbnail.height()) / 2.0)) + frame.top()};
}

ScrollRange scrollRangeFor(int viewportHeight, int holderHeight)
{
    constexpr int kMax16 = std::numeric_limits<qint16>::max();
    ScrollRange r;
    r.excess = qMax(0, holderHeight - viewportHeight);
    // A grid taller than 32767 pixels scrolls in steps of several pixels.
    r.unit = qMax(1, (qMax(r.excess, holderHeight) + kMax16 - 1) / kMax16);
    // Rounded up so the last value still reaches the bottom. A holder of 40001 in a viewport of
    // 600 has excess 39401 and unit 2, so maximum is 19701; that stands for 39402 pixels, which
    // holderTopFor cuts back to 39401.
    r.maximum = (r.excess + r.unit - 1) / r.unit;
    r.pageStep = qMin(kMax16, qMax(1, holderHeight / r.unit));
    r.singleStep = qMin(kMax16, qMax(1, int(roundHalfEven(holderHeight / 5.0 / r.unit))));
    return r;
}

int holderTopFor(int value, const ScrollRange& range)
{
    return -qBound(0, value * range.unit, range.excess);
}

bool matchesPicturePattern(const QString& name)
{
    return name.endsWith(QLatin1String("gif"), Qt::CaseInsensitive) ||
           name.endsWith(QLatin1String(".jpg"), Qt::CaseInsensitive) ||
           name.endsWith(QLatin1String(".bmp"), Qt::CaseInsensitive);
}

QStringList listPictureFiles(const QString& folder, bool* ok)
{
    const QFileInfo info(folder);
    DIR* dir = !folder.isEmpty() && info.isDir() && info.isReadable()
                   ? opendir(QFile::encodeName(folder).constData())
                   : nullptr;
    // Set before any entry is read, so a readable folder without pictures gives true and an empty
    // list.
    if (ok) *ok = dir != nullptr;
    if (!dir) return {};
    QStringList names;
    while (const dirent* e = readdir(dir)) {
        const QString name = QFile::decodeName(e->d_name);
        if (!matchesPicturePattern(name)) continue;
        // Only regular files, or links to them: pipes, sockets, devices and broken links are
        // left out. The entry's own type saves a stat per file in a folder of thousands.
        bool regular = e->d_type == DT_REG;
        // Some file systems report no entry type, and a link's own type says nothing of its
        // target. Flag 0 makes fstatat follow the link.
        if (e->d_type == DT_LNK || e->d_type == DT_UNKNOWN) {
            struct stat st;
            regular = fstatat(dirfd(dir), e->d_name, &st, 0) == 0 && S_ISREG(st.st_mode);
        }
        if (regular) names << name;
    }
    closedir(dir);
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::sort(names.begin(), names.end(), [&](const QString& a, const QString& b) {
        const int c = collator.compare(a, b);
        // Names the collator finds equal, such as those differing only in case, still get a fixed
        // order, whatever order readdir gave.
        return c != 0 ? c < 0 : a < b;
    });
    return names;
}

bool samePictureFile(const QString& a, const QString& b)
{
    if (a == b) return true;
    // Checked before the inodes, so hard links with different names stay two files.
    if (a.compare(b, Qt::CaseInsensitive) != 0) return false;
    struct stat sa, sb;
    return stat(QFile::encodeName(a).constData(), &sa) == 0 &&
           stat(QFile::encodeName(b).constData(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

QString joinFolder(const QString& folder, const QString& name)
{
    return folder.endsWith('/') ? folder + name : folder + '/' + name;
}

} // namespace morvane
