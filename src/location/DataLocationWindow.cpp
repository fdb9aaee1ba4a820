#include "location/DataLocationWindow.h"

#include "app/MainContext.h"
#include "location/LocationCommands.h"
#include "platform/DriveList.h"
#include "platform/EscapeKey.h"
#include "platform/FolderList.h"
#include "platform/Geometry.h"
#include "platform/RunError.h"
#include "platform/TextBoxes.h"

#include <QLabel>
#include <QPushButton>

namespace quenlark {

DataLocationWindow::DataLocationWindow(MainContext& m)
    : SecondaryWindow(m.ui.Form1, "Form4", QStringLiteral("Choose a location to save/read data from:"), 6930,
                      4605),
      m_context(m)
{
    buildControls();
    finishControls();
    connectHandlers();
    leaveOnEscape(this, "BCHCButton1");
}

void DataLocationWindow::buildControls()
{
    auto& u = m_ui;
    u.Form4 = this;
    u.Label1 = addLabel("Label1", QStringLiteral("Chosen Path:"), 120, 120, 5295, 375);
    u.Text1 = addPathBox(
        "Text1", u.Label1->text(),
        QStringLiteral("This is the path you have chosen to instruct the program where it should look "
                       "for its data."),
        120, 480, 6615, 375);
    u.Label1->setBuddy(u.Text1);
    u.Drive1 = addDriveList(120, 1320, 6615, 315);
    u.Dir1 = addFolderList(120, 1800, 6615, 2115);
    u.BCHCButton1 = addButton("BCHCButton1", QStringLiteral("Cancel"), 120, 4080, 2535, 495);
    u.BCHCButton2 = addButton("BCHCButton2", QStringLiteral("Accept Location"), 3240, 4080, 3615, 495);

    chainTabOrder({u.Drive1, u.Dir1, u.Text1, u.BCHCButton1, u.BCHCButton2});
}

void DataLocationWindow::connectHandlers()
{
    auto& u = m_ui;
    auto& m = m_context;
    connect(u.Drive1, &DriveList::driveChanged, this, [&m, &u] { locationDriveChanged(m, u); });
    connect(u.Dir1, &FolderList::pathChanged, this, [&m, &u] { locationFolderChanged(m, u); });
    connect(u.Dir1, &FolderList::openFailed, this, [&m, &u](int number, const QString& description) {
        locationFolderFailed(m, u, RunError(number, description));
    });
    connect(u.BCHCButton1, &QPushButton::clicked, this, [&m, &u] { CancelLocation(m, u); });
    connect(u.BCHCButton2, &QPushButton::clicked, this, [&m, &u] { AcceptLocation(m, u); });
}

} // namespace quenlark
