#include "app/AccessibleWindows.h"

#include "widgets/ControlTable.h"

#include <QAccessibleWidget>
#include <QDialog>
#include <QWidget>

namespace quenlark {

namespace {

// Qt's own factories know its window classes (main windows, dialogs, message boxes); a
// plain widget shown as a window would otherwise be exposed as a client area.
QAccessibleInterface* windowFactory(const QString& className, QObject* object)
{
    if (!object || !object->isWidgetType())
        return nullptr;
    auto* widget = static_cast<QWidget*>(object);
    // Lines drawn between controls are separators, not unnamed frames or panes.
    if (widget->property(kDecoration).toBool())
        return new QAccessibleWidget(widget, QAccessible::Separator);
    if (!className.startsWith(QLatin1String("quenlark::")))
        return nullptr;
    if (!widget->isWindow() || qobject_cast<QDialog*>(widget))
        return nullptr;
    return new QAccessibleWidget(widget, QAccessible::Window);
}

} // namespace

void makeWindowsAccessible()
{
    static const bool installed = [] {
        QAccessible::installFactory(windowFactory);
        return true;
    }();
    (void)installed;
}

} // namespace quenlark
