#include "image/frmNewOptions.h"

#include "base/Rounding.h"
#include "common/Globals.h"
#include "common/PromptService.h"
#include "common/Variables.h"
#include "image/MainWindowLink.h"
#include "image/TwipsPlace.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpressionValidator>

namespace morvane
{

namespace
{

// Turns null by itself when the dialog is deleted, so instance() then builds a new one instead of
// handing out a dead pointer.
QPointer<frmNewOptions> theDialog;

QLineEdit* numberBox(QWidget* parent, const char* name)
{
    auto* box = new QLineEdit("400", parent);
    box->setObjectName(name);
    // At most four characters typed, of any kind; texts set by the dialog may be longer.
    box->setValidator(new QRegularExpressionValidator(QRegularExpression(".{0,4}"), box));
    return box;
}

} // namespace

frmNewOptions* frmNewOptions::instance()
{
    // The main window owns the dialog: the window system keeps a dialog above its parent and Qt
    // centres it there, also where stay-on-top and moves are ignored (Wayland).
    QWidget* owner = MainWindowLink::currentWidget();
    if (!theDialog)
        theDialog = new frmNewOptions(owner);
    else if (theDialog->parentWidget() != owner && !theDialog->isVisible())
        theDialog->setParent(owner, theDialog->windowFlags()); // made before the main window
    return theDialog;
}

// Harmless when no dialog exists, because deleting a null pointer does nothing.
void frmNewOptions::destroyInstance()
{
    delete theDialog.data();
}

frmNewOptions::frmNewOptions(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint)
{
    setObjectName("frmNewOptions");
    setWindowTitle("New Image Options");
    setModal(false);
    QFont f("Arial", 9);
    f.setBold(true);
    setFont(f);
    setFixedSize(twipsToPixels(3855), twipsToPixels(2235));

    txtWidth = numberBox(this, "txtWidth");
    place(txtWidth, 330, 225, 510, 330);
    lblWidth = new QLabel("Width in Pixels", this);
    lblWidth->setObjectName("lblWidth");
    lblWidth->move(twipsToPixels(930), twipsToPixels(270));
    txtHeight = numberBox(this, "txtHeight");
    place(txtHeight, 330, 690, 495, 330);
    lblHeight = new QLabel("Height in Pixels", this);
    lblHeight->setObjectName("lblHeight");
    lblHeight->move(twipsToPixels(915), twipsToPixels(705));
    Check1 = new QCheckBox(kFillCaption, this);
    Check1->setObjectName("Check1");
    place(Check1, 330, 1215, 2055, 315);
    PushButton10 = new QPushButton("Ok", this);
    PushButton10->setObjectName("PushButton10");
    place(PushButton10, 428, 1665, 1530, 400);
    PushButton2 = new QPushButton("Cancel", this);
    PushButton2->setObjectName("PushButton2");
    place(PushButton2, 2093, 1665, 1530, 400);
    for (QWidget* w : {static_cast<QWidget*>(lblWidth), static_cast<QWidget*>(lblHeight)})
        w->adjustSize();
    // Screen readers name each number box by the label beside it.
    lblWidth->setBuddy(txtWidth);
    lblHeight->setBuddy(txtHeight);

    for (QWidget* w : {static_cast<QWidget*>(txtWidth), static_cast<QWidget*>(txtHeight),
                       static_cast<QWidget*>(Check1)})
        w->installEventFilter(this);
    connect(PushButton10, &QPushButton::clicked, this, &frmNewOptions::okClicked);
    connect(PushButton2, &QPushButton::clicked, this, &frmNewOptions::cancelClicked);
    // Enter on a focused button presses it; in the number boxes Enter is taken above.
    PushButton10->setAutoDefault(true);
    PushButton2->setAutoDefault(true);

    SetFormColors(this);
    // No move(): a dialog never placed by hand is centred over its parent each time it shows.
}

double frmNewOptions::widthNumber() const
{
    return leadingNumber(txtWidth->text());
}
double frmNewOptions::heightNumber() const
{
    return leadingNumber(txtHeight->text());
}

// Each activation puts the cursor back in the width box with its first three characters selected,
// so typing replaces a text such as 400 at once.
bool frmNewOptions::event(QEvent* event)
{
    if (event->type() == QEvent::WindowActivate) {
        txtWidth->setFocus(Qt::ActiveWindowFocusReason);
        txtWidth->setSelection(0, 3);
    }
    return QDialog::event(event);
}

bool frmNewOptions::eventFilter(QObject* watched, QEvent* event)
{
    auto* box = qobject_cast<QLineEdit*>(watched);
    switch (event->type()) {
    case QEvent::FocusIn:
        // Queued, because the box handles the focus event itself after this filter and could
        // change the selection again. With the box as context, the call is dropped if the box is
        // deleted first.
        if (box) // the first three characters, also when the box holds four
            QMetaObject::invokeMethod(
                box, [box] { box->setSelection(0, 3); }, Qt::QueuedConnection);
        break;
    case QEvent::FocusOut:
        // The other side is worked out when a box is left, not on each key, so a half-typed number
        // never changes it.
        if (box) applyAspect(box);
        break;
    case QEvent::KeyPress: {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key != Qt::Key_Return && key != Qt::Key_Enter) break;
        // Enter walks from width to height to the Ok button; on the check box it sets the tick and
        // never clears it.
        if (watched == txtWidth)
            txtHeight->setFocus(Qt::TabFocusReason);
        else if (watched == txtHeight)
            PushButton10->setFocus(Qt::TabFocusReason);
        else if (watched == Check1)
            Check1->setChecked(true);
        // Swallows the key; otherwise it would travel on to the dialog, which presses its default
        // button on Enter.
        return true;
    }
    default:
        break;
    }
    return QDialog::eventFilter(watched, event);
}

