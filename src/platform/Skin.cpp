/*
 * Finds a skin picture and paints it as a border around windows, and builds the program's icon.
 * skinPicturePath tries fixed candidate paths, then the application data location, then the
 * embedded resource. applySkin hangs a SkinFrame child object on the window as an event filter,
 * and that filter paints four tiled strips on each paint event. An object name marks the filter so
 * that a window is never given a second one.
 */
#include "platform/Skin.h"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QIcon>
#include <QPainter>
#include <QPixmap>
#include <QStandardPaths>
#include <QWidget>

namespace quenlark {

namespace {

constexpr int kFrame = 4;

class SkinFrame : public QObject
{
public:
    // Parenting to the window makes the window delete the filter along with itself.
    SkinFrame(QWidget* window, QPixmap picture) : QObject(window), m_picture(std::move(picture)) {}

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            auto* w = static_cast<QWidget*>(watched);
            QPainter p(w);
            const QRect r = w->rect();
            // A pixmap brush tiles the picture across each strip.
            const QBrush brush(m_picture);
            // Strips for a 200x100 window: top (0,0,200,4), bottom (0,96,200,4), left (0,0,4,100),
            // right (196,0,4,100). The corners are painted twice.
            p.fillRect(QRect(0, 0, r.width(), kFrame), brush);
            p.fillRect(QRect(0, r.height() - kFrame, r.width(), kFrame), brush);
            p.fillRect(QRect(0, 0, kFrame, r.height()), brush);
            p.fillRect(QRect(r.width() - kFrame, 0, kFrame, r.height()), brush);
        }
        // False lets the paint event go on to the window.
        return false;
    }

private:
    QPixmap m_picture;
};

} // namespace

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
    QStringList candidates{QCoreApplication::applicationDirPath() + u'/' + name};
#ifdef QUENLARK_DATA_DIR
    candidates << QStringLiteral(QUENLARK_DATA_DIR) + u'/' + name;
#endif
    candidates << QCoreApplication::applicationDirPath() + QStringLiteral("/../share/quenlark/") + name;
    for (const QString& c : candidates) {
        // Order decides: a picture beside the executable wins over the data folders.
        if (QFileInfo(c).isFile())
            return QDir::cleanPath(c);
    }
    const QString own = QStandardPaths::locate(QStandardPaths::AppDataLocation, name);
    if (!own.isEmpty())
        return own;
    // The program carries its own copy, so it looks the same wherever it was installed.
    const QString embedded = QStringLiteral(":/quenlark/") + name;
    // Empty when even the embedded copy is absent, so callers can check isEmpty().
    return QFileInfo(embedded).isFile() ? embedded : QString();
}

void applySkin(QWidget* window)
{
    static const QString marker = QStringLiteral("quenlarkSkinFrame");
    // A null window, or one whose direct child already carries the marker name, is left untouched,
    // which makes repeated calls harmless.
    if (!window || window->findChild<QObject*>(marker, Qt::FindDirectChildrenOnly))
        return;
    const QString path = skinPicturePath();
    if (path.isEmpty())
        return;
    QPixmap picture(path);
    // An unreadable file leaves the plain look without an error.
    if (picture.isNull())
        return;
    auto* frame = new SkinFrame(window, picture);
    frame->setObjectName(marker);
    window->installEventFilter(frame);
    // Schedules a repaint so the frame shows without waiting for the next natural one.
    window->update();
}

} // namespace quenlark
