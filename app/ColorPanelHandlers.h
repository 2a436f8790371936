#pragma once
// The colour panel's behaviour: picking colours from the palette and the colour dialog, swapping
// them, the checks of the draw width, steps and pressure boxes, "Go to" and the retouch list.

#include <QColor>
#include <QObject>

class QLineEdit;

namespace morvane
{

class Form1;

// "Go to" jumps between the last two widths painted with: each press tells the width it used.
void rememberDrawWidth(const QString& width);

class ColorPanelHandlers : public QObject
{
    Q_OBJECT
public:
    explicit ColorPanelHandlers(Form1* main);

    // The colour dialog: button 1 sets the fore colour, any other the back colour.
    void chooseColor(int button);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void palettePressed(int button, double x, double y);
    void swapColors();
    void drawWidthChanged();
    void rangeChanged(QLineEdit* box);
    void jump();
    void retouchChosen();

    Form1* main_;
    QColor dialogColor_ = Qt::black; // the dialog keeps its colour between uses
};

} // namespace morvane
