/*
 * Routes message boxes and the file, colour and font dialogs through one replaceable service.
 * MsgBox and MsgBoxDetails pack their arguments into a MessageRequest and pass it to
 * PromptService::current(), which is the installed service or else a static Qt one. The Qt service
 * runs each dialog in its own event loop, so other events are handled while a call waits, and a
 * caller's objects may be gone when it returns.
 */
#include "common/PromptService.h"

#include <QApplication>
#include <QColorDialog>
#include <QFileDialog>
#include <QFontDialog>
#include <QMessageBox>

namespace morvane
{

namespace
{

// Read again at each call and not owned, so a service has to be uninstalled before it is
// destroyed.
PromptService* installed = nullptr;

QWidget* dialogParent()
{
    // Null when no window of the program is active; the dialog then opens without a parent.
    return QApplication::activeWindow();
}

QFileDialog* makeFileDialog(const FileDialogRequest& r, QFileDialog::AcceptMode mode)
{
    auto* dlg = new QFileDialog(dialogParent(), r.title, r.initialDir);
    dlg->setOption(QFileDialog::DontUseNativeDialog, true);
    dlg->setAcceptMode(mode);
    // Opening insists on a file that exists, while saving has to accept a name not used yet.
    dlg->setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile
                                                     : QFileDialog::AnyFile);
    if (!r.overwritePrompt) dlg->setOption(QFileDialog::DontConfirmOverwrite, true);
    if (!r.filters.isEmpty()) {
        dlg->setNameFilters(r.filters);
        // Brings the 1-based index into range before it is used: with three filters, 0 selects the
        // first and 5 the third.
        const int i = qBound(1, r.filterIndex, int(r.filters.size()));
        dlg->selectNameFilter(r.filters.at(i - 1));
    }
    if (!r.fileName.isEmpty()) dlg->selectFile(r.fileName);
    return dlg;
}

FileDialogResult runFileDialog(const FileDialogRequest& r, QFileDialog::AcceptMode mode)
{
    QFileDialog* dlg = makeFileDialog(r, mode);
    FileDialogResult result;
    if (dlg->exec() == QDialog::Accepted && !dlg->selectedFiles().isEmpty()) {
        result.accepted = true;
        result.fileName = dlg->selectedFiles().constFirst();
        // Back to counting from 1: the second filter is at position 1 and gives 2. A filter not in
        // the list gives -1 + 1 = 0, and the requested index is returned instead.
        result.filterIndex = int(r.filters.indexOf(dlg->selectedNameFilter())) + 1;
        if (result.filterIndex < 1) result.filterIndex = r.filterIndex;
    }
    delete dlg;
    return result;
}

QMessageBox::StandardButton standardButton(MsgAnswer answer)
{
    switch (answer) {
    case MsgAnswer::Ok:
        return QMessageBox::Ok;
    case MsgAnswer::Cancel:
        return QMessageBox::Cancel;
    case MsgAnswer::Yes:
        return QMessageBox::Yes;
    case MsgAnswer::No:
        return QMessageBox::No;
    }
    return QMessageBox::NoButton;
}

} // namespace

MsgAnswer QtPromptService::message(const MessageRequest& request)
{
    QMessageBox box(dialogParent());
    box.setText(request.text);
    if (!request.details.isEmpty()) box.setDetailedText(request.details);
    box.setWindowTitle(request.title.isEmpty() ? QApplication::applicationDisplayName()
                                               : request.title);
    switch (request.icon) {
    case MsgIcon::None:
        box.setIcon(QMessageBox::NoIcon);
        break;
    case MsgIcon::Information:
        box.setIcon(QMessageBox::Information);
        break;
    case MsgIcon::Warning:
        box.setIcon(QMessageBox::Warning);
        break;
    case MsgIcon::Critical:
        box.setIcon(QMessageBox::Critical);
        break;
    case MsgIcon::Question:
        box.setIcon(QMessageBox::Question);
        break;
    }
    switch (request.buttons) {
    case MsgButtons::Ok:
        box.setStandardButtons(QMessageBox::Ok);
        break;
    case MsgButtons::OkCancel:
        box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
        break;
    case MsgButtons::YesNo:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        break;
    case MsgButtons::YesNoCancel:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        break;
    }
    // Has to follow setStandardButtons, because Qt looks the default up among the buttons the box
    // already has.
    if (request.defaultButton) box.setDefaultButton(standardButton(*request.defaultButton));
    switch (box.exec()) {
    case QMessageBox::Yes:
        return MsgAnswer::Yes;
    case QMessageBox::No:
        return MsgAnswer::No;
    case QMessageBox::Ok:
        return MsgAnswer::Ok;
    // Takes in Cancel and any other result, so an unexpected value does not count as consent.
    default:
        return MsgAnswer::Cancel;
    }
}

PromptService& PromptService::current()
{
    static QtPromptService qtService;
    return installed ? *installed : qtService;
}

void PromptService::install(PromptService* service)
{
    installed = service;
}

MsgAnswer MsgBox(const QString& text, MsgButtons buttons, MsgIcon icon, const QString& title,
                 std::optional<MsgAnswer> defaultButton)
{
    // The fields are filled by position, so this order has to match MessageRequest; the empty
    // string is the details.
    return PromptService::current().message({text, QString(), buttons, icon, title, defaultButton});
}

MsgAnswer MsgBoxDetails(const QString& text, const QString& details, MsgButtons buttons,
                        MsgIcon icon)
{
    return PromptService::current().message(
        {text, details, buttons, icon, QString(), std::nullopt});
}

FileDialogResult QtPromptService::openFile(const FileDialogRequest& request)
{
    return runFileDialog(request, QFileDialog::AcceptOpen);
}

FileDialogResult QtPromptService::saveFile(const FileDialogRequest& request)
{
    return runFileDialog(request, QFileDialog::AcceptSave);
}

std::optional<QColor> QtPromptService::chooseColor(const QColor& initial)
{
    const QColor c = QColorDialog::getColor(initial, dialogParent(), QString(),
                                            QColorDialog::DontUseNativeDialog);
    // An invalid colour is how Qt reports that the dialog was cancelled.
    if (!c.isValid()) return std::nullopt;
    return c;
}

std::optional<QFont> QtPromptService::chooseFont(const QFont& initial)
{
    bool ok = false;
    const QFont f = QFontDialog::getFont(&ok, initial, dialogParent(), QString(),
                                         QFontDialog::DontUseNativeDialog);
    // On cancel Qt returns the initial font, so only the flag tells a cancelled dialog from an
    // unchanged choice.
    if (!ok) return std::nullopt;
    return f;
}

} // namespace morvane
