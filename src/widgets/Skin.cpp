/*
 * Gives the program's windows their look. applySkin finds the skin picture through
 * skinPicturePath, loads it and installs a SkinFrame event filter on the window, which paints a
 * textured border on each paint event. lightPalette builds one fixed light palette, and
 * wearLightLook applies it to a window and, on its first call, to tooltips. keepClearOfFrame moves
 * and grows a window's controls so that the focusable ones stay clear of that border. programIcon
 * gathers the icon from the pictures stored as program resources.
 */
#include "widgets/Skin.h"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QFocusFrame>
#include <QIcon>
#include <QPainter>
#include <QPalette>
#include <QToolTip>
#include <QPixmap>
#include <QStandardPaths>
#include <QWidget>

namespace quenlark {

namespace {

constexpr int kFrame = kSkinFrame;

// An event filter owned by the window, so it is destroyed with the window.
class SkinFrame : public QObject
{
public:
    SkinFrame(QWidget* window, QPixmap picture) : QObject(window), m_picture(std::move(picture)) {}

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            auto* w = static_cast<QWidget*>(watched);
            QPainter p(w);
            const QRect r = w->rect();
            const QBrush brush(m_picture);
            // Four strips kFrame (4) pixels wide are tiled with the picture: on a 300x200 window
            // they are the top (0,0,300,4), the bottom (0,196,300,4), the left and the right; the
            // corners are covered twice.
            p.fillRect(QRect(0, 0, r.width(), kFrame), brush);
            p.fillRect(QRect(0, r.height() - kFrame, r.width(), kFrame), brush);
            p.fillRect(QRect(0, 0, kFrame, r.height()), brush);
            p.fillRect(QRect(r.width() - kFrame, 0, kFrame, r.height()), brush);
        }
        // Returning false lets the window go on handling the paint event as usual.
        return false;
    }

private:
    QPixmap m_picture;
};

} // namespace

QPalette lightPalette()
{
    QPalette p;
    const QColor window(0xef, 0xef, 0xef), text(Qt::black), base(Qt::white);
    const QColor disabledText(0x6d, 0x6d, 0x6d);
    // All three groups get the same colours, except that the disabled group uses grey text, the
    // window colour as its base and a grey highlight.
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        const bool off = group == QPalette::Disabled;
        p.setColor(group, QPalette::Window, window);
        p.setColor(group, QPalette::WindowText, off ? disabledText : text);
        p.setColor(group, QPalette::Base, off ? window : base);
        p.setColor(group, QPalette::AlternateBase, QColor(0xf7, 0xf7, 0xf7));
        p.setColor(group, QPalette::Text, off ? disabledText : text);
        p.setColor(group, QPalette::PlaceholderText, QColor(0x6d, 0x6d, 0x6d));
        p.setColor(group, QPalette::Button, window);
        p.setColor(group, QPalette::ButtonText, off ? disabledText : text);
        p.setColor(group, QPalette::BrightText, Qt::white);
        p.setColor(group, QPalette::Light, Qt::white);
        p.setColor(group, QPalette::Midlight, QColor(0xca, 0xca, 0xca));
        p.setColor(group, QPalette::Mid, QColor(0xa0, 0xa0, 0xa0));
        p.setColor(group, QPalette::Dark, QColor(0x76, 0x76, 0x76));
        p.setColor(group, QPalette::Shadow, QColor(0x40, 0x40, 0x40));
        p.setColor(group, QPalette::Highlight, off ? QColor(0x91, 0x91, 0x91) : QColor(0x1f, 0x5f, 0xb0));
        p.setColor(group, QPalette::HighlightedText, Qt::white);
        p.setColor(group, QPalette::ToolTipBase, QColor(0xff, 0xff, 0xdc));
        p.setColor(group, QPalette::ToolTipText, text);
        p.setColor(group, QPalette::Link, QColor(0x00, 0x4a, 0xa8));
        p.setColor(group, QPalette::LinkVisited, QColor(0x55, 0x1a, 0x8b));
    }
    return p;
}

