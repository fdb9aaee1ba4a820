#pragma once

// Controls found by the names they carry (their object names), so these tests do not
// depend on how the window classes name their members.
#include <QWidget>

class QCheckBox;
class QPushButton;

namespace quenlark {
class LineBox;
class MultiLineBox;
class TopicListBox;
class ProgressBar;
class FolderList;
} // namespace quenlark

namespace quenlark::test {

template <typename T = QWidget> T* named(QWidget* window, const char* name)
{
    auto* found = window->findChild<T*>(QLatin1String(name));
    if (!found)
        qFatal("no control %s in %s", name, qPrintable(window->objectName()));
    return found;
}

} // namespace quenlark::test
