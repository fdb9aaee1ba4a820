/*
 * Shows the platform's drives in a combo box and remembers, for each drive, the folder last
 * visited on it. setDrives fills the combo and the list m_drives together, so item i and
 * m_drives[i] are always the same drive. followFolder selects the drive whose root holds a folder
 * and records that folder under the root. currentFolder reads the same record back, after checking
 * that the drive can be read. Only a change made by the user emits driveChanged, because every
 * change made in code is silenced.
 */
#include "widgets/DriveList.h"

#include "base/DataFolder.h"
#include "base/RunError.h"

#include <QDir>
#include <QFileInfo>
#include <QSignalBlocker>
#include <QStorageInfo>
#include <algorithm>

namespace quenlark {

namespace {

// Folder paths are compared with roots ignoring case on Windows and macOS, and matching case
// elsewhere.
constexpr Qt::CaseSensitivity kPathCase =
#if defined(Q_OS_WIN) || defined(Q_OS_MACOS)
    Qt::CaseInsensitive;
#else
    Qt::CaseSensitive;
#endif

// Example: "C:\" becomes "c:", and "/media/usb/" with label "USB" becomes "/media/usb [USB]".
QString shownText(const DriveList::Drive& drive)
{
    QString text = drive.root;
#ifdef Q_OS_WIN
    text = text.left(2).toLower();
#else
    // The size check keeps a root of "/" whole instead of emptying it.
    if (text.size() > 1)
        text.chop(1);
#endif
    if (!drive.label.isEmpty())
        text += QStringLiteral(" [") + drive.label + u']';
    return text;
}

} // namespace

DriveList::DriveList(QWidget* parent) : QComboBox(parent)
{
    setDrives(systemDrives());
    // This connection is made after the first setDrives, so filling the list at construction never
    // emits driveChanged.
    connect(this, &QComboBox::currentIndexChanged, this, [this] { Q_EMIT driveChanged(); });
}

QList<DriveList::Drive> DriveList::systemDrives()
{
    QList<Drive> drives;
#ifdef Q_OS_WIN
    for (const QFileInfo& info : QDir::drives()) {
        const QString root = QDir::toNativeSeparators(info.absoluteFilePath());
        drives.append({root, QStorageInfo(root).name()});
    }
#else
    QList<QStorageInfo> volumes = QStorageInfo::mountedVolumes();
    // The root volume sorts first and the others follow in rootPath order, so the root is always
    // the first entry.
    std::sort(volumes.begin(), volumes.end(), [](const QStorageInfo& a, const QStorageInfo& b) {
        if (a.isRoot() != b.isRoot())
            return a.isRoot();
        return a.rootPath() < b.rootPath();
    });
    for (const QStorageInfo& v : volumes) {
        if (!v.isValid() || !v.isReady())
            continue;
        const QString root = DataFolder::withTrailingSeparator(v.rootPath());
        // A root path mounted more than once is listed only once, with the first volume found
        // after sorting.
        if (std::none_of(drives.cbegin(), drives.cend(), [&](const Drive& d) { return d.root == root; }))
            drives.append({root, v.isRoot() ? QString() : v.name()});
    }
#endif
    return drives;
}

void DriveList::setDrives(const QList<Drive>& drives)
{
    // Blocks currentIndexChanged while the items are cleared and added, so replacing the drives
    // emits no driveChanged.
    const QSignalBlocker quiet(this);
    clear();
    m_drives.clear();
    for (const Drive& d : drives) {
        m_drives.append({DataFolder::withTrailingSeparator(d.root), d.label});
        addItem(shownText(m_drives.last()));
    }
}

QString DriveList::currentFolder() const
{
    const int index = currentIndex();
    // An empty combo reports index -1, which lands here.
    if (index < 0 || index >= m_drives.size())
        throw RunError(RunError::DiskNotReady, QStringLiteral("Disk not ready: no drive chosen"));
    const Drive& drive = m_drives[index];
    if (!QFileInfo(drive.root).isDir() || !QDir(drive.root).isReadable())
        throw RunError(RunError::DiskNotReady, QStringLiteral("Disk not ready: ") + shownText(drive));
    const QString remembered = m_currentFolders.value(drive.root);
    // The remembered folder is used only while it still exists; otherwise the root is returned.
    if (!remembered.isEmpty() && QFileInfo(remembered).isDir())
        return remembered;
    return drive.root;
}

int DriveList::driveIndexOf(const QString& folder) const
{
    // Adding the separator lets "/media/usb" match the root "/media/usb/", while "/media/usbx/"
    // does not match it.
    const QString path = DataFolder::withTrailingSeparator(folder);
    int best = -1;
    for (int i = 0; i < m_drives.size(); ++i) {
        const QString& root = m_drives[i].root;
        // The longest matching root wins. For "/media/usb/a", both "/" and "/media/usb/" match,
        // and "/media/usb/" is chosen.
        if (path.startsWith(root, kPathCase) && (best < 0 || root.size() > m_drives[best].root.size()))
            best = i;
    }
    return best;
}

void DriveList::followFolder(const QString& folder)
{
    const int index = driveIndexOf(folder);
    // A folder on no listed drive leaves both the selection and the remembered folders unchanged.
    if (index < 0)
        return;
    const QSignalBlocker quiet(this);
    setCurrentIndex(index);
    // The key is the root as normalised by setDrives, which is the same key currentFolder looks
    // up.
    m_currentFolders.insert(m_drives[index].root, folder);
}

} // namespace quenlark
