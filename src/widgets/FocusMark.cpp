/*
 * Installs, once, a focus ring shared by the whole program: each focusChanged moves the single
 * FocusRing onto the newly focused control. The ring's proxy style sets its margins to the ring
 * width and keeps it above the control's siblings, and paintEvent fills only its four edges. The
 * same setup installs an application-wide filter that drops Alt-typed key presses in text boxes.
 * Separately, drawClearEdges wraps the current application style so that boxes, frames, buttons,
 * combo boxes and progress grooves get a one-pixel outline.
 */
#include "widgets/FocusMark.h"

#include "widgets/TextBoxes.h"

#include <QApplication>
#include <QFocusFrame>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QPainter>
#include <QPointer>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QStyleOption>

namespace quenlark {

namespace {

// The ring stands as far outside the control as it is wide, whatever the style says.
class RingMargins : public QProxyStyle
{
public:
    int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override
    {
        if (metric == PM_FocusFrameHMargin || metric == PM_FocusFrameVMargin)
            return kFocusMarkWidth;
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
    // Above every neighbour, not only above the control: a neighbour that overlaps the
    // control's edge would otherwise hide part of the ring.
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override
    {
        if (hint == SH_FocusFrame_AboveWidget)
            return 1;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

// A focus frame is a sibling of the control, kept on top of it and following it; a
// screen reader does not see it.
class FocusRing : public QFocusFrame
{
public:
    explicit FocusRing(QWidget* parent) : QFocusFrame(parent)
    {
        auto* style = new RingMargins;
        style->setParent(this);
        setStyle(style);
    }

protected:
    // Fills four bands kFocusMarkWidth thick along the edges and leaves the middle unpainted.
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        const QRect r = rect();
        const int w = kFocusMarkWidth;
        const QColor c = focusMarkColor();
        p.fillRect(QRect(r.left(), r.top(), r.width(), w), c);
        // bottom() is height minus one. With height 30 and w 2, bottom() is 29 and the band covers
        // rows 28 and 29.
        p.fillRect(QRect(r.left(), r.bottom() - w + 1, r.width(), w), c);
        p.fillRect(QRect(r.left(), r.top(), w, r.height()), c);
        p.fillRect(QRect(r.right() - w + 1, r.top(), w, r.height()), c);
    }
};

// Alt with a letter is an access key, never text, in every box of every window: in the
// toolkit's own input boxes too (a letter typed into a masked password box unseen would
// make a wrong password).
class AltNeverTypes : public QObject
{
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Returning true consumes the key press, so the text box never receives it.
        if (event->type() == QEvent::KeyPress && isTextBox(watched) &&
            typedWithAlt(static_cast<QKeyEvent*>(event)))
            return true;
        return QObject::eventFilter(watched, event);
    }

private:
    static bool isTextBox(QObject* o)
    {
        // The filter is installed on the application, so this also catches the toolkit's own
        // dialog boxes.
        return qobject_cast<QLineEdit*>(o) || qobject_cast<QPlainTextEdit*>(o) || qobject_cast<QTextEdit*>(o);
    }
};

// One ring for the whole program. QPointer turns null if the ring is destroyed with its parent,
// and follow then creates a new ring.
QPointer<FocusRing>& ring()
{
    static QPointer<FocusRing> theRing;
    return theRing;
}

void follow(QWidget* now)
{
    QPointer<FocusRing>& r = ring();
    // A window, or a widget with no parent, cannot host a sibling frame, so the ring is detached
    // instead.
    if (!now || now->isWindow() || !now->parentWidget()) {
        if (r)
            r->setWidget(nullptr);
        return;
    }
    if (!r)
        r = new FocusRing(now->parentWidget());
    r->setWidget(now);
}

class ClearEdges : public QProxyStyle
{
public:
    using QProxyStyle::QProxyStyle;

    // The base style draws first, and the outline is stroked on top of it.
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override
    {
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        switch (element) {
        case PE_FrameLineEdit:
        case PE_PanelButtonCommand:
            // Buttons get corners with radius 2, while line edits stay square.
            outline(option->rect, painter, element == PE_PanelButtonCommand ? 2 : 0);
            break;
        case PE_Frame:
            // Only frames with a line width are outlined, so frameless views stay without edges.
            if (const auto* frame = qstyleoption_cast<const QStyleOptionFrame*>(option);
                frame && frame->lineWidth > 0)
                outline(option->rect, painter, 0);
            break;
        default:
            break;
        }
    }

    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                            const QWidget* widget) const override
    {
        QProxyStyle::drawComplexControl(control, option, painter, widget);
        if (control == CC_ComboBox)
            outline(option->rect, painter, 2);
    }

    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override
    {
        QProxyStyle::drawControl(element, option, painter, widget);
        if (element == CE_ProgressBarGroove)
            outline(option->rect, painter, 2);
    }

private:
    // The half-pixel inset centres the one-pixel pen inside the rectangle. Antialiasing is used
    // only for rounded corners.
    static void outline(const QRect& rect, QPainter* painter, double radius)
    {
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing, radius > 0);
        painter->setPen(QPen(edgeColor(), 1));
        painter->setBrush(Qt::NoBrush);
        const QRectF r = QRectF(rect).adjusted(0.5, 0.5, -0.5, -0.5);
        if (radius > 0)
            painter->drawRoundedRect(r, radius, radius);
        else
            painter->drawRect(r);
        painter->restore();
    }
};

} // namespace

QColor edgeColor()
{
    return {0x76, 0x76, 0x76};
}

void drawClearEdges()
{
    // A style that is already ClearEdges makes repeat calls do nothing, as does having no
    // application.
    if (!qApp || dynamic_cast<ClearEdges*>(QApplication::style()))
        return;
    // The base style is recreated by the current style's name, so the look stays the same and only
    // the edges are added.
    QApplication::setStyle(new ClearEdges(QStyleFactory::create(QApplication::style()->name())));
}

QColor focusMarkColor()
{
    return {0x0b, 0x4a, 0x9c};
}

QWidget* markedControl()
{
    // Returns nullptr when no ring exists yet or when it is detached.
    return ring() ? ring()->widget() : nullptr;
}

void showFocusMarks()
{
    // The static flag keeps the connection and the event filter from being installed twice.
    static bool installed = false;
    if (installed || !qApp)
        return;
    installed = true;
    QObject::connect(qApp, &QApplication::focusChanged, qApp, [](QWidget*, QWidget* now) { follow(now); });
    qApp->installEventFilter(new AltNeverTypes(qApp));
    // focusChanged reports only later changes, so the control that already has focus is marked
    // here.
    follow(QApplication::focusWidget());
}

} // namespace quenlark
