/*
 * Builds the bottom panel from child widgets at fixed places and gathers what they hold into one
 * PaintSettings. A change to a swatch, a number box or the retouch list runs publishSettings(),
 * which reads them all again, stores the result and emits settingsChanged, the signal Form1
 * connects to the canvas engines. Range checks, colour picking and the retouch choice are left to
 * ColorPanelHandlers, which writes back into these same widgets and so sets off a new round of
 * publishing.
 */
#include "app/ColorPanel.h"

#include "app/UpDown.h"
#include "base/Rounding.h"
#include "base/Twips.h"
#include "common/Artwork.h"
#include "image/PictureBox.h"
#include "image/TwipsPlace.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>

namespace morvane
{

namespace
{

QFont panelFont()
{
    QFont f("Arial", 9);
    f.setBold(true);
    return f;
}

} // namespace

ColorSwatch::ColorSwatch(Rgb24 color, QWidget* parent) : QFrame(parent), color_(color)
{
    setFrameShape(QFrame::Panel);
    setFrameShadow(QFrame::Sunken);
    setLineWidth(2);
}

// The colour is stored before the signal goes out, because publishSettings() answers it by reading
// backColor(). Setting the colour already held repaints but emits nothing.
void ColorSwatch::setBackColor(Rgb24 color)
{
    const bool changed = color != color_;
    color_ = color;
    update();
    if (changed) emit colorChanged(color);
}

void ColorSwatch::paintEvent(QPaintEvent* event)
{
    // Painted here rather than through the palette, which a toolbar parent may override.
    QPainter painter(this);
    painter.fillRect(rect(), toQColor(color_));
    painter.end();
    // The frame is drawn last: the fill covers the whole rectangle and would otherwise paint over
    // the sunken border.
    QFrame::paintEvent(event);
}

void ColorSwatch::mouseDoubleClickEvent(QMouseEvent* event)
{
    QFrame::mouseDoubleClickEvent(event);
    emit doubleClicked();
}

ColorPanel::ColorPanel(QWidget* parent) : QWidget(parent)
{
    setObjectName("Picture1");
    // Child widgets inherit this font, so it is set before any is made: the readout labels below
    // are measured once with adjustSize(), and no layout would resize them after a later change.
    setFont(panelFont());
    setFixedHeight(twipsToPixels(kHeightTwips));
    // The rightmost control, UpDownP, ends at 9810 + 255 = 10065 twips, so this width shows them
    // all. The places are fixed, so a wider window only adds empty space on the right.
    setMinimumWidth(twipsToPixels(10200));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

    mseBack = new ColorSwatch(rgb24(255, 255, 255), this);
    mseBack->setObjectName("mseBack");
    // Places are left, top, width and height in twips. The two swatches overlap from 390 to 510
    // across and from 495 to 735 down; the fore swatch lies on top there because it is created
    // second.
    place(mseBack, 390, 495, 360, 360);
    mseFore = new ColorSwatch(rgb24(0, 0, 0), this);
    mseFore->setObjectName("mseFore");
    place(mseFore, 135, 345, 375, 390);

    Command2 = new QToolButton(this);
    Command2->setObjectName("Command2");
    Command2->setIcon(swapColorsIcon());
    Command2->setIconSize(kSwapColorsSize);
    Command2->setAutoRaise(true);
    place(Command2, 555, 180, 375, 240);

    mseColor = new PictureBox(this);
    mseColor->setObjectName("mseColor");
    mseColor->setAutoSize(true);
    mseColor->setAutoRedraw(true);
    mseColor->surface().setPicture(colorPalettePicture());
    mseColor->setCustomCursor(pointerCursor("dropper"));
    mseColor->setToolTip("Left or Right Click to Pick Color");
    mseColor->move(twipsToPixels(1080), twipsToPixels(90));

    Command1 = new QPushButton("More Colors...", this);
    Command1->setObjectName("Command1");
    Command1->setToolTip("Left or Right Click for Back Color");
    place(Command1, 2925, 90, 1590, 300);

    FrColor = new QGroupBox("Color", this);
    FrColor->setObjectName("FrColor");
    place(FrColor, 2925, 405, 3675, 585);
    struct Readout {
        QLineEdit** box;
        const char* name;
        const char* label;
        double left, width;
    };
    // Each entry holds the address of a member pointer, which the loop fills. The left positions
    // count from the edge of FrColor, the parent of the boxes, not from the panel.
    const Readout readouts[] = {{&lblR, "lblR", "Red", 495, 510},
                                {&lblG, "lblG", "Green", 1725, 600},
                                {&lblB, "lblB", "Blue", 2940, 600}};
    for (const Readout& r : readouts) {
        auto* box = new QLineEdit(FrColor);
        box->setObjectName(r.name);
        // Unnamed, a screen reader would call each box by its frame's caption, "Color".
        box->setAccessibleName(r.label);
        box->setReadOnly(true);
        box->setFocusPolicy(Qt::NoFocus);
        // The box changes with every pointer move; painted opaque, its repaint leaves the group
        // box behind it alone, whose frame costs several times the box itself. The fill shows
        // only at the rounded corners of the box's frame, so it takes the colour of the group box
        // around them: in the box's own white the corners would stand out square.
        box->setAutoFillBackground(true);
        box->setBackgroundRole(QPalette::Window);
        place(box, r.left, 225, r.width, 285);
        auto* label = new QLabel(QString(r.label) + ':', FrColor);
        // The label takes the size of its text first, since the move below uses its width and
        // height to end it 2 pixels left of the box and centre it vertically.
        label->adjustSize();
        label->move(box->x() - label->width() - 2,
                    box->y() + (box->height() - label->height()) / 2);
        *r.box = box;
    }

    cboRetouch = new QComboBox(this);
    cboRetouch->setObjectName("cboRetouch");
    cboRetouch->setPlaceholderText("Soften"); // its text until start-up fills the list
    place(cboRetouch, 4635, 90, 1950, 345);
    cboRetouch->hide();

    PicDrawWidth = new PictureBox(this);
    PicDrawWidth->setObjectName("PicDrawWidth");
    PicDrawWidth->setAutoRedraw(true);
    PicDrawWidth->surface().setBackColor(rgb24(255, 255, 255));
    PicDrawWidth->surface().resize(twipsToPixels(810), twipsToPixels(810));
    PicDrawWidth->surface().Cls();
    PicDrawWidth->move(twipsToPixels(6705), twipsToPixels(135));
    PicDrawWidth->setFocusPolicy(Qt::ClickFocus);

    cmdJump = new QPushButton("Go to", this);
    cmdJump->setObjectName("cmdJump");
    cmdJump->setToolTip("Last Used Setting");
    place(cmdJump, 7650, 135, 645, 285);

    // A number box with its spinner beside it: places in twips (left, top, width, height).
    auto numberBox = [this](const char* name, const char* text, int maxLength, QRectF box,
                            const char* spinnerName, int spinnerMax, QRectF spinner,
                            UpDown*& spinnerOut) {
        auto* edit = new QLineEdit(text, this);
        edit->setObjectName(name);
        edit->setAlignment(Qt::AlignCenter);
        // A maxLength of 0 means that no limit is set here, as for the draw width; steps and
        // pressure take 3 characters, enough for "100".
        if (maxLength > 0) edit->setMaxLength(maxLength);
        place(edit, box.x(), box.y(), box.width(), box.height());
        spinnerOut = new UpDown(edit, spinnerMax, this);
        spinnerOut->setObjectName(spinnerName);
        place(spinnerOut, spinner.x(), spinner.y(), spinner.width(), spinner.height());
        return edit;
    };
    // The spinner starts 15 twips before its box ends (7650 + 420 = 8070 against 8055), and being
    // created later it covers that edge.
    txtDrawWidth = numberBox("txtDrawWidth", "4", 0, {7650, 450, 420, 330}, "UpDown1", 50,
                             {8055, 450, 255, 330}, UpDown1);

    Text1 = captionBox("Text1", "Steps");
    place(Text1, 8745, 180, 525, 285);
    txtS = numberBox("txtS", "10", 3, {9375, 180, 450, 285}, "UpDownS", 100, {9810, 180, 240, 285},
                     UpDownS);

    Text2 = captionBox("Text2", "Pressure");
    place(Text2, 8460, 578, 855, 285);
    txtP = numberBox("txtP", "100", 3, {9375, 555, 450, 330}, "UpDownP", 100, {9810, 570, 255, 285},
                     UpDownP);

    // Steps and pressure start hidden. ColorPanelHandlers::retouchChosen() shows or hides the same
    // six widgets together, so a control added to this group belongs in both lists.
    for (QWidget* w : {static_cast<QWidget*>(Text1), static_cast<QWidget*>(txtS),
                       static_cast<QWidget*>(UpDownS), static_cast<QWidget*>(Text2),
                       static_cast<QWidget*>(txtP), static_cast<QWidget*>(UpDownP)})
        w->hide();

    // What a screen reader calls the controls that show no words of their own.
    const std::pair<QWidget*, const char*> spoken[] = {
        {mseFore, "Fore Color"}, {mseBack, "Back Color"},      {Command2, "Swap Colors"},
        {mseColor, "Palette"},   {txtDrawWidth, "Draw Width"}, {UpDown1, "Draw Width"},
        {txtS, "Steps"},         {UpDownS, "Steps"},           {txtP, "Pressure"},
        {UpDownP, "Pressure"}};
    for (const auto& [control, name] : spoken)
        control->setAccessibleName(name);

    // Connected only now that every box, swatch and list exists, because publishSettings() reads
    // all of them whichever one changed.
    for (QLineEdit* box : {txtDrawWidth, txtS, txtP})
        connect(box, &QLineEdit::textChanged, this, &ColorPanel::publishSettings);
    for (ColorSwatch* swatch : {mseFore, mseBack})
        connect(swatch, &ColorSwatch::colorChanged, this, &ColorPanel::publishSettings);
    connect(cboRetouch, &QComboBox::currentTextChanged, this, &ColorPanel::publishSettings);
    // Fills settings_ from the starting values, since Form1 hands settings() to a new canvas
    // engine without waiting for a change.
    publishSettings();
}

// Takes a full snapshot instead of patching one field, and stores it before emitting so that
// settings() agrees with the signal. Numbers are passed on as typed, without a range check; when
// ColorPanelHandlers corrects a box, its setText() brings control back here. Until the retouch
// list is filled, retouchKind is empty, as a placeholder does not count as current text.
void ColorPanel::publishSettings()
{
    PaintSettings s;
    s.drawWidthText = txtDrawWidth->text();
    s.drawWidth = leadingNumber(s.drawWidthText);
    s.steps = leadingNumber(txtS->text());
    s.pressure = leadingNumber(txtP->text());
    s.fore = mseFore->backColor();
    s.back = mseBack->backColor();
    s.retouchKind = cboRetouch->currentText();
    settings_ = s;
    emit settingsChanged(settings_);
}

QLineEdit* ColorPanel::captionBox(const QString& name, const QString& text)
{
    auto* box = new QLineEdit(text, this);
    box->setObjectName(name);
    box->setReadOnly(true);
    box->setEnabled(false);
    box->setFrame(false);
    box->setTextMargins(0, 0, 0, 0); // the caption fills its narrow box
    box->setStyleSheet("QLineEdit { padding: 0px; }");
    box->setCursorPosition(0); // a caption wider than its box shows its start
    QPalette p = box->palette();
    p.setColor(QPalette::Base, p.color(QPalette::Button));
    p.setColor(QPalette::Disabled, QPalette::Base, p.color(QPalette::Button));
    // The box is disabled, so its text would be drawn greyed; giving the disabled state the active
    // text colour makes it read as a normal caption.
    p.setColor(QPalette::Disabled, QPalette::Text, p.color(QPalette::Active, QPalette::Text));
    box->setPalette(p);
    return box;
}

// The old dot is cleared before the new one is drawn; otherwise going from width 50 to 4 would
// leave the wide dot around the small one. The width is not checked here: drawWidthChanged()
// passes only 1 to 50.
void ColorPanel::drawWidthPreview(int penWidth)
{
    DrawingSurface& s = PicDrawWidth->surface();
    s.setBackColor(rgb24(255, 255, 255));
    s.setPicture(QImage());
    s.Cls();
    s.setDrawWidth(penWidth);
    s.PSet(25, 25, rgb24(0, 0, 0));
}

} // namespace morvane
