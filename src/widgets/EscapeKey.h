#pragma once

class QAbstractButton;
class QWidget;

namespace quenlark {

// Escape in 'window' clicks its leaving button (Cancel, Exit), so it does exactly what
// that button does.
void leaveOnEscape(QWidget* window, QAbstractButton* button);

} // namespace quenlark
