#pragma once

#include <QFont>
#include <QHash>
#include <QObject>
#include <QRect>
#include <QSize>
#include <QStringList>

class QWidget;
class QFont;

namespace quenlark {

// Window geometry is designed in twips: 15 twips to a pixel at design size.
constexpr int twips(int t)
{
    return (t + 7) / 15;
}
inline QRect twipsRect(int left, int top, int width, int height)
{
    return QRect(twips(left), twips(top), twips(width), twips(height));
}

// Places a control at its design rectangle (in twips).
void placeAt(QWidget* control, int left, int top, int width, int height);

// The fonts the windows ask for. Each is a list of families tried in order: the design's
// own, then look-alikes with the same metrics or character, then a plain family of the
// same kind (sans-serif, monospace for the printed and search text), never a calligraphic
// or symbol face.
QStringList comicFamilies();
QStringList courierFamilies();
QStringList sansFamilies();
QFont comicFont(double points = 9.75, bool bold = false);
QFont courierFont(double points);
// The plain face of the classic design's boxes (a sans-serif).
QFont sansFont(double points);

// Keeps every child control's position and size proportional to the window when the
// window is resized, as designed at 'designSize', and its font in step (never smaller
// than designed); the window cannot be made smaller than 'designSize'.
class ProportionalResizer : public QObject
{
    Q_OBJECT
public:
    ProportionalResizer(QWidget* window, QSize designSize);
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void remember();
    void apply();

    QWidget* m_window;
    QSize m_design;
    QHash<QWidget*, QRect> m_designRects;
    QHash<QWidget*, QFont> m_designFonts;
    double m_fontScale = 1.0;
};

} // namespace quenlark
