#pragma once
// The bottom panel of the main window: drawing colours, palette, colour readout, draw width with
// its preview and "Go to", and the steps, pressure and retouch controls the tools read.

#include "base/Color.h"
#include "tools/PaintSettings.h"

#include <QFrame>
#include <QWidget>

class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace morvane
{

class PictureBox;
class UpDown;

// A box whose background colour is a drawing colour.
class ColorSwatch : public QFrame
{
    Q_OBJECT
public:
    ColorSwatch(Rgb24 color, QWidget* parent = nullptr);
    Rgb24 backColor() const { return color_; }
    void setBackColor(Rgb24 color);

signals:
    void doubleClicked();
    void colorChanged(morvane::Rgb24 color);

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    Rgb24 color_;
};

class ColorPanel : public QWidget
{
    Q_OBJECT
public:
    explicit ColorPanel(QWidget* parent = nullptr);

    // Height of the panel: 1050 twips.
    static constexpr int kHeightTwips = 1050;

    ColorSwatch* mseFore;
    ColorSwatch* mseBack;
    QToolButton* Command2;
    PictureBox* mseColor;
    QPushButton* Command1;
    QGroupBox* FrColor;
    QLineEdit* lblR;
    QLineEdit* lblG;
    QLineEdit* lblB;
    QComboBox* cboRetouch;
    PictureBox* PicDrawWidth;
    QPushButton* cmdJump;
    QLineEdit* txtDrawWidth;
    UpDown* UpDown1;
    QLineEdit* Text1;
    QLineEdit* txtS;
    UpDown* UpDownS;
    QLineEdit* Text2;
    QLineEdit* txtP;
    UpDown* UpDownP;

    // Clears the preview to white and draws one black dot of the draw width at (25, 25).
    void drawWidthPreview(int penWidth);

    // What the tools paint with, as the boxes and colours hold it now.
    const PaintSettings& settings() const { return settings_; }

signals:
    void settingsChanged(const morvane::PaintSettings& settings);

private:
    QLineEdit* captionBox(const QString& name, const QString& text);
    void publishSettings();

    PaintSettings settings_;
};

} // namespace morvane
