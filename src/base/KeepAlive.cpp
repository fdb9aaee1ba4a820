/*
 * Calls a repaint hook during long work, at most once per interval, only on the thread that opened
 * the outermost KeepAliveScope and only while one is open; all calls share one process-wide State.
 */
#include "base/KeepAlive.h"

#include <QElapsedTimer>
#include <thread>

namespace quenlark {

namespace {

struct State
{
    std::function<void(bool)> hook;
    QElapsedTimer sinceRun;
    QElapsedTimer sinceWhole;
    int interval = 40;
    int depth = 0;
    bool running = false;
    std::thread::id owner; // the thread that opened the outermost scope
};

State& state()
{
    static State s;
    return s;
}

} // namespace

void keepAlive()
{
    State& s = state();
    // Only the thread with the windows paints them; a helper thread's call does nothing.
    if (s.depth == 0 || s.owner != std::this_thread::get_id() || !s.hook || s.running)
        return;
    if (s.sinceRun.isValid() && s.sinceRun.elapsed() < s.interval)
        return;
    // With the default 40 ms a whole repaint comes at most every 240 ms; a scope's first run is
    // whole, since opening it invalidates sinceWhole.
    const bool whole = !s.sinceWhole.isValid() || s.sinceWhole.elapsed() >= 6 * s.interval;
    if (whole)
        s.sinceWhole.restart();
    // Stops a keepAlive reached from inside the hook from running it again.
    s.running = true;
    s.hook(whole);
    s.running = false;
    s.sinceRun.restart();
}

void setKeepAliveHook(std::function<void(bool)> repaint)
{
    state().hook = std::move(repaint);
}

void setKeepAliveInterval(int milliseconds)
{
    state().interval = milliseconds;
}

KeepAliveScope::KeepAliveScope()
{
    State& s = state();
    if (s.depth++ == 0) {
        s.owner = std::this_thread::get_id();
        // The first repaint waits one full interval after the scope opens.
        s.sinceRun.start();
        s.sinceWhole.invalidate();
    }
}

KeepAliveScope::~KeepAliveScope()
{
    --state().depth;
}

int KeepAliveScope::depth()
{
    return state().depth;
}

} // namespace quenlark
