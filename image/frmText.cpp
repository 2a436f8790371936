#include "image/frmText.h"

#include "common/Globals.h"
#include "common/PromptService.h"
#include "common/Variables.h"
#include "image/MainWindowLink.h"
#include "image/TwipsPlace.h"
#include "tools/PrintMultiline.h"
#include "tools/ToolStateRecord.h"

#include <QCloseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>

namespace morvane
{

namespace
{

QPointer<frmText> theDialog;

} // namespace

frmText* frmText::instance()
{
    // The main window owns the dialog: the window system keeps a dialog above its parent and Qt
    // centres it there, also where stay-on-top and moves are ignored (Wayland).
    QWidget* owner = MainWindowLink::currentWidget();
    if (!theDialog)
        theDialog = new frmText(owner);
    else if (theDialog->parentWidget() != owner && !theDialog->isVisible())
        theDialog->setParent(owner, theDialog->windowFlags()); // made before the main window
    return theDialog;
}

void frmText::destroyInstance()
{
    delete theDialog.data();
}

frmText::frmText(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint)
{
    setObjectName("frmText");
    setWindowTitle("Draw Text");
    setModal(false);
    setFixedSize(twipsToPixels(5175), twipsToPixels(3240));

    Text1 = new QPlainTextEdit("Text", this);
    Text1->setObjectName("Text1");
    Text1->setAccessibleName("Text"); // the box shows no label of its own
    place(Text1, 120, 120, 4935, 2295);
    PushButton10 = dialogButton(this, "PushButton10", "Ok");
    place(PushButton10, 120, 2610, 1575, 435);
    PushButton1 = dialogButton(this, "PushButton1", "Change Font");
    place(PushButton1, 1800, 2610, 1575, 435);
    PushButton2 = dialogButton(this, "PushButton2", "Cancel");
    place(PushButton2, 3480, 2610, 1575, 435);

    connect(PushButton10, &QPushButton::clicked, this, &frmText::okClicked);
    connect(PushButton1, &QPushButton::clicked, this, &frmText::changeFontClicked);
    connect(PushButton2, &QPushButton::clicked, this, &frmText::cancelClicked);

    SetFormColors(this);
    // No move(): a dialog never placed by hand is centred over its parent each time it shows.
}

void frmText::setTextColor(const QColor& color)
{
    QPalette p = Text1->palette();
    p.setColor(QPalette::Text, color);
    Text1->setPalette(p);
}

QColor frmText::textColor() const
{
    return Text1->palette().color(QPalette::Text);
}

void frmText::okClicked()
{
    toolState().TextWaiting = false;
    finishWith(Accepted);
}

void frmText::cancelClicked()
{
    ToolStateRecord& t = toolState();
    t.TextCancelled = true;
    t.TextWaiting = false;
    finishWith(Rejected);
}

void frmText::finishWith(int result)
{
    // Every press waiting for the dialog listens for this; hiding alone says nothing.
    setResult(result);
    hide();
    emit finished(result);
}

void frmText::changeFontClicked()
{
    const std::optional<QFont> chosen = PromptService::current().chooseFont(Text1->font());
    if (!chosen) return; // cancelled: nothing changes
    Text1->setFont(withFontFace(Text1->font(), *chosen));
}

void frmText::closeEvent(QCloseEvent* event)
{
    // The close box ends the wait as Cancel does; the dialog is only hidden.
    event->ignore();
    if (isVisible()) cancelClicked();
}

} // namespace morvane
