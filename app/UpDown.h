#pragma once
// A pair of up/down arrow buttons that step the number in a buddy text box by one, within
// [minimum, maximum]. The buddy's own checks run on the text change it makes.

#include <QWidget>

class QLineEdit;

namespace morvane
{

class UpDown : public QWidget
{
    Q_OBJECT
public:
    UpDown(QLineEdit* buddy, int maximum, QWidget* parent = nullptr);

    int minimum() const { return minimum_; }
    int maximum() const { return maximum_; }

public slots:
    void stepUp();
    void stepDown();

private:
    void step(int delta);

    QLineEdit* buddy_;
    int minimum_ = 0;
    int maximum_;
};

} // namespace morvane
