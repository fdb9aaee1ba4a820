/*
 * Helpers that place controls in twips, chain tab order and make the program's fonts, plus a
 * resizer that scales a window's controls along with the window.
 */
#include "platform/Geometry.h"

#include <QEvent>
#include <QFont>
#include <QWidget>

namespace quenlark {

void placeAt(QWidget* control, int left, int top, int width, int height)
{
    control->setGeometry(twipsRect(left, top, width, height));
}

void chainTabOrder(std::initializer_list<QWidget*> controls)
{
    QWidget* previous = nullptr;
    // Each control follows the one before it; an empty or one-element list sets nothing.
    for (QWidget* w : controls) {
        if (previous)
            QWidget::setTabOrder(previous, w);
        previous = w;
    }
}

QFont comicFont(double points, bool bold)
{
    QFont f(QStringLiteral("Comic Sans MS"));
    f.setStyleHint(QFont::Cursive);
    f.setPointSizeF(points);
    f.setBold(bold);
    return f;
}

QFont courierFont(double points)
{
    QFont f(QStringLiteral("Courier New"));
    f.setStyleHint(QFont::Monospace);
    f.setFixedPitch(true);
    f.setPointSizeF(points);
    return f;
}

ProportionalResizer::ProportionalResizer(QWidget* window, QSize designSize)
    : QObject(window), m_window(window), m_design(designSize)
{
    remember();
    window->installEventFilter(this);
}

void ProportionalResizer::remember()
{
    // Only direct child widgets present at this moment are recorded; tool windows among the
    // children are skipped.
    for (QObject* child : m_window->children()) {
        if (auto* w = qobject_cast<QWidget*>(child); w && !w->isWindow())
            m_designRects.insert(w, w->geometry());
    }
}

bool ProportionalResizer::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_window && event->type() == QEvent::Resize)
        apply();
    // The event is passed on, so the window still handles its own resize.
    return QObject::eventFilter(watched, event);
}

void ProportionalResizer::apply()
{
    if (m_design.isEmpty())
        return;
    // For example, a 400 by 300 design shown at 600 by 300 gives sx 1.5 and sy 1.0, so a control
    // at x 100, width 50 moves to x 150, width 75.
    const double sx = double(m_window->width()) / m_design.width();
    const double sy = double(m_window->height()) / m_design.height();
    for (auto it = m_designRects.cbegin(); it != m_designRects.cend(); ++it) {
        const QRect r = it.value();
        it.key()->setGeometry(qRound(r.x() * sx), qRound(r.y() * sy), qRound(r.width() * sx),
                              qRound(r.height() * sy));
    }
}

} // namespace quenlark
