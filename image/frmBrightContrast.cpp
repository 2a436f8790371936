/*
 * Runs the one modeless dialog that tries a brightness or contrast change on a copy of a picture.
 * The left preview holds the input and the right one the result, and both change handlers start
 * from the left picture, so repeated clicks replace each other instead of adding up. A successful
 * change sets previewMade_, and only then does Ok hand the right picture to the active image
 * window. Each preview can be dragged inside its frame through an event filter that the dialog
 * installs on both.
 */
#include "image/frmBrightContrast.h"

#include "base/Rounding.h"
#include "base/Twips.h"
#include "common/Artwork.h"
#include "common/Globals.h"
#include "common/MainModule.h"
#include "effects/mBrightContrast.h"
#include "image/MainWindowLink.h"
#include "image/PictureBox.h"
#include "image/TwipsPlace.h"
#include "image/WaitCursor.h"
#include "image/frmImage.h"

#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>

namespace morvane
{

namespace
{

// Empties itself when the dialog is destroyed, which is how instance() knows to build a new one
// and isLoaded() to answer false.
QPointer<frmBrightContrast> theDialog;

// A preview frame that clips the picture inside it; sunken, so an empty one still shows.
QWidget* frame(QWidget* parent, const char* name)
{
    auto* w = new QFrame(parent);
    w->setObjectName(name);
    w->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    return w;
}

// The box may grow larger than its frame; as a child widget it is cut off at the frame's edges,
// and dragging brings the rest into view.
PictureBox* preview(QWidget* frame, const char* name)
{
    auto* p = new PictureBox(frame);
    p->setObjectName(name);
    p->setAutoRedraw(true);
    p->setAutoSize(true);
    p->setCustomCursor(pointerCursor("hand"));
    return p;
}

} // namespace

frmBrightContrast* frmBrightContrast::instance()
{
    // Kept above the main window, whose child it is.
    if (!theDialog) theDialog = new frmBrightContrast(MainWindowLink::currentWidget());
    return theDialog;
}

bool frmBrightContrast::isLoaded()
{
    return !theDialog.isNull();
}

// The null test comes before instance(), so a null picture does not even create the dialog.
void frmBrightContrast::open(const QImage& picture)
{
    if (picture.isNull()) return;
    frmBrightContrast* dlg = instance();
    dlg->Picture2->surface().setPicture(picture);
    dlg->show();
    dlg->raise();
}

frmBrightContrast::frmBrightContrast(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint)
{
    setObjectName("frmBrightContrast");
    setWindowTitle("Set Brightness or Contrast");
    // close() therefore also destroys the dialog, and the next one starts with the slider at 0 and
    // no preview.
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);
    setFixedSize(twipsToPixels(kWidthTwips), twipsToPixels(kHeightTwips));

    picLeft = frame(this, "picLeft");
    Picture2 = preview(picLeft, "Picture2");
    picRight = frame(this, "picRight");
    Picture1 = preview(picRight, "Picture1");
    HScroll1 = new QScrollBar(Qt::Horizontal, this);
    HScroll1->setObjectName("HScroll1");
    HScroll1->setRange(-100, 100);
    HScroll1->setPageStep(5);
    HScroll1->setSingleStep(1);
    HScroll1->setValue(0);
    Label1 = new QLabel("Less", this);
    Label1->setObjectName("Label1");
    Label2 = new QLabel("More", this);
    Label2->setObjectName("Label2");
    txtVal = new QLineEdit("0", this);
    txtVal->setObjectName("txtVal");
    txtVal->setAlignment(Qt::AlignCenter);
    QFont bold("Arial", 9);
    bold.setBold(true);
    txtVal->setFont(bold);
    PushButton10 = dialogButton(this, "PushButton10", "Change Contrast");
    PushButton10->setCheckable(true);
    PushButton1 = dialogButton(this, "PushButton1", "Change Brightness");
    PushButton2 = dialogButton(this, "PushButton2", "Ok");
    PB = new QProgressBar(this);
    PB->setObjectName("PB");
    PB->setRange(0, 100);
    PB->setValue(0);
    PB->setTextVisible(false);
    layoutControls();

    // Connected after the slider and the text both start at 0. The text follows the slider, but
    // the change handlers read the slider, not the text.
    connect(HScroll1, &QScrollBar::valueChanged, this,
            [this](int v) { txtVal->setText(QString::number(v)); });
    connect(PushButton1, &QPushButton::clicked, this, &frmBrightContrast::PushButton1Click);
    connect(PushButton10, &QPushButton::clicked, this, &frmBrightContrast::PushButton10Click);
    connect(PushButton2, &QPushButton::clicked, this, &frmBrightContrast::PushButton2Click);
    for (PictureBox* p : {Picture1, Picture2})
        p->installEventFilter(this);

    SetFormColors(this);
    CenterForm(this);
}

