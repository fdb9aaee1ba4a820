#pragma once

#include <QString>
#include <exception>

class QFileDevice;

namespace quenlark {

// A failure of a file or component operation. Command handlers catch it and show the
// ErrorMessage ("Error : " number " - " description). The numbers follow the classic
// desktop run-time numbering that long-time users know.
class RunError : public std::exception
{
public:
    enum Number {
        SubscriptOutOfRange = 9,
        BadFileName = 52,
        DeviceIOError = 57,
        FileNotFound = 53,
        FileAlreadyExists = 58,
        DiskFull = 61,
        InputPastEndOfFile = 62,
        PermissionDenied = 70,
        DiskNotReady = 71,
        PathFileAccessError = 75,
        PathNotFound = 76,
        PrinterError = 482,
    };

    RunError(int number, QString description);

    int number() const { return m_number; }
    const QString& description() const { return m_description; }
    const char* what() const noexcept override { return m_what.constData(); }

    // The text of the ErrorMessage box: "Error : 53 - File not found".
    QString messageText() const;

    static RunError fileNotFound(const QString& name);
    static RunError pathNotFound(const QString& path);
    static RunError inputPastEnd(const QString& name);
    static RunError permissionDenied(const QString& name);
    enum class Access { Read, Write, Delete };
    // Maps a failed QFile/QSaveFile operation to the closest classic number.
    static RunError fromFile(const QFileDevice& file, const QString& name, Access access);

    // What became of a file whose operation failed, as the message tells it.
    enum class Left {
        Unsaid,    // the message names the file only
        Unchanged, // a write that failed left the file as it was, and the message says so
    };
    // Maps a failed system call's error number (errno) to the closest classic number: 61
    // "Disk full" when the disk or the user's quota is full, 70 when access is refused,
    // otherwise 75 with 'reason' (the system's own words for the error when empty). For a
    // file left Unchanged a read-only file system is a refusal too and a failing device is
    // 57.
    static RunError fromErrno(int error, const QString& name, Left left = Left::Unsaid,
                              const QString& reason = {});

private:
    int m_number;
    QString m_description;
    QByteArray m_what;
};

} // namespace quenlark
