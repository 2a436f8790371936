#pragma once
// Runs a script once a non-blocking dialog shows, after its caller has started waiting for it.

#include <QEvent>
#include <QObject>
#include <QTimer>
#include <QWidget>
#include <functional>

namespace morvane::test
{

class OnShow : public QObject
{
public:
    OnShow(QWidget* dialog, std::function<void()> script)
        : QObject(dialog), script_(std::move(script))
    {
        dialog->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show) {
            watched->removeEventFilter(this);
            QTimer::singleShot(0, this, [this] {
                script_();
                deleteLater();
            });
        }
        return false;
    }

private:
    std::function<void()> script_;
};

// The script runs the next time the dialog shows.
inline void whenShown(QWidget* dialog, std::function<void()> script)
{
    new OnShow(dialog, std::move(script));
}

} // namespace morvane::test
