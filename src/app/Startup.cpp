#include "app/Startup.h"

#include "widgets/MainContext.h"
#include "app/SplashWindow.h"
#include "location/DataLocationFile.h"
#include "widgets/BusyPointer.h"
#include "base/DataFolder.h"
#include "widgets/Dialogs.h"
#include "widgets/ErrorMessage.h"
#include "widgets/ProgressBar.h"
#include "widgets/Skin.h"
#include "widgets/TextBoxes.h"
#include "widgets/TopicListBox.h"
#include "protect/ProtectCommands.h"
#include "store/FolderFollower.h"
#include "store/RecordLoader.h"
#include "store/RecordTable.h"
#include "store/StoreCommands.h"

#include "base/KeepAlive.h"

#include <QDir>
#include <QRadioButton>
#include <memory>
#include <optional>

namespace quenlark {

namespace {

const QString kAttention = QStringLiteral("Attention!");

// Reads the location file (when there is one), shows the folder in the data folder box and makes it
// the data folder. Returns the folder path, empty without a location file.
QString applyDataLocation(MainContext& m)
{
    if (!m.app.locationFile.exists())
        return QString();
    const QString path = m.app.locationFile.readFolderPath();
    m.ui.dataFolderBox->setText(path);
    try {
        m.app.dataFolder.makeCurrent(path);
    } catch (const RunError& error) {
        if (error.number() != RunError::PathNotFound)
            throw;
        // Said in the user's terms: which folder it is, and where to choose another.
        throw RunError(RunError::PathNotFound,
                       QStringLiteral("Path not found: the data folder ") + QDir::toNativeSeparators(path) +
                           QStringLiteral(" is missing or cannot be reached, so no records were loaded.  "
                                          "Connect its drive, or choose another folder with Data Location."));
    }
    return path;
}

void finishStartup(MainContext& m)
{
    applySkin(m.ui.mainWindow);
    m.showLockedRecords();
    if (m.ui.dataFolderBox->text().isEmpty()) {
        // No folder was chosen yet: the line shows the one the records go to meanwhile.
        m.ui.dataFolderBox->setText(m.app.dataFolder.path());
        m.app.dialogs.message(m.ui.mainWindow,
                              QStringLiteral("It is important you set a location for your data at the bottom "
                                             "of the next screen - click OK and "
                                             "then the Data Location button now to define this location - "
                                             "the location of this program is an "
                                             "OK location to use if you wish."),
                              kAttention);
    }
}

} // namespace

void runStartup(MainContext& m)
{
    QWidget* form = m.ui.mainWindow;
    m.app.table.clear();
    m.ui.progressBar->setPosition(0);
    // The splash window belongs to the start-up alone and is gone when it returns.
    std::unique_ptr<SplashWindow> splash = std::make_unique<SplashWindow>();
    splash->showInFront();
    QString password;
    form->setCursor(Qt::WaitCursor);
    m.ui.andOption->setChecked(true);

    // Decrypting and reading thousands of records keeps the windows painted.
    BusyPointer::installRepaintHook();
    try {
        const KeepAliveScope alive;
        const QString folderPath = applyDataLocation(m);
        splash->showInFront();
        // Every box from here until the splash window goes belongs to it, so it stands
        // above the splash window and has the focus.
        password = DecryptAtStart(
            m, folderPath,
            [&splash] {
                splash->setCursor(Qt::WaitCursor);
                splash->showInFront();
            },
            splash.get());
        splash->showInFront();
        // While the welcome waits for OK the folder is read on a thread of its own; the
        // encrypted records were restored before (the box comes only after that), so
        // nothing of the start-up changes the files any more. The folder watcher names
        // every change from before the reading began, so that after OK only the files
        // changed meanwhile are read again (by their stamps, where no watcher vouches).
        std::optional<FolderReadingAhead> ahead;
        if (password.isEmpty()) {
            startNamingChanges(m);
            ahead.emplace(m.app.dataFolder);
            m.app.dialogs.message(
                splash.get(),
                QStringLiteral("Welcome to the Quenlark Information Manager!  Click OK to load your data."),
                QStringLiteral("Welcome!"));
        }
        splash->setCursor(Qt::WaitCursor);
        form->setCursor(Qt::WaitCursor);
        if (ahead && ahead->take(m.app.table, [] { keepAlive(); })) {
            // In step with the folder as a whole reading now would leave it, then listed.
            ReloadRecords(m);
        } else {
            startNamingChanges(m);
            readFolderAndList(m);
        }
        splash->unsetCursor();
        splash.reset();
        form->unsetCursor();
        applyDataLocation(m);
        finishStartup(m);
    } catch (const RunError& error) {
        splash.reset();
        form->unsetCursor();
        showErrorMessage(m.app.dialogs, form, error);
        finishStartup(m);
    }
}

void ExitProgram(MainContext& m)
{
    m.app.endProgram();
}

} // namespace quenlark
