#pragma once
// Watches an X display for the first top-level window a program maps and for the first drawing
// into it, so that two programs started on the same display can be timed to their windows.

#include <QElapsedTimer>
#include <QString>
#include <memory>

namespace morvane::bench
{

class WindowWatch
{
public:
    WindowWatch();
    ~WindowWatch();
    WindowWatch(const WindowWatch&) = delete;
    WindowWatch& operator=(const WindowWatch&) = delete;

    // False when the display cannot be opened.
    bool open(const QString& display);
    // Before the display's server goes away: Xlib ends the program on a lost connection.
    void close();
    // Whether drawing into windows can be seen (the X damage extension is there).
    bool seesDrawing() const;

    struct Times {
        double mapped = -1;  // ms from the start to the first top-level window mapped
        double painted = -1; // ms to the first drawing into a mapped top-level window
        double settled = -1; // ms to the last drawing before the display went quiet
    };
    // Forgets earlier windows; call right before starting the program.
    void arm();
    // Waits until a top-level window has been mapped and nothing has been drawn for quietMs
    // (a program that shows a progress window first settles once its picture is shown), or
    // until timeoutMs has passed since `start`. Without the damage extension only the mapping
    // is seen.
    Times wait(const QElapsedTimer& start, int timeoutMs, int quietMs);

private:
    struct State;
    std::unique_ptr<State> m_state;
};

} // namespace morvane::bench
