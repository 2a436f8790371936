#pragma once
// The hourglass for the life of a handler, whichever way it ends; `show` false for work too short
// to see it.

#include <QApplication>

namespace morvane
{

class WaitCursor
{
public:
    explicit WaitCursor(bool show = true) : shown_(show)
    {
        if (shown_) QApplication::setOverrideCursor(Qt::WaitCursor);
    }
    ~WaitCursor()
    {
        if (shown_) QApplication::restoreOverrideCursor();
    }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;

private:
    bool shown_;
};

} // namespace morvane
