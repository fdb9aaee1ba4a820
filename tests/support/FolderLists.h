#pragma once

#include "widgets/FolderList.h"

#include <QTest>
#include <QTreeWidgetItemIterator>

namespace quenlark::test {

// The folder list's entry of that text (a folder name, or the root as shown).
inline QTreeWidgetItem* folderItem(FolderList* list, const QString& text)
{
    for (QTreeWidgetItemIterator it(list); *it; ++it) {
        if ((*it)->text(0) == text)
            return *it;
    }
    return nullptr;
}

// Opens a folder of the list as a user does: a double-click, or the arrow keys' choice
// and Enter.
inline bool doubleClickFolder(FolderList* list, const QString& text)
{
    QTreeWidgetItem* item = folderItem(list, text);
    if (!item)
        return false;
    const QPoint at = list->visualItemRect(item).center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
    return true;
}

inline bool enterFolder(FolderList* list, const QString& text)
{
    QTreeWidgetItem* item = folderItem(list, text);
    if (!item)
        return false;
    list->setFocus();
    list->setCurrentItem(item);
    QTest::keyClick(list, Qt::Key_Return);
    return true;
}

} // namespace quenlark::test
