/*
 * Remembers where each window stood in an INI file under a key of its own and puts it back on the
 * next start. rememberWindowPlace reads the saved rectangle, passes it through placeOnScreens so
 * that it lands on a screen that is still there, then attaches a PlaceKeeper. The keeper is a
 * child of the window and writes the geometry through saveWindowPlace when the window is hidden or
 * closed, or when the application is about to quit. centreOver is separate: it centres one window
 * over another, frame included, and keeps it inside the available area of that screen.
 */
#include "widgets/WindowPlace.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QWindow>
#include <QSettings>
#include <QStandardPaths>
#include <QWidget>

namespace quenlark {

namespace {

// The part of a window that must be on a screen for the user to grab and move it.
constexpr int kGripWidth = 100;
constexpr int kGripHeight = 30;

QString settingsKey(const QString& key)
{
    // A key such as "main" is stored as "main/geometry", so each window gets a settings group of
    // its own.
    return key + QStringLiteral("/geometry");
}

class PlaceKeeper : public QObject
{
public:
    // Being the window's child, the keeper is deleted with it; m_window is a QPointer, so a save
    // that comes after the window is gone does nothing.
    PlaceKeeper(QWidget* window, QString key) : QObject(window), m_window(window), m_key(std::move(key))
    {
        window->installEventFilter(this);
        connect(qApp, &QCoreApplication::aboutToQuit, this, [this] { save(); });
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != m_window)
            return false;
        if (event->type() == QEvent::Show)
            m_shown = true;
        else if (event->type() == QEvent::Hide || event->type() == QEvent::Close)
            save();
        // Every event passes on, because the filter only watches.
        return false;
    }

private:
    // A window never shown has no place of its own to remember.
    void save()
    {
        if (m_window && m_shown)
            saveWindowPlace(m_window, m_key);
    }

    QPointer<QWidget> m_window;
    bool m_shown = false;
    QString m_key;
};

} // namespace

QString windowPlaceFilePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation) +
           QStringLiteral("/quenlark_windows.ini");
}

QRect placeOnScreens(const QRect& saved, const QList<QRect>& screens, const QRect& fallback)
{
    // The grip is the top-left corner, at most 100 by 30, and smaller for a smaller window: a
    // saved 80 by 20 window has an 80 by 20 grip. It must lie wholly inside a single screen, so a
    // grip that straddles two screens does not count.
    const QRect grip(saved.topLeft(),
                     QSize(qMin(kGripWidth, saved.width()), qMin(kGripHeight, saved.height())));
    for (const QRect& screen : screens) {
        if (screen.contains(grip))
            return saved;
    }
    // A saved 2000 by 1200 window on a 1920 by 1040 fallback becomes 1920 by 1040, centred on that
    // area.
    const QSize size = saved.size().boundedTo(fallback.size());
    QRect moved(QPoint(), size);
    moved.moveCenter(fallback.center());
    return moved;
}

void centreOver(QWidget* window, const QWidget* over)
{
    // The client areas are centred on each other. A window not shown yet has no frame
    // to measure; the main window's (the same window manager draws both) stands in.
    auto marginsOf = [](const QWidget* w) {
        const QRect f = w->frameGeometry(), g = w->geometry();
        return QMargins(g.left() - f.left(), g.top() - f.top(), f.right() - g.right(),
                        f.bottom() - g.bottom());
    };
    const QMargins frame = window->windowHandle() ? marginsOf(window) : marginsOf(over);
    QRect client = window->geometry();
    client.moveCenter(over->geometry().center());
    QRect framed = client.marginsAdded(frame);
    if (const QScreen* screen = over->screen()) {
        const QRect room = screen->availableGeometry();
        // The qMax keeps the upper bound at or above the lower one. A framed window wider than the
        // room would otherwise give qBound an inverted range; with qMax it is pinned to the room's
        // left edge.
        framed.moveLeft(
            qBound(room.left(), framed.left(), qMax(room.left(), room.right() + 1 - framed.width())));
        framed.moveTop(
            qBound(room.top(), framed.top(), qMax(room.top(), room.bottom() + 1 - framed.height())));
    }
    window->move(framed.topLeft());
}

void saveWindowPlace(QWidget* window, const QString& key)
{
    QSettings settings(windowPlaceFilePath(), QSettings::IniFormat);
    settings.setValue(settingsKey(key), window->geometry());
    // sync writes the file now instead of when the QSettings object is destroyed.
    settings.sync();
}

void rememberWindowPlace(QWidget* window, const QString& key)
{
    const QSettings settings(windowPlaceFilePath(), QSettings::IniFormat);
    const QRect saved = settings.value(settingsKey(key)).toRect();
    if (saved.isValid()) {
        QList<QRect> screens;
        for (const QScreen* screen : QGuiApplication::screens())
            screens << screen->availableGeometry();
        const QScreen* primary = QGuiApplication::primaryScreen();
        // With no primary screen, the saved rectangle itself serves as the fallback.
        const QRect fallback = primary ? primary->availableGeometry() : saved;
        window->setGeometry(placeOnScreens(saved, screens, fallback));
    }
    new PlaceKeeper(window, key);
}

} // namespace quenlark
