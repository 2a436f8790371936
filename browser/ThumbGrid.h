#pragma once
// The thumbnail grid's arithmetic and the folder listing it shows, without any window: cell and
// row counts, where each cell and thumbnail goes, and the scroll range in 16-bit values.

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>
#include <optional>

namespace morvane
{

// The selection frame of a slot: 108 pixels square with a 4-pixel border.
constexpr int kThumbFrameSide = 108;
constexpr int kThumbFrameBorder = 4;

struct GridShape {
    int cellSize = 0; // frame width + 10
    int cols = 0;     // holder width \ cellSize
    int rows = 0;     // file count \ cols + 1: always one row past the full ones
};

// Columns and rows for fileCount files in a holder holderWidth wide. Empty when not even one
// cell fits: there is no column to count rows by.
std::optional<GridShape> thumbRowsRequired(int fileCount, int holderWidth,
                                           int frameWidth = kThumbFrameSide);

// The frame of cell k, row by row from the top left.
QPoint cellPosition(int k, const GridShape& grid);

// The size a thumbnail is shown at in a square frame: the longer side fills the frame less both
// borders; the other follows the picture's proportion, taken from the whole frame side and less
// both borders too (a 4:3 picture gives 100 x 73). Never smaller than 1 x 1.
QSize thumbnailSize(QSize picture, int frameSide = kThumbFrameSide, int border = kThumbFrameBorder);

// A thumbnail's top left when centred in its frame.
QPoint centredIn(const QRect& frame, QSize thumbnail);

// The scroll bar for a holder of holderHeight in a viewport viewportHeight high. Qt's scroll bar
// counts from 0 down the grid; values stay in 16 bits, so one step may stand for several pixels
// (`unit`). `excess` is how far the holder can move up.
struct ScrollRange {
    int maximum = 0;
    int pageStep = 0;   // the whole grid height
    int singleStep = 0; // a fifth of it
    int unit = 1;       // pixels per scroll value
    int excess = 0;
};
ScrollRange scrollRangeFor(int viewportHeight, int holderHeight);
// The holder's top for a scroll value.
int holderTopFor(int value, const ScrollRange& range);

// The browser's pattern "*gif;*.jpg;*.bmp": names ending in "gif" (no dot needed), ".jpg" or
// ".bmp", in any letter case.
bool matchesPicturePattern(const QString& name);

// The regular files of a folder that match the pattern, sorted by name without regard to case,
// as the file list shows them. Pipes, devices and sockets are never listed: reading one would
// block. ok is false when the folder cannot be read.
QStringList listPictureFiles(const QString& folder, bool* ok = nullptr);

// Whether two paths name the file an open window shows. The same text always does. Two that
// differ only in letter case do when both reach the very same file, as on a file system that
// ignores case; on one that keeps it they are two files. Any other difference never does.
bool samePictureFile(const QString& a, const QString& b);

// folder + separator + name, without doubling the separator of a root folder.
QString joinFolder(const QString& folder, const QString& name);

} // namespace morvane