// Needed before the dialog is shown with the aspect caption. The sides stay until the next call;
// while either is 0, applyAspect() changes nothing.
void frmNewOptions::setAspectSides(int width, int height)
{
    aspectWidth_ = width;
    aspectHeight_ = height;
}

// The other side from the picture's two whole sides rather than their rounded ratio, so a typed
// side whose proportion comes out whole is never nudged by one when the focus moves on.
void frmNewOptions::applyAspect(QLineEdit* left)
{
    // The caption is the mode: under the fill caption the same tick has nothing to do with
    // proportions.
    if (Check1->text() != kAspectCaption || !Check1->isChecked()) return;
    if (aspectWidth_ <= 0 || aspectHeight_ <= 0) return;
    // For a picture of 800 x 600, leaving the width box at 400 gives 400 * 600 / 800 = 300 as the
    // height. Leaving the height box works the other way round. The result is written without
    // decimals.
    if (left == txtWidth)
        txtHeight->setText(
            QString::number(proportionalSide(widthNumber(), aspectHeight_, aspectWidth_), 'f', 0));
    else
        txtWidth->setText(
            QString::number(proportionalSide(heightNumber(), aspectWidth_, aspectHeight_), 'f', 0));
}

// A number below 1 leaves the dialog open with its texts, and finish() is not called, so the
// caller goes on waiting.
void frmNewOptions::okClicked()
{
    if (widthNumber() >= 1 && heightNumber() >= 1) {
        finish(false);
        return;
    }
    MsgBox("Width and Height must be 1 or greater.");
}

void frmNewOptions::cancelClicked()
{
    finish(true);
}

// The flags are set before finished() is emitted, so a listener already finds them. Ok leaves
// OptionsCancelled as it stands; only a cancel writes to it. The caption goes back before hide(),
// so the focus change that hiding causes no longer makes applyAspect() rewrite a number the caller
// is about to read.
void frmNewOptions::finish(bool cancelled)
{
    Variables& v = vars();
    v.OptionsDone = true;
    if (cancelled) v.OptionsCancelled = true;
    Check1->setText(kFillCaption);
    // The waiting caller listens for this; hiding alone says nothing.
    setResult(cancelled ? Rejected : Accepted);
    hide();
    emit finished(result());
}

void frmNewOptions::closeEvent(QCloseEvent* event)
{
    // The close box ends the wait as Cancel does; the dialog is only hidden.
    event->ignore();
    // A close reaching the hidden dialog must not report a cancel for an answer already given.
    if (isVisible()) finish(true);
}

} // namespace morvane
