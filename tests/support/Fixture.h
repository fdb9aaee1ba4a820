#pragma once

#include "widgets/MainContext.h"
#include "app/MainWindow.h"
#include "location/DataLocationFile.h"
#include "base/Clock.h"
#include "base/DataFolder.h"
#include "store/RecordTable.h"
#include "support/IsolatedState.h"
#include "support/ScriptedDialogs.h"

#include <QByteArray>
#include <QTemporaryDir>
#include <memory>

namespace quenlark::test {

// A temporary data folder and location file of their own.
class TempFolders
{
public:
    // Inside 'under' when given (a file system of a test's choosing), else in the
    // system's temporary folder.
    explicit TempFolders(const QString& under = QString());
    // The data folder, ending with the separator.
    QString dataPath() const;
    QString configPath() const
    {
        return m_root.path() + QStringLiteral("/config/quenlark_data_location.dat");
    }
    QString rootPath() const { return m_root.path(); }
    // A further folder inside the temporary root (created), ending with the separator.
    QString makeFolder(const QString& name) const;

    // Writes raw bytes into the data folder.
    void writeFile(const QString& name, const QByteArray& bytes) const;
    QByteArray readFile(const QString& name) const;
    bool fileExists(const QString& name) const;
    // Writes a record file from stored texts (tildes as they are).
    void writeRecord(const QString& name, const QString& subject, const QString& body) const;
    // The names in the data folder, sorted (for comparisons).
    QStringList fileNames() const;

private:
    // Encrypting and restoring keep their journal there: never the user's own.
    IsolatedStateFolder m_state;
    QTemporaryDir m_root;
};

// The real main window with scripted dialogs, a fixed clock and temporary folders.
class MainWindowFixture : public TempFolders
{
public:
    explicit MainWindowFixture(const QString& under = QString());
    ~MainWindowFixture();

    // Writes the location file naming 'folderPath' (one quoted line).
    void writeLocation(const QString& folderPath) const;
    // Builds the main window and runs the start-up.
    void start();

    MainControls& ui() { return m_window->controls(); }
    MainContext& ctx() { return m_window->context(); }
    MainWindow& window() { return *m_window; }

    ScriptedDialogs dialogs;
    FixedClock clock;
    DataFolder dataFolder;
    RecordTable table;
    DataLocationFile locationFile;
    AppServices services;
    int endProgramCalls = 0;

private:
    std::unique_ptr<MainWindow> m_window;
};

} // namespace quenlark::test
