#pragma once

#include <QTreeWidget>

namespace quenlark {

// The folder list: the folders of the current path from its root down, and below the
// current folder its subfolders. Double-click or Enter on a folder opens it.
class FolderList : public QTreeWidget
{
    Q_OBJECT
public:
    explicit FolderList(QWidget* parent = nullptr);

    // The current folder: a full path in the platform's form, without a trailing
    // separator except for a drive's root ("C:\", "/").
    QString path() const { return m_path; }
    // Opens 'folder' and lists it. Throws RunError (76 path not found, 70 permission
    // denied) and then keeps showing the previous folder.
    void setPath(const QString& folder);

Q_SIGNALS:
    // The current folder changed, by the user or by setPath.
    void pathChanged(const QString& path);
    // The user tried to open a folder that cannot be opened; the list stays where it was.
    void openFailed(int number, const QString& description);

private:
    void open(QTreeWidgetItem* item);

    QString m_path;
};

} // namespace quenlark
