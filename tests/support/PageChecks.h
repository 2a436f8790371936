#pragma once
// Looking at printed pages: a test picture whose quadrants show which way up it is, the pages and
// sheet sizes of a PDF file, and a page turned into pixels by pdftoppm when that is installed.

#include "print/PrintPage.h"

#include <QByteArray>
#include <QColor>
#include <QDir>
#include <QImage>
#include <QList>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace morvane::test
{

// Red top left, green top right, blue bottom left, yellow bottom right.
inline const QRgb kQuadrants[4] = {qRgb(220, 30, 30), qRgb(30, 200, 60), qRgb(30, 60, 220),
                                   qRgb(240, 220, 20)};

inline QImage quadrantPicture(int width, int height)
{
    QImage img(width, height, QImage::Format_RGB32);
    QPainter p(&img);
    const int hw = width / 2;
    const int hh = height / 2;
    p.fillRect(0, 0, hw, hh, QColor(kQuadrants[0]));
    p.fillRect(hw, 0, width - hw, hh, QColor(kQuadrants[1]));
    p.fillRect(0, hh, hw, height - hh, QColor(kQuadrants[2]));
    p.fillRect(hw, hh, width - hw, height - hh, QColor(kQuadrants[3]));
    return img;
}

inline bool near(QRgb a, QRgb b, int tolerance = 40)
{
    return qAbs(qRed(a) - qRed(b)) <= tolerance && qAbs(qGreen(a) - qGreen(b)) <= tolerance &&
           qAbs(qBlue(a) - qBlue(b)) <= tolerance;
}

inline QString colourText(QRgb c)
{
    return QString("(%1, %2, %3)").arg(qRed(c)).arg(qGreen(c)).arg(qBlue(c));
}

// A sheet (the page in pixels, any resolution) shows the quadrant picture where the layout puts
// it: each quadrant's middle has its colour, and the page is white a little outside each edge.
inline void checkPictureOnSheet(const QImage& sheet, const PageLayout& layout)
{
    QVERIFY(!sheet.isNull());
    const double sx = sheet.width() / layout.page.width();
    const double sy = sheet.height() / layout.page.height();
    QVERIFY2(qAbs(sx - sy) < 0.01 * sx, "the sheet has the page's proportions");
    const QRectF r = layout.picture;
    auto at = [&](double xTwips, double yTwips) {
        return sheet.pixel(qBound(0, int(xTwips * sx), sheet.width() - 1),
                           qBound(0, int(yTwips * sy), sheet.height() - 1));
    };
    const double qx[4] = {0.25, 0.75, 0.25, 0.75};
    const double qy[4] = {0.25, 0.25, 0.75, 0.75};
    for (int i = 0; i < 4; ++i) {
        const QRgb seen = at(r.left() + qx[i] * r.width(), r.top() + qy[i] * r.height());
        QVERIFY2(near(seen, kQuadrants[i]),
                 qPrintable(QString("quadrant %1 shows %2").arg(i).arg(colourText(seen))));
    }
    const double gap = 200; // twips outside the picture
    const QPointF outside[4] = {{r.left() - gap, r.center().y()},
                                {r.right() + gap, r.center().y()},
                                {r.center().x(), r.top() - gap},
                                {r.center().x(), r.bottom() + gap}};
    for (const QPointF& o : outside) {
        if (o.x() < 0 || o.y() < 0 || o.x() >= layout.page.width() || o.y() >= layout.page.height())
            continue;
        const QRgb seen = at(o.x(), o.y());
        QVERIFY2(near(seen, qRgb(255, 255, 255), 8),
                 qPrintable(QString("outside the picture at (%1, %2): %3")
                                .arg(o.x())
                                .arg(o.y())
                                .arg(colourText(seen))));
    }
}

// Pages of a PDF and their sheet sizes in points, read from the page objects.
struct PdfPages {
    int count = 0;
    QList<QSizeF> sizes;
};

inline PdfPages pdfPages(const QByteArray& pdf)
{
    PdfPages out;
    static const QRegularExpression page(R"(/Type\s*/Page(?![s\w]))");
    static const QRegularExpression box(
        R"(/MediaBox\s*\[\s*([-\d.]+)\s+([-\d.]+)\s+([-\d.]+)\s+([-\d.]+)\s*\])");
    const QString text = QString::fromLatin1(pdf);
    for (auto it = page.globalMatch(text); it.hasNext(); it.next())
        ++out.count;
    for (auto it = box.globalMatch(text); it.hasNext();) {
        const auto m = it.next();
        out.sizes << QSizeF(m.captured(3).toDouble() - m.captured(1).toDouble(),
                            m.captured(4).toDouble() - m.captured(2).toDouble());
    }
    return out;
}

// One letter page, lying or upright.
inline void checkLetterPdf(const QByteArray& pdf, bool landscape)
{
    QVERIFY2(pdf.startsWith("%PDF"), "a PDF file");
    const PdfPages pages = pdfPages(pdf);
    QCOMPARE(pages.count, 1);
    QVERIFY(!pages.sizes.isEmpty());
    const QSizeF letter = landscape ? QSizeF(792, 612) : QSizeF(612, 792);
    QVERIFY2(qAbs(pages.sizes.first().width() - letter.width()) < 1 &&
                 qAbs(pages.sizes.first().height() - letter.height()) < 1,
             qPrintable(QString("sheet %1 x %2 points")
                            .arg(pages.sizes.first().width())
                            .arg(pages.sizes.first().height())));
}

inline bool havePdftoppm()
{
    return !QStandardPaths::findExecutable("pdftoppm").isEmpty();
}

// The first page at a resolution, or null when pdftoppm is missing or fails.
inline QImage renderPdf(const QString& path, int dpi)
{
    const QString tool = QStandardPaths::findExecutable("pdftoppm");
    QTemporaryDir dir;
    if (tool.isEmpty() || !dir.isValid()) return {};
    const QString prefix = dir.filePath("page");
    QProcess p;
    p.start(tool, {"-r", QString::number(dpi), "-png", "-singlefile", path, prefix});
    if (!p.waitForFinished(60000) || p.exitCode() != 0) return {};
    return QImage(prefix + ".png").convertToFormat(QImage::Format_RGB32);
}

} // namespace morvane::test
