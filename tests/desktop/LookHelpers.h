#pragma once

// Reading what a window shows from its rendered pixels: the contrast of each control's
// text against the background behind it, and the palettes the windows are tried under.
#include <QAbstractButton>
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPlainTextEdit>
#include <QTextStream>
#include <QWidget>
#include <cmath>

namespace quenlark::test {

// A dark desktop theme, as a dark theme of a Linux desktop sets it.
inline QPalette darkPalette()
{
    QPalette p;
    const QColor window(0x2d, 0x2d, 0x2d), text(0xee, 0xee, 0xee), base(0x1e, 0x1e, 0x1e),
        button(0x3a, 0x3a, 0x3a);
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Base, base);
    p.setColor(QPalette::AlternateBase, window);
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::PlaceholderText, QColor(0x99, 0x99, 0x99));
    p.setColor(QPalette::Button, button);
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::BrightText, Qt::white);
    p.setColor(QPalette::Light, QColor(0x55, 0x55, 0x55));
    p.setColor(QPalette::Midlight, QColor(0x48, 0x48, 0x48));
    p.setColor(QPalette::Mid, QColor(0x30, 0x30, 0x30));
    p.setColor(QPalette::Dark, QColor(0x20, 0x20, 0x20));
    p.setColor(QPalette::Shadow, Qt::black);
    p.setColor(QPalette::Highlight, QColor(0x2a, 0x82, 0xda));
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::ToolTipBase, window);
    p.setColor(QPalette::ToolTipText, text);
    p.setColor(QPalette::Link, QColor(0x6c, 0xb4, 0xff));
    return p;
}

inline double relativeLuminance(QRgb c)
{
    auto channel = [](int v) {
        const double s = v / 255.0;
        return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(qRed(c)) + 0.7152 * channel(qGreen(c)) + 0.0722 * channel(qBlue(c));
}

// The WCAG contrast ratio of two colours (1 to 21).
inline double contrastRatio(QRgb a, QRgb b)
{
    double la = relativeLuminance(a), lb = relativeLuminance(b);
    if (la < lb)
        std::swap(la, lb);
    return (la + 0.05) / (lb + 0.05);
}

// The text a control shows (captions without the mnemonic marker), and a way to set it.
inline QString shownText(QWidget* w)
{
    if (auto* l = qobject_cast<QLabel*>(w))
        return l->text();
    if (auto* b = qobject_cast<QAbstractButton*>(w))
        return b->text().remove(u'&');
    if (auto* e = qobject_cast<QLineEdit*>(w))
        return e->text();
    if (auto* t = qobject_cast<QPlainTextEdit*>(w))
        return t->toPlainText();
    return QString();
}

// A window as text, for comparing builds: every widget in creation order with its class,
// object name, geometry, state, texts, accessible texts, font and the palette colours
// it paints with, then the keyboard focus chain.
inline QString widgetDump(QWidget* window)
{
    QString out;
    QTextStream s(&out);
    const auto colours = [](const QPalette& p) {
        QStringList parts;
        for (auto role :
             {QPalette::Window, QPalette::WindowText, QPalette::Base, QPalette::Text, QPalette::Button,
              QPalette::ButtonText, QPalette::Highlight, QPalette::HighlightedText})
            parts << p.color(QPalette::Active, role).name(QColor::HexArgb);
        return parts.join(u',');
    };
    QList<QWidget*> all{window};
    all += window->findChildren<QWidget*>();
    for (QWidget* w : all) {
        const QRect g = w->geometry();
        s << w->metaObject()->className() << ' ' << w->objectName() << " [" << g.x() << ',' << g.y() << ' '
          << g.width() << 'x' << g.height() << "] visible=" << w->isVisible() << " enabled=" << w->isEnabled()
          << " focus=" << int(w->focusPolicy()) << " text=\"" << shownText(w) << "\" tip=\"" << w->toolTip()
          << "\" name=\"" << w->accessibleName() << "\" description=\"" << w->accessibleDescription()
          << "\" font=" << w->font().toString() << " palette=" << colours(w->palette()) << '\n';
    }
    s << "focus chain:";
    QWidget* w = window;
    for (int i = 0; i <= all.size(); ++i) {
        s << ' '
          << (w->objectName().isEmpty() ? QLatin1String(w->metaObject()->className()) : w->objectName());
        w = w->nextInFocusChain();
        if (w == window)
            break;
    }
    s << '\n';
    return out;
}

inline void setShownText(QWidget* w, const QString& text)
{
    if (auto* l = qobject_cast<QLabel*>(w))
        l->setText(text);
    else if (auto* b = qobject_cast<QAbstractButton*>(w))
        b->setText(text);
    else if (auto* e = qobject_cast<QLineEdit*>(w))
        e->setText(text);
    else if (auto* t = qobject_cast<QPlainTextEdit*>(w))
        t->setPlainText(text);
}

// The controls of a window that show text: labels, buttons, check boxes, option buttons
// and text boxes, on the screen.
inline QList<QWidget*> textControls(QWidget* window)
{
    QList<QWidget*> found;
    for (QWidget* w : window->findChildren<QWidget*>()) {
        if (w->window() != window || !w->isVisible())
            continue;
        if (qobject_cast<QLabel*>(w) || qobject_cast<QAbstractButton*>(w) || qobject_cast<QLineEdit*>(w) ||
            qobject_cast<QPlainTextEdit*>(w))
            found << w;
    }
    return found;
}

inline QImage windowPicture(QWidget* window)
{
    return window->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// The contrast of a control's text: the window is drawn with the text and again without
// it; the pixels that differ are the text's, and each is compared with the same pixel
// drawn without the text (the background behind it). Returns the best contrast of a
// text pixel, which is the contrast of the text colour itself; 0 when no text shows.
inline double textContrast(QWidget* window, QWidget* control)
{
    // Put back as it was, access-key mark included.
    auto* button = qobject_cast<QAbstractButton*>(control);
    const QString text = button ? button->text() : shownText(control);
    const QImage with = windowPicture(window);
    setShownText(control, QString());
    const QImage without = windowPicture(window);
    setShownText(control, text);
    const double dpr = with.width() / double(window->width());
    const QRect area(QPointF(control->mapTo(window, QPoint()) * dpr).toPoint(),
                     QSizeF(control->size() * dpr).toSize());
    double best = 0;
    for (int y = area.top(); y <= area.bottom() && y < with.height(); ++y) {
        for (int x = area.left(); x <= area.right() && x < with.width(); ++x) {
            const QRgb a = with.pixel(x, y), b = without.pixel(x, y);
            if (a != b)
                best = qMax(best, contrastRatio(a, b));
        }
    }
    return best;
}

} // namespace quenlark::test