// All figures are twips inside the dialog. At 15 twips to a pixel, picLeft's 2805 by 2595 would
// come to 187 by 173 pixels. The labels are only moved, since their size comes from their text.
void frmBrightContrast::layoutControls()
{
    place(picLeft, 345, 495, 2805, 2595);
    place(picRight, 3825, 510, 2805, 2595);
    Picture1->move(0, 0);
    Picture2->move(0, 0);
    place(HScroll1, 1905, 3510, 3015, 255);
    Label1->move(twipsToPixels(1845), twipsToPixels(3840));
    Label1->adjustSize();
    Label2->move(twipsToPixels(4605), twipsToPixels(3840));
    Label2->adjustSize();
    place(txtVal, 3090, 3840, 585, 285);
    place(PushButton10, 270, 4345, 2250, 400);
    place(PushButton1, 2655, 4345, 2250, 400);
    place(PushButton2, 5715, 4345, 990, 400);
    place(PB, 1560, 4920, 3615, 285);
}

// Halves go to the even neighbour, so 62.5 shows as 62 and 37.5 as 38. The bar ignores values
// outside its range of 0 to 100.
void frmBrightContrast::showProgress(double percent)
{
    PB->setValue(int(roundHalfEven(percent)));
}

// Brightness is changed in place, so it works on a separate QImage and the left picture stays
// intact for the next try. The slider's -100 to 100 fits the 16-bit amount.
void frmBrightContrast::PushButton1Click()
{
    DrawingSurface& before = Picture2->surface();
    if (before.picture().isNull()) return;
    const bool longWork = isLongWork(before.size());
    WaitCursor wait(longWork);
    // A fresh start from the picture as it is.
    QImage adjusted = before.picture();
    EffectProgress progress;
    if (showsProgress(before.size())) progress = [this](double p) { showProgress(p); };
    // On failure previewMade_ keeps its value too, so a preview made earlier can still be taken
    // with Ok.
    if (BrightenPicture(qint16(HScroll1->value()), adjusted, progress).raised()) {
        PB->setValue(0);
        return; // nothing could be made; the preview stays as it was
    }
    Picture1->surface().setPicture(adjusted);
    previewMade_ = true;
    PB->setValue(0);
}

void frmBrightContrast::PushButton10Click()
{
    // Only a click that set the button's value counts, and the value goes back to 0 first.
    if (!PushButton10->isChecked()) return;
    // The button is checkable, so a click checks it before this handler runs. Unchecking it here
    // lets the next click check it again; left checked, every second click would do nothing.
    // setChecked does not emit clicked, so the handler is not entered again.
    PushButton10->setChecked(false);
    DrawingSurface& before = Picture2->surface();
    if (before.picture().isNull()) return;
    const bool longWork = isLongWork(before.size());
    WaitCursor wait(longWork);
    QImage adjusted;
    EffectProgress progress;
    if (showsProgress(before.size())) progress = [this](double p) { showProgress(p); };
    const qint16 s = contrastAmount(HScroll1->value());
    // Unlike the brightness call, this one reads the left picture and fills a separate image. The
    // right preview changes only on success, while the bar returns to 0 either way.
    if (!ContrastPicture(before.picture(), s, adjusted, progress).raised()) {
        Picture1->surface().setPicture(adjusted);
        previewMade_ = true;
    }
    PB->setValue(0);
}

void frmBrightContrast::PushButton2Click()
{
    const MainWindowLink* main = MainWindowLink::current();
    frmImage* target = main ? main->activeImage() : nullptr;
    // A window whose picture is being written reads its file back afterwards, which would throw
    // the result away: Ok is refused until the writing is done, and the dialog stays open.
    if (previewMade_ && target && target->isWriting()) {
        target->sayBeingSaved();
        return;
    }
    // While an effect runs in the target window the click does nothing, and the dialog stays open
    // with its preview so that Ok can be pressed again.
    if (previewMade_ && target && target->effectRunning()) return;
    // Without a preview, or without an image window to take it, Ok only closes the dialog.
    if (previewMade_ && target) {
        DrawingSurface& result = Picture1->surface();
        result.commit();
        // The window may have changed size since the dialog opened (a turn, a crop): the result
        // brings its own size, whatever the window's automatic sizing.
        target->takeEffectResult(result.picture());
    }
    close();
}

// Watches both previews and moves the pressed one with the pointer, whichever button is held.
// Events still go on to the base class afterwards.
bool frmBrightContrast::eventFilter(QObject* watched, QEvent* event)
{
    auto* previewBox = qobject_cast<PictureBox*>(watched);
    if (!previewBox) return QDialog::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    // Qt sends a double-click event in place of the second press, so it must start a drag as well.
    case QEvent::MouseButtonDblClick: {
        auto* e = static_cast<QMouseEvent*>(event);
        dragging_ = true;
        // Screen coordinates, because the box moves under the pointer and positions relative to it
        // would shift with every step.
        dragPointer_ = e->globalPosition().toPoint();
        dragPosition_ = previewBox->pos();
        break;
    }
    case QEvent::MouseMove:
        if (dragging_) {
            const QPoint moved =
                static_cast<QMouseEvent*>(event)->globalPosition().toPoint() - dragPointer_;
            // Measured from the press, not from the last move, so no error builds up. With the box
            // at (0, 0), a press at (500, 300) and the pointer now at (480, 310), the box goes to
            // (-20, 10).
            previewBox->move(dragPosition_ + moved);
        }
        break;
    case QEvent::MouseButtonRelease:
        dragging_ = false;
        break;
    default:
        break;
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace morvane
