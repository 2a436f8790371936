/*
 * Sends a finished page image to a printer and, when that does not work, offers to write the same
 * image as a PDF. printPage() shows no message and only returns an outcome; the caller passes a
 * failed one on to offerPdfInstead(), which does the asking. The installed factory is the one
 * piece of state kept between calls.
 */
#include "print/PagePrinter.h"

#include "common/MainModule.h"
#include "common/PromptService.h"
#include "image/WaitCursor.h"
#include "print/PrintPage.h"

#include <QApplication>
#include <QPrinter>
#include <QPrinterInfo>

namespace morvane
{

namespace
{

// Built on first use, so a factory can be installed at any point, even during start-up.
PrinterFactory& installedFactory()
{
    static PrinterFactory factory;
    return factory;
}

// Every outcome but NoPrinter gets the error text, so this is meant for prints that did not
// happen.
QString reasonText(PrintOutcome outcome)
{
    return outcome == PrintOutcome::NoPrinter
               ? QStringLiteral("No printer is available.")
               : QStringLiteral("The printer reported an error; the page was not printed.");
}

} // namespace

std::unique_ptr<QPrinter> makeDefaultPrinter()
{
    const QPrinterInfo info = QPrinterInfo::defaultPrinter();
    if (info.isNull()) return nullptr;
    return std::make_unique<QPrinter>(info, QPrinter::HighResolution);
}

void installPrinterFactory(PrinterFactory factory)
{
    installedFactory() = std::move(factory);
}

PrintOutcome printPage(const QImage& page, bool landscape)
{
    WaitCursor wait;
    const PrinterFactory& factory = installedFactory();
    // An installed factory replaces the default printer altogether: if it returns null, the
    // outcome is NoPrinter and the default is not tried.
    std::unique_ptr<QPrinter> printer = factory ? factory() : makeDefaultPrinter();
    if (!printer || !printer->isValid()) return PrintOutcome::NoPrinter;
    printer->setDocName("Morvane");
    printer->setColorMode(QPrinter::Color);
    printer->setCopyCount(1);
    // The image covers the whole sheet and has its margins in it, so the printer must not add its
    // own.
    printer->setFullPage(true);
    // The state is read after painting, since a printer can report an error even though the
    // painter ended normally.
    if (!paintPage(*printer, page, landscape) || printer->printerState() == QPrinter::Error)
        return PrintOutcome::Failed;
    return PrintOutcome::Printed;
}

bool offerPdfInstead(PrintOutcome outcome, const QImage& page, bool landscape)
{
    const MsgAnswer answer =
        MsgBox(reasonText(outcome) + "\n\nSave the page as a PDF file instead?", MsgButtons::YesNo,
               MsgIcon::Warning);
    // Only a clear Yes goes on to the save dialog. A refusal, a cancelled dialog and a failed
    // write all return false.
    if (answer != MsgAnswer::Yes) return false;
    FileDialogRequest request;
    request.title = "Save Page as PDF";
    request.filters = {"PDF (*.pdf)"};
    request.initialDir = picturesFolder();
    request.fileName = "Page.pdf";
    const FileDialogResult chosen = PromptService::current().saveFile(request);
    if (!chosen.accepted || chosen.fileName.isEmpty()) return false;
    QString error;
    bool written = false;
    {
        // This block ends the wait cursor before the failure message comes up.
        WaitCursor wait;
        written = writePagePdf(page, landscape, chosen.fileName, &error);
    }
    if (!written)
        MsgBox("The PDF file could not be written: " + error, MsgButtons::Ok, MsgIcon::Warning);
    return written;
}

} // namespace morvane
