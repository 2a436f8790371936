#pragma once
// "Set Brightness or Contrast": the picture before (left) and after (right) a brightness or
// contrast change, a slider for the amount, and Ok to put the result into the active image
// window as one history step. Not modal and kept above other windows; Ok and the close box
// unload it, so every opening starts afresh.

#include <QDialog>
#include <QImage>
#include <QPoint>
#include <QPointer>

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QScrollBar;

namespace morvane
{

class PictureBox;

class frmBrightContrast : public QDialog
{
    Q_OBJECT
public:
    // Outer size in twips.
    static constexpr double kWidthTwips = 6930;
    static constexpr double kHeightTwips = 5295;

    // The dialog, loaded on first access.
    static frmBrightContrast* instance();
    static bool isLoaded();
    // Adjust Brightness, Adjust Contrast and the retouch list: the left preview takes the
    // picture and the dialog shows. A null picture leaves the dialog closed.
    static void open(const QImage& picture);

    QWidget* picLeft;
    PictureBox* Picture2; // the picture as it is
    QWidget* picRight;
    PictureBox* Picture1; // the adjusted result
    QScrollBar* HScroll1;
    QLabel* Label1;
    QLabel* Label2;
    QLineEdit* txtVal;
    QPushButton* PushButton10; // "Change Contrast"; checked is its value 1
    QPushButton* PushButton1;  // "Change Brightness"
    QPushButton* PushButton2;  // "Ok"
    QProgressBar* PB;

    // Whether a Change button has made the right-hand preview since the dialog was loaded.
    bool hasPreview() const { return previewMade_; }

public slots:
    void PushButton1Click();
    void PushButton10Click();
    void PushButton2Click();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit frmBrightContrast(QWidget* parent);
    void layoutControls();
    void showProgress(double percent);

    bool previewMade_ = false;
    // Dragging a preview inside its frame: one set for both previews.
    bool dragging_ = false;
    QPoint dragPointer_;  // pointer position at the press, on the screen
    QPoint dragPosition_; // the preview's position in its frame at the press
};

} // namespace morvane
