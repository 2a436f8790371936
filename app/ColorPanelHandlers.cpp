/*
 * Gives the colour panel its behaviour: signals from its widgets, and one event filter, lead to
 * handlers that write the result back into the swatches and boxes. Those writes emit change
 * signals in turn, so the panel publishes new paint settings without being told to. The last
 * dialog colour is kept in the handler object, while the two widths behind "Go to" live in vars().
 */
#include "app/ColorPanelHandlers.h"

#include "app/ColorPanel.h"
#include "app/Form1.h"
#include "app/UpDown.h"
#include "base/Rounding.h"
#include "common/PromptService.h"
#include "common/Variables.h"
#include "image/PictureBox.h"
#include "image/frmBrightContrast.h"
#include "image/frmImage.h"
#include "tools/Overlays.h"

#include <QComboBox>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QToolButton>

namespace morvane
{

void Form1::ShowColor()
{
    // Truncating division and a remainder with the sign of the value: -1 reads -1, 0, 0.
    const qint32 v = vars().ColorUnderPointer;
    // Red is the lowest byte, then green, then blue: 1193046 reads 86, 52, 18, as 86 + 52 * 256 +
    // 18 * 65536.
    Picture1->lblR->setText(QString::number(v % 256));
    Picture1->lblG->setText(QString::number((v / 256) % 256));
    Picture1->lblB->setText(QString::number(v / 65536));
}

void Form1::ClearColor()
{
    Picture1->lblR->clear();
    Picture1->lblG->clear();
    Picture1->lblB->clear();
}

ColorPanelHandlers::ColorPanelHandlers(Form1* main) : QObject(main), main_(main)
{
    setObjectName("colorPanelHandlers");
    ColorPanel* p = main->Picture1;
    connect(p->mseColor, &PictureBox::mouseDown, this,
            [this](int button, int, double x, double y) { palettePressed(button, x, y); });
    connect(p->mseFore, &ColorSwatch::doubleClicked, this, [this] { chooseColor(1); });
    connect(p->mseBack, &ColorSwatch::doubleClicked, this, [this] { chooseColor(2); });
    // A push button's clicked signal comes only from the left mouse button, so the press is caught
    // here to tell left from right.
    p->Command1->installEventFilter(this);
    connect(p->Command2, &QToolButton::clicked, this, &ColorPanelHandlers::swapColors);
    connect(p->txtDrawWidth, &QLineEdit::textChanged, this, &ColorPanelHandlers::drawWidthChanged);
    connect(p->txtS, &QLineEdit::textChanged, this, [this, p] { rangeChanged(p->txtS); });
    connect(p->txtP, &QLineEdit::textChanged, this, [this, p] { rangeChanged(p->txtP); });
    connect(p->cmdJump, &QPushButton::clicked, this, &ColorPanelHandlers::jump);
    // activated fires only when the user chooses, so filling the list from code opens no dialog.
    connect(p->cboRetouch, &QComboBox::activated, this, &ColorPanelHandlers::retouchChosen);
}

// "More Colors..." acts on the press, with the button that pressed it.
bool ColorPanelHandlers::eventFilter(QObject* watched, QEvent* event)
{
    // The main window's teardown still sends events: only a living window's button counts.
    if (event->type() == QEvent::MouseButtonPress && Form1::instance() == main_ &&
        watched == main_->Picture1->Command1) {
        chooseColor(PictureBox::buttonCode(static_cast<QMouseEvent*>(event)->button()));
        return true;
    }
    return QObject::eventFilter(watched, event);
}

void ColorPanelHandlers::palettePressed(int button, double x, double y)
{
    const Rgb24 c = main_->Picture1->mseColor->surface().Point(int(x), int(y));
    if (c == kNoColor) return;
    (button == 1 ? main_->Picture1->mseFore : main_->Picture1->mseBack)->setBackColor(c);
}

void ColorPanelHandlers::chooseColor(int button)
{
    const std::optional<QColor> chosen = PromptService::current().chooseColor(dialogColor_);
    // Cancel leaves both colours as they were.
    if (!chosen) return;
    QColor c = *chosen;
    // This one grey is replaced before it is stored, so the swatch and the next dialog both get
    // 196; 196 and 198 pass unchanged.
    if (c.red() == 197 && c.green() == 197 && c.blue() == 197) c = QColor(196, 196, 196);
    dialogColor_ = c;
    (button == 1 ? main_->Picture1->mseFore : main_->Picture1->mseBack)
        ->setBackColor(fromQColor(c));
}

// Each change publishes on its own: with red in front and blue behind, listeners first get blue
// and blue, then blue and red.
void ColorPanelHandlers::swapColors()
{
    ColorPanel* p = main_->Picture1;
    const Rgb24 fore = p->mseFore->backColor();
    p->mseFore->setBackColor(p->mseBack->backColor());
    p->mseBack->setBackColor(fore);
}

void ColorPanelHandlers::drawWidthChanged()
{
    ColorPanel* p = main_->Picture1;
    const double n = leadingNumber(p->txtDrawWidth->text());
    if (n > 50 || n < 1) {
        MsgBox("Value must be between 1 and 50");
        p->txtDrawWidth->setText("25");
        return;
    }
    p->drawWidthPreview(int(roundHalfEven(n)));
}

void ColorPanelHandlers::rangeChanged(QLineEdit* box)
{
    const double n = leadingNumber(box->text());
    if (n > 100 || n < 1) {
        MsgBox("Value must be between 1 and 100");
        box->setText("100");
    }
}

// With "1" older and "4" newer, painting at "10" leaves "4" and "10"; painting at "10" again
// changes nothing, so the two stay different.
void rememberDrawWidth(const QString& width)
{
    Variables& v = vars();
    if (v.JumpNewer.isEmpty()) v.JumpNewer = width;
    if (width != v.JumpNewer) {
        v.JumpOlder = v.JumpNewer;
        v.JumpNewer = width;
    }
}

void ColorPanelHandlers::jump()
{
    Variables& v = vars();
    ColorPanel* p = main_->Picture1;
    if (!v.JumpNewer.isEmpty() && !v.JumpOlder.isEmpty()) {
        // With "1" older and "4" newer, the box gets "1" and the two trade places, so the next
        // press returns to "4". JumpNewer is read back from the box because JumpOlder has been
        // overwritten by then.
        p->txtDrawWidth->setText(v.JumpOlder);
        v.JumpOlder = v.JumpNewer;
        v.JumpNewer = p->txtDrawWidth->text();
    }
    p->PicDrawWidth->setFocus();
}

void ColorPanelHandlers::retouchChosen()
{
    ColorPanel* p = main_->Picture1;
    frmImage* active = main_->activeImage();
    if (active) {
        active->picImage->setAutoRedraw(true);
        active->picImage->setAutoSize(false);
    }
    const QString kind = p->cboRetouch->currentText();
    // Defined by exclusion: any text other than these four, even an empty one, counts as softening
    // and shows steps and pressure.
    const bool soften =
        kind != "Contrast" && kind != "Brightness" && kind != "Glitter" && kind != "Clone";
    if (active) {
        if (kind == "Clone") {
            active->shSquare->setVisible(true);
        } else if (soften) {
            active->shCircle->setVisible(true);
        } else {
            active->shCircle->setVisible(false);
            active->shSquare->setVisible(false);
        }
    }
    // "Brightness" and "Contrast" open their dialog on the active picture.
    if (active && (kind == "Brightness" || kind == "Contrast"))
        frmBrightContrast::open(active->picImage->surface().picture());
    for (QWidget* w : std::initializer_list<QWidget*>{p->Text1, p->Text2, p->txtS, p->UpDownS,
                                                      p->txtP, p->UpDownP})
        w->setVisible(soften);
}

} // namespace morvane
