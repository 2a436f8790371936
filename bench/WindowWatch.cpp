/*
 * Times a program's windows from the outside, through the events the X server sends about the root
 * window's children. A successful open() must come first, then arm() before each program start and
 * wait() after it, all on one connection held in the shared state. wait() gives each new window a
 * damage object, notes when it is mapped, and counts only drawing into windows already noted.
 */
#include "WindowWatch.h"

#include <X11/Xlib.h>
#ifdef MORVANE_HAVE_XDAMAGE
#include <X11/extensions/Xdamage.h>
#endif
#include <algorithm>
#include <poll.h>
#include <set>

namespace morvane::bench
{

struct WindowWatch::State {
    Display* display = nullptr;
    Window root = 0;
    bool damage = false;
    int damageEvent = 0;
    std::set<Window> mapped;
};

namespace
{

// Windows of a program that is being killed vanish under our requests; that is expected.
int ignoreErrors(Display*, XErrorEvent*)
{
    // Xlib's default handler would end the whole benchmark here.
    return 0;
}

} // namespace

WindowWatch::WindowWatch() : m_state(std::make_unique<State>()) {}

WindowWatch::~WindowWatch()
{
    close();
}

void WindowWatch::close()
{
    if (m_state->display) XCloseDisplay(m_state->display);
    // Lets the destructor call this again after an explicit close.
    m_state->display = nullptr;
}

bool WindowWatch::open(const QString& display)
{
    m_state->display = XOpenDisplay(display.toLocal8Bit().constData());
    if (!m_state->display) return false;
    XSetErrorHandler(ignoreErrors);
    m_state->root = DefaultRootWindow(m_state->display);
    XSelectInput(m_state->display, m_state->root, SubstructureNotifyMask);
#ifdef MORVANE_HAVE_XDAMAGE
    int error = 0;
    m_state->damage = XDamageQueryExtension(m_state->display, &m_state->damageEvent, &error);
#endif
    // The server has handled the event selection once this returns, so no window created later is
    // missed.
    XSync(m_state->display, False);
    return true;
}

bool WindowWatch::seesDrawing() const
{
    return m_state->damage;
}

void WindowWatch::arm()
{
    Display* d = m_state->display;
    // Brings in events still on their way, so the loop below can drop them too.
    XSync(d, False);
    while (XPending(d)) {
        XEvent e;
        XNextEvent(d, &e);
    }
    m_state->mapped.clear();
}

WindowWatch::Times WindowWatch::wait(const QElapsedTimer& start, int timeoutMs, int quietMs)
{
    Display* d = m_state->display;
    Times times;
    while (start.elapsed() < timeoutMs) {
        if (times.mapped >= 0 && !m_state->damage) break;
        const double last = std::max(times.mapped, times.settled);
        // With the last drawing at 180 ms and quietMs 300, the wait ends just after 480 ms.
        if (times.painted >= 0 && start.nsecsElapsed() / 1e6 - last > quietMs) break;
        if (!XPending(d)) {
            pollfd p{ConnectionNumber(d), POLLIN, 0};
            // The short sleep keeps both time limits checked when no event comes.
            poll(&p, 1, 5);
            continue;
        }
        XEvent e;
        XNextEvent(d, &e);
        const double now = start.nsecsElapsed() / 1e6;
        if (e.type == CreateNotify && e.xcreatewindow.parent == m_state->root &&
            !e.xcreatewindow.override_redirect) {
#ifdef MORVANE_HAVE_XDAMAGE
            // Watched from creation on: nothing can be drawn before the window is mapped.
            if (m_state->damage) XDamageCreate(d, e.xcreatewindow.window, XDamageReportNonEmpty);
#endif
        } else if (e.type == MapNotify && e.xmap.event == m_state->root &&
                   !e.xmap.override_redirect) {
            m_state->mapped.insert(e.xmap.window);
            if (times.mapped < 0) times.mapped = now;
        }
#ifdef MORVANE_HAVE_XDAMAGE
        else if (m_state->damage && e.type == m_state->damageEvent + XDamageNotify) {
            const auto* de = reinterpret_cast<const XDamageNotifyEvent*>(&e);
            if (m_state->mapped.count(de->drawable)) {
                if (times.painted < 0) times.painted = now;
                times.settled = now;
            }
            // Emptying the damage re-arms the report; otherwise settled would stay at the first
            // drawing.
            XDamageSubtract(d, de->damage, None, None);
        }
#endif
    }
    return times;
}

} // namespace morvane::bench
