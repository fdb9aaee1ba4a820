#pragma once

#include <QString>
#include <climits>

namespace quenlark {

// The longest folder path the file systems take, in characters. A location file that
// names a longer one names no folder.
constexpr qsizetype kLongestFolderPath =
#if defined(Q_OS_WIN)
    32767;
#elif defined(PATH_MAX)
    PATH_MAX;
#else
    4096;
#endif

// The one setting that lasts between runs: the file that names the data folder. It holds
// exactly one line, the folder path in double quotes followed by CR LF. It lives in the
// user's own configuration folder.
class DataLocationFile
{
public:
    explicit DataLocationFile(QString filePath);

    // <per-user configuration folder>/quenlark_data_location.dat
    static QString defaultFilePath();

    const QString& filePath() const { return m_filePath; }
    bool exists() const;
    // The first field of the file (quoted or not), used exactly as read. Only the start of
    // the file is read; a path longer than kLongestFolderPath throws RunError 76, briefly.
    // Throws RunError.
    QString readFolderPath() const;
    // How much of the file is read: enough for the longest path in quotes, three bytes a
    // character, behind a byte-order mark and blanks. The rest is never used.
    static constexpr qint64 kLocationBytesRead = 4 * kLongestFolderPath + 64;
    // The folder path in the first bytes 'start' of a location file of 'fileSize' bytes.
    // Throws RunError as readFolderPath does.
    static QString folderPathIn(QByteArray start, qint64 fileSize, const QString& fileName);
    // Replaces the file with one quoted line; creates the configuration folder when
    // missing. Throws RunError.
    void writeFolderPath(const QString& folderPath) const;

private:
    QString m_filePath;
};

} // namespace quenlark
