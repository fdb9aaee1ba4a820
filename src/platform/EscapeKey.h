#pragma once

class QWidget;

namespace quenlark {

// Escape in 'window' clicks its named leaving button (Cancel, Exit), so it does exactly
// what that button does.
void leaveOnEscape(QWidget* window, const char* buttonName);

} // namespace quenlark
