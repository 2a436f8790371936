#pragma once
// Hint texts: moving the pointer over a control of the main window writes panel 1 of the status
// bar and may show or clear the colour readout.

#include <QHash>
#include <QObject>
#include <QString>

class QWidget;

namespace morvane
{

class Form1;

class HintTexts : public QObject
{
    Q_OBJECT
public:
    explicit HintTexts(Form1* main);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    enum class Readout { Unchanged, Cleared, Fore, Back, Palette };
    struct Hint {
        QString text;
        Readout readout = Readout::Unchanged;
        bool hideOutlines = false; // the retouch outlines of the active picture go
    };
    // Watches a control and, unless `alone`, every control inside it.
    void watch(QWidget* w, const Hint& hint, bool alone = false);
    void show(QWidget* control, const Hint& hint, QEvent* event);

    Form1* main_;
    QHash<QObject*, Hint> hints_;
};

} // namespace morvane
