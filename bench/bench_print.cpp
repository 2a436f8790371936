// Print preview of a 4000 x 3000 photo: time to open the preview (layout, the page at 300 dpi,
// the window and its 25 percent view), each zoom step, and printing the page to a PDF printer,
// beside writing the same page as a PDF file directly. Runs headless (offscreen) by itself.
//
// Targets: the preview opens in under a second; printing takes under two seconds.

#include "print/PagePrinter.h"
#include "print/PrintPage.h"
#include "print/frmPrint.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImage>
#include <QPrinter>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

using namespace morvane;

namespace
{

constexpr int kWidth = 4000;
constexpr int kHeight = 3000;
constexpr int kRounds = 5;

// Smooth gradients with fine detail, as a photo has: compresses neither trivially nor not at all.
QImage makePhoto()
{
    QImage img(kWidth, kHeight, QImage::Format_RGB32);
    for (int y = 0; y < kHeight; ++y) {
        auto* line = reinterpret_cast<quint32*>(img.scanLine(y));
        for (int x = 0; x < kWidth; ++x)
            line[x] = 0xFF000000u | quint32((x * 255 / kWidth) << 16) |
                      quint32((y * 255 / kHeight) << 8) | quint32(((x * 7) ^ (y * 3)) & 0x3F);
    }
    return img;
}

template <typename F> double medianMs(F&& run)
{
    std::vector<double> times;
    for (int i = 0; i < kRounds; ++i) {
        QElapsedTimer t;
        t.start();
        run();
        times.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QImage photo = makePhoto();
    const PageLayout layout = layoutPicture(kWidth, kHeight, 15);
    std::printf("Print preview of a %d x %d picture (median of %d rounds)\n", kWidth, kHeight,
                kRounds);

    const double compose = medianMs([&] { composePage(photo, layout); });
    std::printf("  page composed at %d dpi:       %8.1f ms\n", page::kDotsPerInch, compose);

    const double open = medianMs([&] {
        frmPrint* preview = frmPrint::PrintPreview(photo, photo.size());
        QCoreApplication::processEvents();
        preview->close();
        delete preview;
    });
    std::printf("  preview opened at 25%%:         %8.1f ms\n", open);

    frmPrint* preview = frmPrint::PrintPreview(photo, photo.size());
    QCoreApplication::processEvents();
    for (int divisor : {1, 2, 4}) {
        const double step = medianMs([&] { preview->zoom(divisor); });
        std::printf("  zoom to %3d%%:                  %8.1f ms\n", 100 / divisor, step);
    }

    QTemporaryDir dir;
    const QString printed = QDir(dir.path()).filePath("printed.pdf");
    installPrinterFactory([&] {
        auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(printed);
        return printer;
    });
    const double print = medianMs([&] { preview->printPic(); });
    std::printf("  printed to a PDF printer:      %8.1f ms  (%.1f MB)\n", print,
                QFileInfo(printed).size() / 1048576.0);
    const QString direct = QDir(dir.path()).filePath("direct.pdf");
    const double pdf =
        medianMs([&] { writePagePdf(preview->pageImage(), layout.landscape, direct, nullptr); });
    std::printf("  written as a PDF file:         %8.1f ms  (%.1f MB)\n", pdf,
                QFileInfo(direct).size() / 1048576.0);
    installPrinterFactory({});
    delete preview;
    return 0;
}
