#include "copytool/CopyCommands.h"

#include "app/MainContext.h"
#include "copytool/CopyProcess.h"
#include "copytool/CopyWindow.h"
#include "platform/BusyPointer.h"
#include "platform/DataFolder.h"
#include "platform/Dialogs.h"
#include "platform/DriveList.h"
#include "platform/ErrorMessage.h"
#include "platform/FolderList.h"
#include "platform/Skin.h"
#include "platform/TextBoxes.h"

#include <QCheckBox>
#include <optional>

namespace quenlark {

namespace {

// Load and the drive list show their failures in this window's own form.
template <typename Body> bool trapListError(MainContext& m, CopyControls& c, Body&& body)
{
    try {
        body();
        return true;
    } catch (const RunError& error) {
        m.app.dialogs.message(c.Form3,
                              QString::number(error.number()) + QStringLiteral(" : ") + error.description(),
                              QStringLiteral("Error!"));
        return false;
    }
}

QString chosenFromFolderList(const CopyControls& c)
{
    return DataFolder::withTrailingSeparator(c.Dir1->path());
}

} // namespace

void openCopyWindow(MainContext& m)
{
    auto* window = SecondaryWindow::find<CopyWindow>(m.ui.Form1, "Form3");
    const bool first = !window;
    if (first)
        window = new CopyWindow(m);
    window->show();
    m.ui.Form1->hide();
    if (first)
        loadCopyWindow(m, window->controls());
}

void loadCopyWindow(MainContext& m, CopyControls& c)
{
    applySkin(c.Form3);
    c.Check1->setChecked(true);
    c.Check2->setChecked(true);
    c.Check3->setChecked(true);
    // The lists start on the data folder, so the From box normally starts as it.
    trapListError(m, c, [&] {
        c.Dir1->setPath(m.app.dataFolder.path());
        c.Text3->setText(chosenFromFolderList(c));
    });
}

void copyDriveChanged(MainContext& m, CopyControls& c)
{
    c.Text1->setText(c.Drive1->driveText());
    if (!trapListError(m, c, [&] { c.Dir1->setPath(c.Drive1->currentFolder()); }))
        return;
    c.Text1->setText(DataFolder::withTrailingSeparator(c.Text1->text()));
}

void copyFolderChanged(MainContext&, CopyControls& c)
{
    c.Drive1->followFolder(c.Dir1->path());
    c.Text1->setText(chosenFromFolderList(c));
}

void copyFolderFailed(MainContext& m, CopyControls& c, const RunError& error)
{
    showErrorMessage(m.app.dialogs, c.Form3, error);
}

void SetFromPath(MainContext&, CopyControls& c)
{
    c.Text3->setText(c.Text1->text());
}

void SetToPath(MainContext&, CopyControls& c)
{
    c.Text2->setText(c.Text1->text());
}

void MakeFolder(MainContext& m, CopyControls& c)
{
    const QString name =
        m.app.dialogs.input(c.Form3, QStringLiteral("Please enter the folder name to create:"),
                            QStringLiteral("Folder name needed"));
    if (name.trimmed().isEmpty()) {
        m.app.dialogs.message(c.Form3,
                              QStringLiteral("You can't have blank folder names! - Operation cancelled!"),
                              QStringLiteral("Attention"));
        return;
    }
    if (name.contains(u'"')) {
        m.app.dialogs.message(c.Form3, QStringLiteral("No quotation marks allowed!"),
                              QStringLiteral("Attention!"));
        return;
    }
    // The data folder stays as it is: the new folder is only shown in the lists, and
    // records keep going where the user chose to keep them.
    runTrapped(m.app.dialogs, c.Form3, [&] { c.Dir1->setPath(createFolder(c.Text1->text(), name)); });
}

void StartCopy(MainContext& m, CopyControls& c)
{
    CopyRequest request;
    request.from = c.Text3->text();
    request.to = c.Text2->text();
    request.clearDestination = c.Check1->isChecked();
    request.flagged = c.Check2->isChecked();
    request.unflagged = c.Check3->isChecked();
    request.dataFolderShown = m.ui.Text6->text();

    std::optional<BusyPointer> busy;
    startCopy(request, {m.app.dialogs, c.Form3, [&](bool on) {
                            if (on)
                                busy.emplace(c.Form3);
                            else
                                busy.reset();
                        }});
}

void CancelCopy(MainContext&, CopyControls& c)
{
    c.Form3->backToMain();
}

} // namespace quenlark
