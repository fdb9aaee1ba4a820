#include "location/DataLocationFile.h"

#include "platform/FieldReader.h"
#include "platform/FileAccess.h"
#include "platform/Text8Bit.h"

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

QString DataLocationFile::readFolderPath() const
{
    FieldReader reader(decode8Bit(readWholeFile(m_filePath)), m_filePath);
    return reader.next();
}

void DataLocationFile::writeFolderPath(const QString& folderPath) const
{
    QDir().mkpath(QFileInfo(m_filePath).absolutePath());
    writeWholeFile(m_filePath, encode8Bit(u'"' + folderPath + QStringLiteral("\"\r\n")));
}

} // namespace quenlark
