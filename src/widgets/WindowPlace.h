#pragma once

#include <QList>
#include <QRect>
#include <QString>

class QWidget;

namespace quenlark {

// The settings file that remembers the windows' places: "quenlark_windows.ini" in the
// user's own configuration folder, beside the location file.
QString windowPlaceFilePath();

// Where a window remembered at 'saved' goes on the screens there are now: where it was
// when its title bar area is on one of them, otherwise moved (and shrunk when needed)
// onto 'fallback', the primary screen's available area.
QRect placeOnScreens(const QRect& saved, const QList<QRect>& screens, const QRect& fallback);

// Puts 'window' where it was last time (when a place is remembered under 'key') and
// remembers its place and size whenever it is hidden or the program ends.
void rememberWindowPlace(QWidget* window, const QString& key);

// Moves 'window' so that it stands centred over 'over', kept on the screen 'over' is on.
void centreOver(QWidget* window, const QWidget* over);

// Writes the window's place now.
void saveWindowPlace(QWidget* window, const QString& key);

} // namespace quenlark
