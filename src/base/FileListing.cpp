#include "base/FileListing.h"

#include "base/RunError.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QScopeGuard>

#ifdef Q_OS_LINUX
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#endif

namespace quenlark {

FilePattern::FilePattern(const QString& wildcard)
{
    QString w = wildcard;
    if (w == u"*" || w == u"*.*") {
        m_any = true;
        return;
    }
    if (w.startsWith(u"*."))
        w = w.mid(2);
    if (w.endsWith(u'*')) {
        m_prefix = true;
        w.chop(1);
    }
    m_extension = w;
}

bool FilePattern::matches(const QString& fileName) const
{
    if (m_any)
        return true;
    const qsizetype dot = fileName.lastIndexOf(u'.');
    if (dot < 0)
        return false;
    const QStringView ext = QStringView(fileName).mid(dot + 1);
    if (m_prefix)
        return ext.startsWith(m_extension, Qt::CaseInsensitive);
    return ext.compare(m_extension, Qt::CaseInsensitive) == 0;
}

namespace {

#ifdef Q_OS_LINUX
// The same listing in one pass over the folder, where the entries say what they are:
// only a link, or an entry of a kind the file system does not tell, is looked at (and
// followed, as the general listing does). False, with nothing visited, when the folder
// cannot be opened so.
template <typename Visit>
bool visitFilesAtOnce(const QString& folder, const FilePattern& pattern, Visit& visit)
{
    DIR* dir = ::opendir(QFile::encodeName(folder).constData());
    if (!dir)
        return false;
    const auto closeDir = qScopeGuard([dir] { ::closedir(dir); });
    const int fd = ::dirfd(dir);
    while (const dirent* entry = ::readdir(dir)) {
        if (entry->d_name[0] == '.') // hidden, and the folder itself and its parent
            continue;
        if (entry->d_type != DT_REG && entry->d_type != DT_LNK && entry->d_type != DT_UNKNOWN)
            continue; // a folder, a pipe, a device, a socket
        const QString name = QFile::decodeName(entry->d_name);
        if (!pattern.matches(name))
            continue;
        struct stat st
        {
        };
        if (entry->d_type != DT_REG && (::fstatat(fd, entry->d_name, &st, 0) != 0 || !S_ISREG(st.st_mode)))
            continue;
        if (!visit(name))
            break;
    }
    return true;
}
#endif

template <typename Visit> void visitFiles(const QString& folder, const FilePattern& pattern, Visit visit)
{
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        throw RunError::pathNotFound(folder);
#ifdef Q_OS_LINUX
    if (visitFilesAtOnce(folder, pattern, visit))
        return;
#endif
    QDirIterator it(folder, QDir::Files | QDir::NoDotAndDotDot);
    while (it.hasNext()) {
        it.next();
        const QString name = it.fileName();
        // The filter lets a link to a pipe or a device through; only ordinary files (or
        // links to them) are listed, so no reader can stall on a pipe or drain a device.
        if (pattern.matches(name) && it.fileInfo().isFile() && !visit(name))
            return;
    }
}

} // namespace

QStringList listFiles(const QString& folder, const FilePattern& pattern)
{
    QStringList names;
    visitFiles(folder, pattern, [&](const QString& name) {
        names.append(name);
        return true;
    });
    return names;
}

void forEachListedFile(const QString& folder, const FilePattern& pattern,
                       const std::function<void(const QString&)>& visit)
{
    visitFiles(folder, pattern, [&](const QString& name) {
        visit(name);
        return true;
    });
}

bool anyFileMatches(const QString& folder, const FilePattern& pattern)
{
    bool found = false;
    visitFiles(folder, pattern, [&](const QString&) {
        found = true;
        return false;
    });
    return found;
}

} // namespace quenlark
