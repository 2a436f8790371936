#pragma once
// The printed page without any window: where a picture goes on a letter page, the page itself at
// printing resolution, the scaled views the preview shows, and the page written to a paint device
// or a PDF file. Sizes and positions of the layout are in twips (1440 per inch).

#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>

class QPagedPaintDevice;

namespace morvane
{

namespace page
{
// Letter paper, 8.5 x 11 inches.
inline constexpr double kShortSide = 12240;
inline constexpr double kLongSide = 15840;
// The picture keeps an inch of the upright page free: 7.5 x 10 inches.
inline constexpr double kLimitWidth = 10800;
inline constexpr double kLimitHeight = 14400;
// The resolution the page is composed and printed at.
inline constexpr int kDotsPerInch = 300;
} // namespace page

struct PageLayout {
    bool landscape = false;
    QSizeF page{page::kShortSide, page::kLongSide}; // twips
    QRectF picture;                                 // twips, on the page
};

// Where a picture of widthTwips x heightTwips goes: the page's orientation and the picture's size
// and place, centred. Pictures too large are scaled down keeping their proportions.
PageLayout layoutPage(double widthTwips, double heightTwips);
// The same for a picture measured in screen pixels.
PageLayout layoutPicture(int widthPixels, int heightPixels, double twipsPerPixel);

// Whole dots for a length in twips at a resolution.
int twipsToDots(double twips, int dotsPerInch);

// The page at dotsPerInch: white, with the picture smoothly scaled into its place. Null when the
// page cannot be allocated.
QImage composePage(const QImage& picture, const PageLayout& layout,
                   int dotsPerInch = page::kDotsPerInch);

// A smoothly scaled copy of the page, size in pixels; null when it cannot be allocated.
QImage zoomView(const QImage& page, const QSize& size);

// The preview's zoom divisors: 1 (100%), 2 (50%), 4 (25%).
QSizeF zoomSize(const QSizeF& pageTwips, int divisor);
// Where a zoom view goes in the viewport: 100% at the top left, the others centred (negative
// when the view is larger than the viewport).
QPointF zoomPosition(int divisor, const QSizeF& viewport, const QSizeF& view);
// After a resize: centred when the view fits both ways, otherwise at the top left.
QPointF fittedPosition(const QSizeF& viewport, const QSizeF& view);

// A scroll bar's fields for one direction, 16-bit: the maximum lies below 0 when the view is
// larger than the viewport.
struct BarRange {
    int maximum = 0;
    int largeStep = 0;
    int smallStep = 0;
};
BarRange barRange(double viewport, double view);
int clampTo16Bits(long long value);

// Sets the device to letter paper in the page's orientation without margins and draws the page
// over the whole sheet. False when painting could not start or finish.
bool paintPage(QPagedPaintDevice& device, const QImage& page, bool landscape);

// Writes the page as a one-page PDF; an existing file is replaced only once the new one is
// complete. On failure returns false and says why.
bool writePagePdf(const QImage& page, bool landscape, const QString& path, QString* error);

} // namespace morvane
