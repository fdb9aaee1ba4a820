#include "store/RecordListing.h"

#include "base/FileListing.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#if defined(Q_OS_LINUX) || defined(Q_OS_DARWIN)
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace quenlark {

namespace {

// Two times of the same file closer than this may not be told apart on some file
// systems (two seconds on FAT).
constexpr qint64 kStampMarginNs = 2'000'000'000;

#if defined(Q_OS_LINUX) || defined(Q_OS_DARWIN)
FileStamp stampOfStat(const struct stat& st)
{
    FileStamp stamp;
    static_cast<FileVersion&>(stamp) = versionOf(st);
    return stamp;
}
#endif

} // namespace

FileStamp settled(FileStamp stamp, qint64 nowMs)
{
    const qint64 newest = qMax(stamp.modifiedNs, stamp.changeNs);
    stamp.known = stamp.size >= 0 && newest < nowMs * 1'000'000 - kStampMarginNs;
    return stamp;
}

FolderStamps::FolderStamps(const QString& folder, qint64 nowMs) : m_folder(folder), m_now(nowMs)
{
#if defined(Q_OS_LINUX) || defined(Q_OS_DARWIN)
    m_fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
#endif
}

FolderStamps::~FolderStamps()
{
#if defined(Q_OS_LINUX) || defined(Q_OS_DARWIN)
    if (m_fd >= 0)
        ::close(m_fd);
#endif
}

FileStamp FolderStamps::of(const QString& name) const
{
#if defined(Q_OS_LINUX) || defined(Q_OS_DARWIN)
    if (m_fd >= 0) {
        struct stat st
        {
        };
        if (::fstatat(m_fd, QFile::encodeName(name).constData(), &st, 0) != 0)
            return FileStamp();
        return settled(stampOfStat(st), m_now);
    }
#endif
    return fileStampOf(m_folder + name, m_now);
}

FileStamp fileStampOf(const QString& path, qint64 nowMs)
{
#if defined(Q_OS_LINUX) || defined(Q_OS_DARWIN)
    struct stat st
    {
    };
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return FileStamp();
    return settled(stampOfStat(st), nowMs);
#else
    FileStamp stamp;
    const QFileInfo info(path);
    if (!info.exists())
        return stamp;
    stamp.size = info.size();
    stamp.modifiedNs = info.lastModified().toMSecsSinceEpoch() * 1'000'000;
    stamp.changeNs = info.metadataChangeTime().toMSecsSinceEpoch() * 1'000'000;
    return settled(stamp, nowMs);
#endif
}

namespace {

// The files of 'folder' as listFiles lists them, each with its stamp, in one pass over
// the folder. It answers only for a folder whose entries all say what they are and are
// ordinary files, folders, or other non-files (which listFiles leaves out); for a link,
// or where the file system does not tell the kind, the answer is false and listFiles is
// asked instead. Without 'stamped' no file is looked at (the stamps are left unknown);
// a file for which 'known' gives the stamp it had when it was read is not looked at
// either.
bool listWithStamps(const QString& folder, const FilePattern& pattern, const FolderStamps& stamps,
                    QStringList& names, std::vector<FileStamp>& found, bool stamped = true,
                    const KnownStamp& known = {})
{
#ifdef Q_OS_LINUX
    DIR* dir = ::opendir(QFile::encodeName(folder).constData());
    if (!dir)
        return false;
    const int fd = ::dirfd(dir);
    bool answered = true;
    while (const dirent* entry = ::readdir(dir)) {
        const char* raw = entry->d_name;
        if (raw[0] == '.') // hidden, and the folder itself and its parent
            continue;
        if (entry->d_type == DT_DIR || entry->d_type == DT_FIFO || entry->d_type == DT_SOCK ||
            entry->d_type == DT_CHR || entry->d_type == DT_BLK)
            continue;
        if (entry->d_type != DT_REG) {
            answered = false;
            break;
        }
        FileStamp stamp;
        if (known) {
            QString name;
            if (known(raw, name, stamp)) {
                names.append(name);
                found.push_back(stamp);
                continue;
            }
        }
        const QString name = QFile::decodeName(raw);
        if (!pattern.matches(name))
            continue;
        struct stat st
        {
        };
        if (stamped && ::fstatat(fd, raw, &st, AT_SYMLINK_NOFOLLOW) == 0) {
            if (!S_ISREG(st.st_mode)) {
                answered = false;
                break;
            }
            stamp = settled(stampOfStat(st), stamps.now());
        }
        names.append(name);
        found.push_back(stamp);
    }
    ::closedir(dir);
    return answered;
#else
    Q_UNUSED(folder);
    Q_UNUSED(pattern);
    Q_UNUSED(stamps);
    Q_UNUSED(names);
    Q_UNUSED(found);
    Q_UNUSED(stamped);
    Q_UNUSED(known);
    return false;
#endif
}

} // namespace

int RowsByName::rowOf(const QString& name)
{
    const int count = m_table.count();
    for (int row = m_expected; row < count && row < m_expected + 8; ++row) {
        if (m_table.fileName(row) == name) {
            m_expected = row + 1;
            return row;
        }
    }
    if (++m_misses <= 64)
        return -1;
    if (m_rows.isEmpty()) {
        m_rows.reserve(count);
        for (int row = 0; row < count; ++row)
            m_rows.insert(m_table.fileName(row), row);
    }
    const int row = m_rows.value(name, -1);
    if (row >= 0)
        m_expected = row + 1;
    return row;
}

bool listRecordFiles(const QString& folder, const FolderStamps& stamps, QStringList& names,
                     std::vector<FileStamp>& found, bool stamped, const KnownStamp& known)
{
    if (listWithStamps(folder, FilePattern::records(), stamps, names, found, stamped, known))
        return stamped;
    names = listFiles(folder, FilePattern::records());
    found.clear();
    for (const QString& name : names)
        found.push_back(stamps.of(name));
    return true;
}

bool listedWithStampsAsListFiles(const QString& folder, QStringList& names)
{
    const FolderStamps stamps(folder, QDateTime::currentMSecsSinceEpoch());
    std::vector<FileStamp> found;
    return listWithStamps(folder, FilePattern::records(), stamps, names, found);
}

} // namespace quenlark
