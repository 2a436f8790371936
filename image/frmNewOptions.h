#pragma once
// The small dialog that asks for a width and a height: for a new picture and the canvas size
// ("Fill Drawing Area") and for resizing the picture ("Keep Aspect Ratio"). It is hidden, not
// destroyed, so its texts and tick carry over from one use to the next.

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace morvane
{

class frmNewOptions : public QDialog
{
    Q_OBJECT
public:
    static frmNewOptions* instance();
    static void destroyInstance();

    QLineEdit* txtWidth;
    QLabel* lblWidth;
    QLineEdit* txtHeight;
    QLabel* lblHeight;
    QCheckBox* Check1;
    QPushButton* PushButton10;
    QPushButton* PushButton2;

    static inline const QString kFillCaption = QStringLiteral("Fill Drawing Area");
    static inline const QString kAspectCaption = QStringLiteral("Keep Aspect Ratio");

    double widthNumber() const;
    double heightNumber() const;
    // The picture's width and height, whose proportion "Keep Aspect Ratio" keeps.
    void setAspectSides(int width, int height);

public slots:
    void okClicked();
    void cancelClicked();
    // Escape behaves as Cancel.
    void reject() override { cancelClicked(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool event(QEvent* event) override;

private:
    explicit frmNewOptions(QWidget* parent = nullptr);
    void finish(bool cancelled);
    void applyAspect(QLineEdit* left);

    int aspectWidth_ = 0;
    int aspectHeight_ = 0;
};

} // namespace morvane
