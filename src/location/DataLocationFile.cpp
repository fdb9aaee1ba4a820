#include "location/DataLocationFile.h"

#include "text/FieldReader.h"
#include "base/FileAccess.h"
#include "base/RunError.h"
#include "text/Text8Bit.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace quenlark {

DataLocationFile::DataLocationFile(QString filePath) : m_filePath(std::move(filePath)) {}

QString DataLocationFile::defaultFilePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation) +
           QStringLiteral("/quenlark_data_location.dat");
}

bool DataLocationFile::exists() const
{
    return QFileInfo(m_filePath).isFile();
}

namespace {

// Where the first field of 'bytes' ends (past its closing quote, or at the comma or line
// end after it), or -1 when it runs on past the bytes. The delimiters are ASCII, which
// keeps its one byte in every encoding the file may be in.
qsizetype firstFieldEnd(const QByteArray& bytes)
{
    qsizetype i = bytes.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    while (i < bytes.size() && (bytes[i] == ' ' || bytes[i] == '\t'))
        ++i;
    if (i < bytes.size() && bytes[i] == '"') {
        const qsizetype close = bytes.indexOf('"', i + 1);
        return close < 0 ? -1 : close + 1;
    }
    for (; i < bytes.size(); ++i) {
        if (bytes[i] == ',' || bytes[i] == '\r' || bytes[i] == '\n')
            return i;
    }
    return -1;
}

RunError pathTooLong(const QString& file)
{
    return RunError(RunError::PathNotFound,
                    QStringLiteral("Path not found: the data location file ") +
                        QDir::toNativeSeparators(file) +
                        QStringLiteral(" names a path longer than any folder path (over ") +
                        QString::number(kLongestFolderPath) + QStringLiteral(" characters)"));
}

} // namespace

QString DataLocationFile::readFolderPath() const
{
    qint64 size = 0;
    const QByteArray start = readFileStart(m_filePath, kLocationBytesRead, &size);
    return folderPathIn(start, size, m_filePath);
}

QString DataLocationFile::folderPathIn(QByteArray start, qint64 fileSize, const QString& fileName)
{
    if (fileSize > start.size()) {
        const qsizetype end = firstFieldEnd(start);
        if (end < 0)
            throw pathTooLong(fileName);
        start.truncate(end);
    }
    FieldReader reader(decode8Bit(start), fileName);
    QString path = reader.next();
    if (path.size() > kLongestFolderPath)
        throw pathTooLong(fileName);
    return path;
}

void DataLocationFile::writeFolderPath(const QString& folderPath) const
{
    QDir().mkpath(QFileInfo(m_filePath).absolutePath());
    writeWholeFile(m_filePath, encode8Bit(u'"' + folderPath + QStringLiteral("\"\r\n")));
}

} // namespace quenlark
