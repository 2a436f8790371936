#pragma once
// Sending the preview's page to the default printer, and the PDF file offered instead when there
// is no printer or the printer fails.

#include <QImage>
#include <functional>
#include <memory>

class QPrinter;

namespace morvane
{

// Where printed pages go: the default printer, or another printer a test or scripted run
// installed. Null when there is none.
using PrinterFactory = std::function<std::unique_ptr<QPrinter>()>;
std::unique_ptr<QPrinter> makeDefaultPrinter();
// An empty factory goes back to the default printer.
void installPrinterFactory(PrinterFactory factory);

enum class PrintOutcome { Printed, NoPrinter, Failed };

// Prints the page with fixed settings: letter paper in the page's orientation, colour, one copy,
// high resolution, no dialog. The wait cursor shows until the document has been sent.
PrintOutcome printPage(const QImage& page, bool landscape);

// After a print that did not happen: says why and offers to save the page as a PDF file through
// the save dialog. True when a PDF was written.
bool offerPdfInstead(PrintOutcome outcome, const QImage& page, bool landscape);

} // namespace morvane
