#pragma once

#include <QString>
#include <QStringList>

#include <functional>

namespace quenlark {

// A file-name pattern of the form "*.ext" or "*.ext*" ("*.*" or "*" for every file).
// It looks at the extension after the last dot: "*.ac*" takes every extension that begins
// with "ac", "*.acp" exactly the extension "acp"; letter case is ignored.
class FilePattern
{
public:
    explicit FilePattern(const QString& wildcard);
    bool matches(const QString& fileName) const;

    static FilePattern records() { return FilePattern(QStringLiteral("*.ac*")); }

private:
    bool m_any = false;
    bool m_prefix = false;
    QString m_extension;
};

// The ordinary, non-hidden files of 'folder' that match 'pattern', in the order the
// file system lists them (the program never sorts them). A link counts when it leads to
// an ordinary file; folders, pipes, devices and links to them are never listed. Throws RunError 76 when the
// folder does not exist.
QStringList listFiles(const QString& folder, const FilePattern& pattern);
// The same files handed to 'visit' one by one as they are listed.
void forEachListedFile(const QString& folder, const FilePattern& pattern,
                       const std::function<void(const QString&)>& visit);

// True when at least one file of 'folder' matches (stops at the first).
bool anyFileMatches(const QString& folder, const FilePattern& pattern);

} // namespace quenlark
