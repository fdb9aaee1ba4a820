#pragma once

#include <QString>

namespace quenlark {

// The folder that holds the record files. Every bare record-file name is resolved
// against it; nothing in the program depends on the process's working directory.
// Its path, as stored and shown, ends with the platform's separator.
class DataFolder
{
public:
    // Starts in 'initialFolder' (the directory the program was started in).
    explicit DataFolder(const QString& initialFolder);

    // The folder as shown to the user, ending with the separator ("/home/a/Notes/").
    QString path() const { return m_path; }
    // The full path of a bare file name in this folder.
    QString filePath(const QString& name) const { return m_path + name; }

    // Makes 'path' the data folder: its drive first (where the platform has drive
    // letters), then the folder itself. Throws RunError 76 (path not found) or 71 (disk
    // not ready) and leaves the data folder as it was.
    void makeCurrent(const QString& path);

    // A folder path in the form shown to the user: native separators, ending with one.
    static QString withTrailingSeparator(const QString& path);

private:
    QString m_path;
};

} // namespace quenlark