void wearLightLook(QWidget* window)
{
    if (!window)
        return;
    window->setPalette(lightPalette());
    // A function-local static runs its initialiser only once, so the tooltip palette is set on the
    // first call alone.
    static const bool hints = [] {
        QToolTip::setPalette(lightPalette());
        return true;
    }();
    (void)hints;
}

QIcon programIcon()
{
    QIcon icon;
    for (int size : {16, 24, 32, 48, 64, 128, 256})
        icon.addFile(QStringLiteral(":/quenlark/icons/quenlark-%1.png").arg(size), QSize(size, size));
    return icon;
}

QString skinPicturePath()
{
    const QString name = QStringLiteral("newmetal.gif");
    // The first existing file wins: the one beside the executable, then the configured data
    // folder, then ../share/quenlark, then the app data locations, and last the embedded resource.
    QStringList candidates{QCoreApplication::applicationDirPath() + u'/' + name};
#ifdef QUENLARK_DATA_DIR
    candidates << QStringLiteral(QUENLARK_DATA_DIR) + u'/' + name;
#endif
    candidates << QCoreApplication::applicationDirPath() + QStringLiteral("/../share/quenlark/") + name;
    for (const QString& c : candidates) {
        if (QFileInfo(c).isFile())
            return QDir::cleanPath(c);
    }
    const QString own = QStandardPaths::locate(QStandardPaths::AppDataLocation, name);
    if (!own.isEmpty())
        return own;
    // The program carries its own copy, so it looks the same wherever it was installed.
    const QString embedded = QStringLiteral(":/quenlark/") + name;
    return QFileInfo(embedded).isFile() ? embedded : QString();
}

void keepClearOfFrame(QWidget* window)
{
    QRect reach;
    QList<QWidget*> controls;
    for (QObject* child : window->children()) {
        auto* w = qobject_cast<QWidget*>(child);
        // Only direct child widgets count. Separate windows and the style's focus frame are
        // skipped, because the focus frame follows its control by itself.
        if (!w || w->isWindow() || qobject_cast<QFocusFrame*>(w))
            continue;
        controls << w;
        // All controls move together, but only visible controls that take the Tab focus decide the
        // reach.
        if (!w->isHidden() && (w->focusPolicy() & Qt::TabFocus))
            reach |= w->geometry();
    }
    if (reach.isEmpty())
        return;
    // For example, a reach starting at left 3 and top 10 gives a shift of (5,0), so every control
    // moves 5 pixels to the right.
    const QPoint shift(qMax(0, kClearOfFrame - reach.left()), qMax(0, kClearOfFrame - reach.top()));
    if (!shift.isNull()) {
        for (QWidget* w : controls)
            w->move(w->pos() + shift);
    }
    const QRect moved = reach.translated(shift);
    // The window only grows. If the moved reach ends at x 395, the window needs a width of 395 + 1
    // + 8 = 404.
    window->resize(qMax(window->width(), moved.right() + 1 + kClearOfFrame),
                   qMax(window->height(), moved.bottom() + 1 + kClearOfFrame));
}

void applySkin(QWidget* window)
{
    static const QString marker = QStringLiteral("quenlarkSkinFrame");
    // The named filter object marks a window that is already skinned, so a repeated call does not
    // add a second frame.
    if (!window || window->findChild<QObject*>(marker, Qt::FindDirectChildrenOnly))
        return;
    const QString path = skinPicturePath();
    if (path.isEmpty())
        return;
    QPixmap picture(path);
    if (picture.isNull())
        return;
    auto* frame = new SkinFrame(window, picture);
    frame->setObjectName(marker);
    window->installEventFilter(frame);
    // Asks for a repaint so the frame shows without waiting for the next paint.
    window->update();
}

} // namespace quenlark
