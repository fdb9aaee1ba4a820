#pragma once

#include <QString>

class QWidget;

namespace quenlark {

// Every window wears the same skin: a metal texture ("newmetal.gif", found beside the
// program or in its installed data folder) drawn as a frame around the window's client
// area. A missing picture leaves the plain look, without an error.
void applySkin(QWidget* window);

// Where the skin picture was found; empty when it is missing.
QString skinPicturePath();

} // namespace quenlark
