/*
 * Gives tests a throwaway root holding "data" and "config" folders, with helpers that read and
 * write files by name inside the data folder. MainWindowFixture adds scripted dialogs, a fixed
 * clock, a record table and the location file, bundles them into the services handed to the real
 * main window, and counts end-program requests.
 */
#include "support/Fixture.h"

#include "app/Startup.h"
#include "store/RecordFile.h"

#include <QDir>
#include <QFile>
#include <QTest>

namespace quenlark::test {

TempFolders::TempFolders()
{
    QDir(m_root.path()).mkpath(QStringLiteral("data"));
    QDir(m_root.path()).mkpath(QStringLiteral("config"));
}

QString TempFolders::dataPath() const
{
    return DataFolder::withTrailingSeparator(m_root.path() + QStringLiteral("/data"));
}

QString TempFolders::makeFolder(const QString& name) const
{
    QDir(m_root.path()).mkpath(name);
    return DataFolder::withTrailingSeparator(m_root.path() + u'/' + name);
}

void TempFolders::writeFile(const QString& name, const QByteArray& bytes) const
{
    QFile f(dataPath() + name);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        QTest::qFail(qPrintable(QStringLiteral("cannot write fixture file ") + name), __FILE__, __LINE__);
}

QByteArray TempFolders::readFile(const QString& name) const
{
    QFile f(dataPath() + name);
    // A missing or unreadable file yields an empty array, the same as an empty file.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool TempFolders::fileExists(const QString& name) const
{
    return QFileInfo::exists(dataPath() + name);
}

void TempFolders::writeRecord(const QString& name, const QString& subject, const QString& body) const
{
    writeFile(name, storedRecordBytes({subject, body}));
}

QStringList TempFolders::fileNames() const
{
    // Hidden files are listed too, and names come sorted.
    QStringList names = QDir(dataPath()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    return names;
}

// Members initialise in declaration order, so services binds to members already built.
MainWindowFixture::MainWindowFixture()
    : clock(QDateTime(QDate(2008, 9, 13), QTime(23, 1, 55))), dataFolder(dataPath()),
      locationFile(configPath()), services{dialogs, dataFolder,   table,
                                           clock,   locationFile, [this] { ++endProgramCalls; }}
{
}

MainWindowFixture::~MainWindowFixture() = default;

void MainWindowFixture::writeLocation(const QString& folderPath) const
{
    QFile f(configPath());
    if (!f.open(QIODevice::WriteOnly))
        QTest::qFail("cannot write the location file", __FILE__, __LINE__);
    // The location file holds the path in double quotes, ending in CRLF.
    f.write("\"" + folderPath.toUtf8() + "\"\r\n");
}

void MainWindowFixture::start()
{
    m_window = std::make_unique<MainWindow>(services);
    // Start-up runs before the window shows, so write any location file first.
    runStartup(m_window->context());
    m_window->show();
}

} // namespace quenlark::test
