#include "base/FileListing.h"

#include "base/RunError.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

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

template <typename Visit> void visitFiles(const QString& folder, const FilePattern& pattern, Visit visit)
{
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        throw RunError::pathNotFound(folder);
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
