#pragma once

#include <QString>

namespace quenlark {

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
    // The first field of the file (quoted or not), used exactly as read. Throws RunError.
    QString readFolderPath() const;
    // Replaces the file with one quoted line; creates the configuration folder when
    // missing. Throws RunError.
    void writeFolderPath(const QString& folderPath) const;

private:
    QString m_filePath;
};

} // namespace quenlark
