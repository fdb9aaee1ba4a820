#pragma once

#include <QColor>

class QWidget;

namespace quenlark {

// A clearly visible mark around the control that has the keyboard focus, in every window
// of the program: a solid ring two pixels wide just outside the control, in a dark blue
// that stands out against the light window backgrounds. The toolkit's own marks (a faint
// line, a tinted frame) differ from control to control and are easily missed.
// Also keeps Alt with a letter from typing into any box of the program.
void showFocusMarks();

// The colour of the ring and its width in pixels.
QColor focusMarkColor();
constexpr int kFocusMarkWidth = 2;

// The control the ring is drawn around now, or nullptr.
QWidget* markedControl();

// The edges of boxes, lists, buttons and the progress bar drawn in a grey that stands
// out at least 3:1 from the light window grounds (the toolkit's own edge, a shade of
// the ground, stands out about 2:1). For the whole program, once.
void drawClearEdges();
QColor edgeColor();

} // namespace quenlark
