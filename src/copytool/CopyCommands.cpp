/*
 * Handles the copy window: showing it over the main window, keeping the drive list, the folder
 * list and the path boxes in step, making folders and starting a copy. Every handler works on the
 * controls in CopyControls and reports through m.app.dialogs. StartCopy packs the boxes into a
 * CopyRequest and gives startCopy a CopyFeedback whose callbacks show messages, ask questions and
 * switch a busy pointer over the copy window.
 */
#include "copytool/CopyCommands.h"

#include "widgets/MainContext.h"
#include "copytool/CopyProcess.h"
#include "copytool/CopyWindow.h"
#include "widgets/BusyPointer.h"
#include "base/DataFolder.h"
#include "widgets/Dialogs.h"
#include "widgets/DriveList.h"
#include "widgets/ErrorMessage.h"
#include "widgets/FolderList.h"
#include "widgets/Skin.h"
#include "widgets/TextBoxes.h"

#include <QCheckBox>
#include <optional>

namespace quenlark {

namespace {

// Load and the drive list show their failures in this window's own form.
template <typename Body> bool trapListError(MainContext& m, CopyControls& c, Body&& body)
{
    // A RunError is shown as "53 : description" with the title "Error!" instead of the common
    // error form; other exceptions pass on. Returning false lets the caller skip its remaining
    // steps.
    try {
        body();
        return true;
    } catch (const RunError& error) {
        m.app.dialogs.message(c.copyWindow,
                              QString::number(error.number()) + QStringLiteral(" : ") + error.description(),
                              QStringLiteral("Error!"));
        return false;
    }
}

QString chosenFromFolderList(const CopyControls& c)
{
    // The folder list's path gets a trailing separator, the form in which the path boxes hold
    // folders.
    return DataFolder::withTrailingSeparator(c.folderList->path());
}

} // namespace

void openCopyWindow(MainContext& m)
{
    // The window is created once and kept in m.copyWindow. Later openings reuse it with its boxes
    // as they were left, and loadCopyWindow runs only on the first opening.
    const bool first = !m.copyWindow;
    if (first)
        m.copyWindow = new CopyWindow(m);
    CopyWindow* window = m.copyWindow;
    window->placeOverMain();
    window->show();
    m.ui.mainWindow->hide();
    if (first)
        loadCopyWindow(m, window->controls());
}

void loadCopyWindow(MainContext& m, CopyControls& c)
{
    // By default the destination is cleared first and both flagged and unflagged records are
    // copied.
    applySkin(c.copyWindow);
    c.clearDestinationBox->setChecked(true);
    c.copyFlaggedBox->setChecked(true);
    c.copyUnflaggedBox->setChecked(true);
    // The lists start on the data folder, so the From box normally starts as it.
    trapListError(m, c, [&] {
        // If setting the path throws, the From box is not set.
        c.folderList->setPath(m.app.dataFolder.path());
        c.fromPathBox->setText(chosenFromFolderList(c));
    });
}

void copyDriveChanged(MainContext& m, CopyControls& c)
{
    // The chosen box shows the drive text first, so if the folder list cannot follow the drive the
    // box keeps that bare text; on success it gets the same text with a trailing separator.
    c.chosenPathBox->setText(c.driveList->driveText());
    if (!trapListError(m, c, [&] { c.folderList->setPath(c.driveList->currentFolder()); }))
        return;
    c.chosenPathBox->setText(DataFolder::withTrailingSeparator(c.chosenPathBox->text()));
}

void copyFolderChanged(MainContext&, CopyControls& c)
{
    c.driveList->followFolder(c.folderList->path());
    c.chosenPathBox->setText(chosenFromFolderList(c));
}

void copyFolderFailed(MainContext& m, CopyControls& c, const RunError& error)
{
    // Unlike load and the drive list, folder list failures use the common error form.
    showErrorMessage(m.app.dialogs, c.copyWindow, error);
}

void SetFromPath(MainContext&, CopyControls& c)
{
    // Takes whatever the chosen box holds, with no check.
    c.fromPathBox->setText(c.chosenPathBox->text());
}

void SetToPath(MainContext&, CopyControls& c)
{
    c.toPathBox->setText(c.chosenPathBox->text());
}

void MakeFolder(MainContext& m, CopyControls& c)
{
    const QString name =
        m.app.dialogs.input(c.copyWindow, QStringLiteral("Please enter the folder name to create:"),
                            QStringLiteral("Folder name needed"));
    // A name that is empty or only whitespace cancels the operation; the text entered is otherwise
    // used untrimmed.
    if (name.trimmed().isEmpty()) {
        m.app.dialogs.message(c.copyWindow,
                              QStringLiteral("You can't have blank folder names! - Operation cancelled!"),
                              QStringLiteral("Attention"));
        return;
    }
    // Beyond quotation marks no character is checked here. createFolder throws 76 when the chosen
    // folder is missing and 75 when the new folder exists or cannot be made; on success the folder
    // list moves into the new folder.
    if (name.contains(u'"')) {
        m.app.dialogs.message(c.copyWindow, QStringLiteral("No quotation marks allowed!"),
                              QStringLiteral("Attention!"));
        return;
    }
    // The data folder stays as it is: the new folder is only shown in the lists, and
    // records keep going where the user chose to keep them.
    runTrapped(m.app.dialogs, c.copyWindow,
               [&] { c.folderList->setPath(createFolder(c.chosenPathBox->text(), name)); });
}

void StartCopy(MainContext& m, CopyControls& c)
{
    CopyRequest request;
    request.from = c.fromPathBox->text();
    request.to = c.toPathBox->text();
    request.clearDestination = c.clearDestinationBox->isChecked();
    request.flagged = c.copyFlaggedBox->isChecked();
    request.unflagged = c.copyUnflaggedBox->isChecked();
    // The data folder as the main window shows it lets startCopy remind the user when the copy
    // went into that folder.
    request.dataFolderShown = m.ui.dataFolderBox->text();

    // setBusy(true) places a BusyPointer over the copy window and setBusy(false) destroys it. The
    // lambdas capture these locals by reference, which holds because they live until startCopy
    // returns, and any pointer still set is destroyed when StartCopy ends.
    std::optional<BusyPointer> busy;
    Dialogs& dialogs = m.app.dialogs;
    QWidget* window = c.copyWindow;
    const CopyFeedback feedback{
        .tell = [&](const QString& text, const QString& title) { dialogs.message(window, text, title); },
        .ask = [&](const QString& text,
                   const QString& title) { return dialogs.question(window, text, title); },
        .setBusy =
            [&](bool on) {
                if (on)
                    busy.emplace(window);
                else
                    busy.reset();
            },
    };
    // startCopy catches RunError itself, switches the busy pointer off and shows the message, so
    // failures of the copy do not leave this handler.
    startCopy(request, feedback);
}

void CancelCopy(MainContext&, CopyControls& c)
{
    c.copyWindow->backToMain();
}

} // namespace quenlark
