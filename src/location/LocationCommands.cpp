#include "location/LocationCommands.h"

#include "app/MainContext.h"
#include "location/DataLocationFile.h"
#include "location/DataLocationWindow.h"
#include "platform/DataFolder.h"
#include "platform/Dialogs.h"
#include "platform/DriveList.h"
#include "platform/ErrorMessage.h"
#include "platform/FolderList.h"
#include "platform/Skin.h"
#include "platform/TextBoxes.h"

namespace quenlark {

namespace {

// The lists' own failures (a drive that is not ready, a folder that cannot be opened)
// are shown in this window's own form.
void showListError(MainContext& m, LocationControls& c, const RunError& error)
{
    m.app.dialogs.message(c.Form4,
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
    auto* window = SecondaryWindow::find<DataLocationWindow>(m.ui.Form1, "Form4");
    const bool first = !window;
    if (first)
        window = new DataLocationWindow(m);
    m.ui.Form1->hide();
    window->show();
    if (first)
        loadDataLocation(m, window->controls());
}

void loadDataLocation(MainContext& m, LocationControls& c)
{
    applySkin(c.Form4);
    // The lists start on the data folder, so the window normally opens on it.
    trapListError(m, c, [&] { c.Dir1->setPath(m.app.dataFolder.path()); });
}

void locationDriveChanged(MainContext& m, LocationControls& c)
{
    trapListError(m, c, [&] { c.Dir1->setPath(c.Drive1->currentFolder()); });
}

void locationFolderChanged(MainContext&, LocationControls& c)
{
    c.Drive1->followFolder(c.Dir1->path());
    c.Text1->setText(DataFolder::withTrailingSeparator(c.Dir1->path()));
}

void locationFolderFailed(MainContext& m, LocationControls& c, const RunError& error)
{
    showListError(m, c, error);
}

void CancelLocation(MainContext&, LocationControls& c)
{
    c.Form4->backToMain();
}

void AcceptLocation(MainContext& m, LocationControls& c)
{
    const QString chosen = c.Text1->text();
    if (chosen.contains(u'"')) {
        m.app.dialogs.message(c.Form4, QStringLiteral("Directories with quotation marks not allowed!"),
                              QStringLiteral("Attention"));
        return;
    }
    runTrapped(m.app.dialogs, c.Form4, [&] {
        // All or nothing: the folder is checked and the location file written before the
        // running program switches to the folder, so a failure changes nothing.
        DataFolder switched = m.app.dataFolder;
        switched.makeCurrent(chosen);
        m.app.locationFile.writeFolderPath(chosen);
        m.app.dataFolder = switched;
        m.ui.Text6->setText(chosen);
        m.app.dialogs.beep();
        m.app.dialogs.message(
            c.Form4, QStringLiteral("Location saved! - Click OK.  Next, exit the program and re-enter it."),
            QStringLiteral("Attention!"));
        c.Form4->backToMain();
    });
}

} // namespace quenlark
