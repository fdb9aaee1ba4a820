#pragma once

namespace quenlark {

// Makes the program's own top-level windows known to screen readers as windows (frames)
// rather than as anonymous panes, so that they are announced by their title when they
// come up. Safe to call more than once.
void makeWindowsAccessible();

} // namespace quenlark
