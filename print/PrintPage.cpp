#include "print/PrintPage.h"

#include "base/PixelMemory.h"
#include "base/Rounding.h"

#include <QPageLayout>
#include <QPageSize>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>
#include <cmath>

namespace morvane
{

namespace
{

// The size a picture over the limits is scaled to, keeping its proportions (r = width / height).
QSizeF scaledToLimits(double width, double height)
{
    const double r = width / height;
    // Fitted to the height, unless a nearly square picture would then be wider than the page:
    // that one is fitted to the width, as every lying picture is.
    if (height >= width && r * page::kLimitHeight <= page::kShortSide)
        return {r * page::kLimitHeight, page::kLimitHeight};
    return {page::kLimitWidth, page::kLimitWidth / r};
}

} // namespace

PageLayout layoutPage(double width, double height)
{
    bool landscape = false;
    if (width < page::kLimitWidth && height < page::kLimitHeight) {
        // Fits the upright page at its own size.
    } else if (width > page::kLimitWidth && width < page::kLimitHeight &&
               height < page::kLimitWidth) {
        landscape = true; // fits lying down at its own size
    } else if (width >= page::kLimitHeight || height >= page::kLimitWidth) {
        const QSizeF scaled = scaledToLimits(width, height);
        width = scaled.width();
        height = scaled.height();
        landscape = width > height;
    }
    // What is left is exactly the limit's width and less high: upright, own size.
    PageLayout layout;
    layout.landscape = landscape;
    layout.page = landscape ? QSizeF(page::kLongSide, page::kShortSide)
                            : QSizeF(page::kShortSide, page::kLongSide);
    layout.picture = QRectF(layout.page.width() / 2 - width / 2,
                            layout.page.height() / 2 - height / 2, width, height);
    return layout;
}

PageLayout layoutPicture(int widthPixels, int heightPixels, double twipsPerPixel)
{
    return layoutPage(widthPixels * twipsPerPixel, heightPixels * twipsPerPixel);
}

int twipsToDots(double twips, int dotsPerInch)
{
    return int(std::lround(twips * dotsPerInch / 1440.0));
}

QImage composePage(const QImage& picture, const PageLayout& layout, int dotsPerInch)
{
    QImage pageImage = newFilledPicture(QSize(twipsToDots(layout.page.width(), dotsPerInch),
                                              twipsToDots(layout.page.height(), dotsPerInch)),
                                        QImage::Format_RGB32, qRgb(255, 255, 255));
    if (pageImage.isNull()) return {};
    // Both edges rounded on their own, so the margins stay even.
    const QRectF& r = layout.picture;
    const int left = twipsToDots(r.left(), dotsPerInch);
    const int top = twipsToDots(r.top(), dotsPerInch);
    const QSize size(twipsToDots(r.right(), dotsPerInch) - left,
                     twipsToDots(r.bottom(), dotsPerInch) - top);
    if (picture.isNull() || size.isEmpty()) return pageImage;
    // Area averaging when shrinking; a picture drawn at its place needs no further scaling.
    const QImage placed = picture.size() == size ? picture
                                                 : picture.scaled(size, Qt::IgnoreAspectRatio,
                                                                  Qt::SmoothTransformation);
    if (placed.isNull()) return {};
    QPainter p(&pageImage);
    p.drawImage(left, top, placed);
    return pageImage;
}

QImage zoomView(const QImage& pageImage, const QSize& size)
{
    if (pageImage.isNull() || size.isEmpty()) return {};
    if (pageImage.size() == size) return pageImage;
    return pageImage.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

QSizeF zoomSize(const QSizeF& pageTwips, int divisor)
{
    return pageTwips / qMax(1, divisor);
}

QPointF zoomPosition(int divisor, const QSizeF& viewport, const QSizeF& view)
{
    if (divisor <= 1) return {0, 0};
    return {viewport.width() / 2 - view.width() / 2, viewport.height() / 2 - view.height() / 2};
}

QPointF fittedPosition(const QSizeF& viewport, const QSizeF& view)
{
    if (view.width() < viewport.width() && view.height() < viewport.height()) {
        // The spare room in whole twips, halved toward zero.
        return {double(roundHalfEven(viewport.width() - view.width()) / 2),
                double(roundHalfEven(viewport.height() - view.height()) / 2)};
    }
    return {0, 0};
}

int clampTo16Bits(long long value)
{
    return int(qBound(-32768LL, value, 32767LL));
}

BarRange barRange(double viewport, double view)
{
    return {clampTo16Bits(roundHalfEven(viewport - view)), clampTo16Bits(roundHalfEven(viewport)),
            clampTo16Bits(roundHalfEven(viewport / 5))};
}

bool paintPage(QPagedPaintDevice& device, const QImage& pageImage, bool landscape)
{
    QPageLayout layout(QPageSize(QPageSize::Letter),
                       landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                       QMarginsF(0, 0, 0, 0));
    // The page's own top left is the sheet's corner, not the printable area's.
    layout.setMode(QPageLayout::FullPageMode);
    device.setPageLayout(layout);
    QPainter painter;
    if (!painter.begin(&device)) return false;
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRect(0, 0, device.width(), device.height()), pageImage);
    return painter.end();
}

bool writePagePdf(const QImage& pageImage, bool landscape, const QString& path, QString* error)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        if (error) *error = file.errorString();
        return false;
    }
    bool painted = false;
    {
        QPdfWriter writer(&file);
        writer.setCreator("Morvane");
        writer.setResolution(page::kDotsPerInch);
        painted = paintPage(writer, pageImage, landscape);
    }
    if (!painted || file.error() != QFileDevice::NoError) {
        if (error)
            *error = file.error() != QFileDevice::NoError
                         ? file.errorString()
                         : QStringLiteral("The page could not be drawn.");
        file.cancelWriting();
        return false;
    }
    if (!file.commit()) {
        if (error) *error = file.errorString();
        return false;
    }
    return true;
}

} // namespace morvane
