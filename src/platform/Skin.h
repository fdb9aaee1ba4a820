#pragma once

#include <QString>

class QIcon;
class QWidget;

namespace quenlark {

// Every window wears the same skin: a metal texture ("newmetal.gif") drawn as a frame
// around the window's client area. The program carries the picture inside itself; a
// picture of that name beside the program or in its data folders takes its place. A
// picture that cannot be read leaves the plain look, without an error.
void applySkin(QWidget* window);

// Where the skin picture was found (a resource path for the program's own); empty when
// it is missing.
QString skinPicturePath();

// The program's icon, from the pictures it carries (16 to 256 pixels).
QIcon programIcon();

} // namespace quenlark
