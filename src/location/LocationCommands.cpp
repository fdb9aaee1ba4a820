#include "location/LocationCommands.h"

#include "widgets/MainContext.h"
#include "location/DataLocationFile.h"
#include "location/DataLocationWindow.h"
#include "base/DataFolder.h"
#include "widgets/Dialogs.h"
#include "widgets/DriveList.h"
#include "widgets/ErrorMessage.h"
#include "widgets/FolderList.h"
#include "widgets/Skin.h"
#include "widgets/TextBoxes.h"

namespace quenlark {

namespace {

// The lists' own failures (a drive that is not ready, a folder that cannot be opened)
// are shown in this window's own form.
void showListError(MainContext& m, LocationControls& c, const RunError& error)
{
    m.app.dialogs.message(c.locationWindow,
                          QStringLiteral("Error ") + QString::number(error.number()) + QStringLiteral(" : ") +
                              error.description(),
                          QStringLiteral("Error!"));
}

template <typename Body> void trapListError(MainContext& m, LocationControls& c, Body&& body)
{
    try {
        body();
    } catch (const RunError& error) {
        showListError(m, c, error);
    }
}

} // namespace

void openDataLocation(MainContext& m)
{
    const bool first = !m.locationWindow;
    if (first)
        m.locationWindow = new DataLocationWindow(m);
    DataLocationWindow* window = m.locationWindow;
    window->placeOverMain();
    m.ui.mainWindow->hide();
    window->show();
    if (first)
        loadDataLocation(m, window->controls());
}

void loadDataLocation(MainContext& m, LocationControls& c)
{
    applySkin(c.locationWindow);
    // The lists start on the data folder, so the window normally opens on it.
    trapListError(m, c, [&] { c.folderList->setPath(m.app.dataFolder.path()); });
}

void locationDriveChanged(MainContext& m, LocationControls& c)
{
    trapListError(m, c, [&] { c.folderList->setPath(c.driveList->currentFolder()); });
}

void locationFolderChanged(MainContext&, LocationControls& c)
{
    c.driveList->followFolder(c.folderList->path());
    c.chosenPathBox->setText(DataFolder::withTrailingSeparator(c.folderList->path()));
}

void locationFolderFailed(MainContext& m, LocationControls& c, const RunError& error)
{
    showListError(m, c, error);
}

void CancelLocation(MainContext&, LocationControls& c)
{
    c.locationWindow->backToMain();
}

void AcceptLocation(MainContext& m, LocationControls& c)
{
    const QString chosen = c.chosenPathBox->text();
    if (chosen.contains(u'"')) {
        m.app.dialogs.message(c.locationWindow,
                              QStringLiteral("Directories with quotation marks not allowed!"),
                              QStringLiteral("Attention"));
        return;
    }
    runTrapped(m.app.dialogs, c.locationWindow, [&] {
        // All or nothing: the folder is checked and the location file written before the
        // running program switches to the folder, so a failure changes nothing.
        DataFolder switched = m.app.dataFolder;
        switched.makeCurrent(chosen);
        m.app.locationFile.writeFolderPath(chosen);
        m.app.dataFolder = switched;
        m.ui.dataFolderBox->setText(chosen);
        m.app.dialogs.beep();
        m.app.dialogs.message(
            c.locationWindow,
            QStringLiteral("Location saved! - Click OK.  Next, exit the program and re-enter it."),
            QStringLiteral("Attention!"));
        c.locationWindow->backToMain();
    });
}

} // namespace quenlark
