#include "widgets/Geometry.h"

#include <QEvent>
#include <QFocusFrame>
#include <QFont>
#include <QWidget>

namespace quenlark {

void placeAt(QWidget* control, int left, int top, int width, int height)
{
    control->setGeometry(twipsRect(left, top, width, height));
}

QStringList comicFamilies()
{
    return {QStringLiteral("Comic Sans MS"), QStringLiteral("Comic Neue"), QStringLiteral("Liberation Sans"),
            QStringLiteral("DejaVu Sans"),   QStringLiteral("Arial"),      QStringLiteral("Helvetica")};
}

QStringList courierFamilies()
{
    return {QStringLiteral("Courier New"), QStringLiteral("Liberation Mono"), QStringLiteral("Cousine"),
            QStringLiteral("DejaVu Sans Mono"), QStringLiteral("Courier")};
}

QStringList sansFamilies()
{
    return {QStringLiteral("MS Sans Serif"),   QStringLiteral("Microsoft Sans Serif"),
            QStringLiteral("Liberation Sans"), QStringLiteral("Arimo"),
            QStringLiteral("DejaVu Sans"),     QStringLiteral("Arial"),
            QStringLiteral("Helvetica")};
}

QFont sansFont(double points)
{
    QFont f;
    f.setFamilies(sansFamilies());
    f.setStyleHint(QFont::SansSerif);
    f.setPointSizeF(points);
    return f;
}

QFont comicFont(double points, bool bold)
{
    QFont f;
    f.setFamilies(comicFamilies());
    // Not the "cursive" hint: on many desktops the generic cursive face is a calligraphic
    // italic, nothing like the rounded hand the buttons are drawn in.
    f.setStyleHint(QFont::SansSerif);
    f.setPointSizeF(points);
    f.setBold(bold);
    return f;
}

QFont courierFont(double points)
{
    QFont f;
    f.setFamilies(courierFamilies());
    f.setStyleHint(QFont::Monospace);
    f.setFixedPitch(true);
    f.setPointSizeF(points);
    return f;
}

ProportionalResizer::ProportionalResizer(QWidget* window, QSize designSize)
    : QObject(window), m_window(window), m_design(designSize)
{
    remember();
    // Smaller, captions would be cut and fonts shrink below their design size.
    window->setMinimumSize(designSize);
    window->installEventFilter(this);
}

void ProportionalResizer::remember()
{
    for (QObject* child : m_window->children()) {
        // The focus mark follows its control by itself.
        if (auto* w = qobject_cast<QWidget*>(child); w && !w->isWindow() && !qobject_cast<QFocusFrame*>(w)) {
            m_designRects.insert(w, w->geometry());
            m_designFonts.insert(w, w->font());
        }
    }
}

bool ProportionalResizer::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_window && event->type() == QEvent::Resize)
        apply();
    return QObject::eventFilter(watched, event);
}

void ProportionalResizer::apply()
{
    if (m_design.isEmpty())
        return;
    const double sx = double(m_window->width()) / m_design.width();
    const double sy = double(m_window->height()) / m_design.height();
    for (auto it = m_designRects.cbegin(); it != m_designRects.cend(); ++it) {
        const QRect r = it.value();
        it.key()->setGeometry(qRound(r.x() * sx), qRound(r.y() * sy), qRound(r.width() * sx),
                              qRound(r.height() * sy));
    }
    // The text grows with its controls, by the smaller of the two stretches so that it
    // still fits them.
    const double scale = qMax(1.0, qMin(sx, sy));
    if (qFuzzyCompare(scale, m_fontScale))
        return;
    m_fontScale = scale;
    for (auto it = m_designFonts.cbegin(); it != m_designFonts.cend(); ++it) {
        QFont f = it.value();
        if (f.pointSizeF() <= 0)
            continue;
        f.setPointSizeF(f.pointSizeF() * scale);
        it.key()->setFont(f);
    }
}

} // namespace quenlark
