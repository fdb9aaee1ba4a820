#pragma once

#include <functional>

namespace quenlark {

// Long work (encrypting, restoring, copying, searching thousands of records) runs on the
// one user-interface thread. It calls keepAlive() between its steps; while a busy scope
// is open that runs the repaint hook at most every interval, so the windows and the
// progress bar keep being drawn. The hook paints only: no user input, timer or other
// event is handled meanwhile, so no command can start inside another. Called on a helper
// thread, keepAlive() does nothing.
void keepAlive();

// The repaint hook (installed by the user interface; none in programs without windows).
// 'whole' asks for every window to be painted whole (about every sixth run), otherwise
// only what is waiting to be painted.
void setKeepAliveHook(std::function<void(bool whole)> repaint);

// The least time between two runs of the hook, in milliseconds (40 unless changed).
void setKeepAliveInterval(int milliseconds);

// Open while long work runs; scopes nest.
class KeepAliveScope
{
public:
    KeepAliveScope();
    ~KeepAliveScope();
    KeepAliveScope(const KeepAliveScope&) = delete;
    KeepAliveScope& operator=(const KeepAliveScope&) = delete;

    // How many scopes are open now.
    static int depth();
};

} // namespace quenlark
