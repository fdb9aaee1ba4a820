#include "platform/SecondaryWindow.h"

#include "platform/DriveList.h"
#include "platform/FolderList.h"
#include "platform/Geometry.h"
#include "platform/TextBoxes.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QLabel>
#include <QPushButton>

namespace quenlark {

SecondaryWindow::SecondaryWindow(QWidget* mainWindow, const char* name, const QString& caption,
                                 int clientWidth, int clientHeight)
    : QWidget(mainWindow, Qt::Window), m_mainWindow(mainWindow)
{
    setObjectName(QLatin1String(name));
    setWindowTitle(caption);
    setAccessibleName(caption);
    resize(twips(clientWidth), twips(clientHeight));
}

void SecondaryWindow::backToMain()
{
    m_mainWindow->show();
    hide();
}

void SecondaryWindow::setHint(QWidget* control, const QString& hint)
{
    control->setToolTip(hint);
    control->setAccessibleDescription(hint);
}

void SecondaryWindow::closeEvent(QCloseEvent* event)
{
    event->ignore();
    backToMain();
}

QLabel* SecondaryWindow::addLabel(const char* name, const QString& caption, int l, int t, int w, int h,
                                  double points)
{
    auto* label = new QLabel(caption, this);
    label->setObjectName(QLatin1String(name));
    label->setFont(comicFont(points, true));
    placeAt(label, l, t, w, h);
    return label;
}

QPushButton* SecondaryWindow::addButton(const char* name, const QString& caption, int l, int t, int w, int h)
{
    auto* button = new QPushButton(caption, this);
    button->setObjectName(QLatin1String(name));
    button->setFont(comicFont(9.75, true));
    button->setAutoDefault(false);
    button->setAccessibleName(caption);
    placeAt(button, l, t, w, h);
    return button;
}

QCheckBox* SecondaryWindow::addCheckBox(const char* name, const QString& caption, const QString& hint, int l,
                                        int t, int w, int h)
{
    auto* box = new QCheckBox(caption, this);
    box->setObjectName(QLatin1String(name));
    box->setFont(comicFont(9.75, true));
    box->setAccessibleName(caption);
    setHint(box, hint);
    placeAt(box, l, t, w, h);
    return box;
}

LineBox* SecondaryWindow::addPathBox(const char* name, const QString& accessibleName, const QString& hint,
                                     int l, int t, int w, int h)
{
    auto* box = new LineBox(this);
    box->setObjectName(QLatin1String(name));
    box->setReadOnly(true);
    box->setAccessibleName(accessibleName);
    if (!hint.isEmpty())
        setHint(box, hint);
    placeAt(box, l, t, w, h);
    return box;
}

DriveList* SecondaryWindow::addDriveList(int l, int t, int w, int h)
{
    auto* list = new DriveList(this);
    list->setObjectName(QStringLiteral("Drive1"));
    list->setAccessibleName(QStringLiteral("Drive"));
    setHint(list, QStringLiteral("Choose a drive letter."));
    placeAt(list, l, t, w, h);
    return list;
}

FolderList* SecondaryWindow::addFolderList(int l, int t, int w, int h)
{
    auto* list = new FolderList(this);
    list->setObjectName(QStringLiteral("Dir1"));
    list->setAccessibleName(QStringLiteral("Folder"));
    setHint(list, QStringLiteral("Choose a folder."));
    placeAt(list, l, t, w, h);
    return list;
}

void SecondaryWindow::finishControls()
{
    new ProportionalResizer(this, size());
}

} // namespace quenlark
