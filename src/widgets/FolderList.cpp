#include "widgets/FolderList.h"

#include "base/RunError.h"

#include <QDir>
#include <QFileInfo>
#include <QStyle>

namespace quenlark {

namespace {

constexpr int kPathRole = Qt::UserRole;

// The folders from the root down to 'folder' itself ("/", "/home", "/home/a").
QStringList chainTo(const QString& folder)
{
    QStringList chain;
    QString p = folder;
    while (true) {
        chain.prepend(p);
        if (QDir(p).isRoot())
            break;
        const QString parent = QFileInfo(p).absolutePath();
        if (parent == p)
            break;
        p = parent;
    }
    return chain;
}

QString itemText(const QString& folder)
{
    if (QDir(folder).isRoot())
        return QDir::toNativeSeparators(folder);
    return QFileInfo(folder).fileName();
}

} // namespace

namespace {

// The toolkit tints the icon of a selected entry with the desktop theme's selection
// colour, not the window's; the selected folder keeps its own picture instead.
QIcon untinted(const QIcon& icon, QSize size)
{
    if (!size.isValid())
        size = QSize(16, 16);
    QIcon plain;
    const QPixmap picture = icon.pixmap(size);
    plain.addPixmap(picture, QIcon::Normal);
    plain.addPixmap(picture, QIcon::Selected);
    plain.addPixmap(picture, QIcon::Active);
    return plain;
}

} // namespace

FolderList::FolderList(QWidget* parent) : QTreeWidget(parent)
{
    setHeaderHidden(true);
    setColumnCount(1);
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setExpandsOnDoubleClick(false);
    setUniformRowHeights(true);
    setIndentation(12);
    // Every folder of the path stays open, so the branch arrows would only mislead.
    setStyleSheet(QStringLiteral("QTreeView::branch { image: none; border-image: none; }"));
    // A widget with a style sheet of its own takes no palette from its window; it is given
    // the window's look (the program's light one) itself.
    if (parent)
        setPalette(parent->palette());
    connect(this, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem* item) { open(item); });
}

void FolderList::setPath(const QString& folder)
{
    const QString clean = QDir::cleanPath(QDir::fromNativeSeparators(folder));
    const QFileInfo info(clean);
    if (clean.isEmpty() || !info.isDir())
        throw RunError::pathNotFound(folder);
    const QString absolute = info.absoluteFilePath();
    QDir dir(absolute);
    if (!dir.isReadable())
        throw RunError::permissionDenied(folder);
    const QFileInfoList subfolders =
        dir.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);

    clear();
    const QIcon openIcon = untinted(style()->standardIcon(QStyle::SP_DirOpenIcon), iconSize());
    const QIcon closedIcon = untinted(style()->standardIcon(QStyle::SP_DirClosedIcon), iconSize());
    QTreeWidgetItem* parentItem = nullptr;
    for (const QString& p : chainTo(absolute)) {
        auto* item = parentItem ? new QTreeWidgetItem(parentItem) : new QTreeWidgetItem(this);
        item->setText(0, itemText(p));
        item->setIcon(0, openIcon);
        item->setData(0, kPathRole, p);
        parentItem = item;
    }
    for (const QFileInfo& sub : subfolders) {
        auto* item = new QTreeWidgetItem(parentItem);
        item->setText(0, sub.fileName());
        item->setIcon(0, closedIcon);
        item->setData(0, kPathRole, sub.absoluteFilePath());
    }
    expandAll();
    setCurrentItem(parentItem);
    scrollToItem(parentItem);

    m_path = QDir::toNativeSeparators(absolute);
    Q_EMIT pathChanged(m_path);
}

void FolderList::open(QTreeWidgetItem* item)
{
    if (!item)
        return;
    try {
        setPath(item->data(0, kPathRole).toString());
    } catch (const RunError& error) {
        Q_EMIT openFailed(error.number(), error.description());
    }
}

} // namespace quenlark
