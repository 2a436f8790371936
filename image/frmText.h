#pragma once
// The Draw Text dialog: the text tool's text, previewed in its font and the fore colour. It is
// shown without blocking while the text press waits for it, and hidden, not destroyed,
// after Ok or Cancel, so its text and font carry over to the next use.

#include <QDialog>

class QPlainTextEdit;
class QPushButton;

namespace morvane
{

class frmText : public QDialog
{
    Q_OBJECT
public:
    static frmText* instance();
    static void destroyInstance();

    QPlainTextEdit* Text1;
    QPushButton* PushButton10; // "Ok"
    QPushButton* PushButton1;  // "Change Font"
    QPushButton* PushButton2;  // "Cancel"

    // The preview colour of Text1.
    void setTextColor(const QColor& color);
    QColor textColor() const;

public slots:
    void okClicked();
    void cancelClicked();
    void changeFontClicked();
    // Escape behaves as Cancel.
    void reject() override { cancelClicked(); }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    explicit frmText(QWidget* parent = nullptr);
    void finishWith(int result);
};

} // namespace morvane
