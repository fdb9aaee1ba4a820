#pragma once

#include <QString>

class QIcon;
class QPalette;
class QWidget;

namespace quenlark {

// Every window wears the same skin: a metal texture ("newmetal.gif") drawn as a frame
// around the window's client area. The program carries the picture inside itself; a
// picture of that name beside the program or in its data folders takes its place. A
// picture that cannot be read leaves the plain look, without an error.
void applySkin(QWidget* window);

// Keeps every control that takes the focus (and the focus mark around it) clear of the
// skin's frame: a window whose controls come closer than kClearOfFrame pixels to its
// right or bottom edge grows by the difference; one whose controls come that close to
// its left or top edge moves them all inwards. Called once, after the controls are made.
void keepClearOfFrame(QWidget* window);
constexpr int kSkinFrame = 4;
constexpr int kClearOfFrame = 8;

// Where the skin picture was found (a resource path for the program's own); empty when
// it is missing.
QString skinPicturePath();

// The program's one whole look: dark text on light grounds in every role (windows, boxes,
// buttons, check marks, selections, hints), whatever the desktop's theme. Every window and
// box the program shows wears it whole, so a dark desktop theme never turns half of a
// window dark.
QPalette lightPalette();
// Gives a window (and all it holds) that look; hints take it too.
void wearLightLook(QWidget* window);

// The program's icon, from the pictures it carries (16 to 256 pixels).
QIcon programIcon();

} // namespace quenlark
