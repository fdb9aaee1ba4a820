#pragma once

#include <QComboBox>
#include <QHash>
#include <QList>

namespace quenlark {

// The drive list: the drive letters where the platform has them, otherwise the mounted
// volumes with the root first. Each drive keeps the folder last visited on it (its
// "current folder"), so that picking a drive again returns there.
class DriveList : public QComboBox
{
    Q_OBJECT
public:
    struct Drive
    {
        QString root;  // "C:\" or "/media/usb/", always ending with the separator
        QString label; // volume name, may be empty
    };

    explicit DriveList(QWidget* parent = nullptr);

    // Replaces the drives offered (the system's at construction).
    void setDrives(const QList<Drive>& drives);
    static QList<Drive> systemDrives();

    // The current drive as shown: "c: [System]" or "/media/usb [USB]".
    QString driveText() const { return currentText(); }
    // The current drive's current folder: the folder last visited on it when it still
    // exists, otherwise its root. Throws RunError 71 when the drive cannot be read.
    QString currentFolder() const;

    // Selects, without a change notification, the drive that holds 'folder', and makes
    // 'folder' that drive's current folder.
    void followFolder(const QString& folder);

Q_SIGNALS:
    // The user picked another drive.
    void driveChanged();

private:
    int driveIndexOf(const QString& folder) const;

    QList<Drive> m_drives;
    QHash<QString, QString> m_currentFolders; // root -> folder
};

} // namespace quenlark
