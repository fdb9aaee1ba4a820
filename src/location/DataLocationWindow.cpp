#include "location/DataLocationWindow.h"

#include "app/MainContext.h"
#include "location/LocationCommands.h"
#include "platform/DriveList.h"
#include "platform/FolderList.h"
#include "platform/Geometry.h"
#include "platform/RunError.h"
#include "platform/TextBoxes.h"

#include <QLabel>
#include <QPushButton>

namespace quenlark {

DataLocationWindow::DataLocationWindow(MainContext& m)
    : SecondaryWindow(m.ui.mainWindow, "Form4", QStringLiteral("Choose a location to save/read data from:"),
                      6930, 4605),
      m_context(m)
{
    buildControls();
    finishControls();
    connectHandlers();
}

void DataLocationWindow::buildControls()
{
    auto& u = m_ui;
    u.locationWindow = this;
    u.chosenPathLabel = addLabel("Label1", QStringLiteral("Chosen Path:"), 120, 120, 5295, 375);
    u.chosenPathBox = addPathBox(
        "Text1", u.chosenPathLabel->text(),
        QStringLiteral("This is the path you have chosen to instruct the program where it should look "
                       "for its data."),
        120, 480, 6615, 375);
    u.chosenPathLabel->setBuddy(u.chosenPathBox);
    u.driveList = addDriveList(120, 1320, 6615, 315);
    u.folderList = addFolderList(120, 1800, 6615, 2115);
    u.cancelButton = addButton("BCHCButton1", QStringLiteral("Cancel"), 120, 4080, 2535, 495);
    u.acceptLocationButton =
        addButton("BCHCButton2", QStringLiteral("Accept Location"), 3240, 4080, 3615, 495);

    chainTabOrder({u.driveList, u.folderList, u.chosenPathBox, u.cancelButton, u.acceptLocationButton});
}

void DataLocationWindow::connectHandlers()
{
    auto& u = m_ui;
    auto& m = m_context;
    connect(u.driveList, &DriveList::driveChanged, this, [&m, &u] { locationDriveChanged(m, u); });
    connect(u.folderList, &FolderList::pathChanged, this, [&m, &u] { locationFolderChanged(m, u); });
    connect(u.folderList, &FolderList::openFailed, this, [&m, &u](int number, const QString& description) {
        locationFolderFailed(m, u, RunError(number, description));
    });
    connect(u.cancelButton, &QPushButton::clicked, this, [&m, &u] { CancelLocation(m, u); });
    connect(u.acceptLocationButton, &QPushButton::clicked, this, [&m, &u] { AcceptLocation(m, u); });
}

} // namespace quenlark
