/*
 * Builds the data location window from its control table and wires each control's signal to a free
 * handler in LocationCommands. Each handler is passed the shared MainContext and this window's
 * control struct. The drive list and folder list feed the chosen path box. Cancel and Accept
 * Location end the visit, and Escape clicks Cancel. The window itself is created once, on the
 * first call to openDataLocation.
 */
#include "location/DataLocationWindow.h"

#include "widgets/MainContext.h"
#include "location/LocationCommands.h"
#include "widgets/ControlTable.h"
#include "widgets/DriveList.h"
#include "widgets/EscapeKey.h"
#include "widgets/FolderList.h"
#include "base/RunError.h"
#include "widgets/TextBoxes.h"

#include <QPushButton>
#include <QLabel>

namespace quenlark {

namespace {

using C = LocationControls;
using K = ControlKind;

// The data location window, control by control, in the order they are made.
const WindowTable<LocationControls> kDataLocationWindow{
    {"Form4", u"Choose a location to save/read data from:", 6930, 4605},
    {
        {.member = &C::chosenPathLabel,
         .name = "Label1",
         .kind = K::Label,
         .caption = u"Chosen Path:",
         .font = comicBold(),
         .place = {120, 120, 5295, 375}},
        {.member = &C::chosenPathBox,
         .name = "Text1",
         .kind = K::LineBox,
         .hint = u"This is the path you have chosen to instruct the program where it should look for its "
                 u"data.",
         .place = {120, 480, 6615, 375},
         .tab = 3,
         .label = "Label1",
         .flags = ReadOnly},
        {.member = &C::driveList,
         .name = "Drive1",
         .kind = K::DriveList,
         .hint = u"Choose a drive letter.",
         .place = {120, 1320, 6615, 315},
         .tab = 1,
         .accessibleName = u"Drive"},
        {.member = &C::folderList,
         .name = "Dir1",
         .kind = K::FolderList,
         .hint = u"Choose a folder.",
         .place = {120, 1800, 6615, 2115},
         .tab = 2,
         .accessibleName = u"Folder"},
        {.member = &C::cancelButton,
         .name = "BCHCButton1",
         .kind = K::Button,
         .caption = u"&Cancel",
         .font = comicBold(),
         .place = {120, 4080, 2535, 495},
         .tab = 4},
        {.member = &C::acceptLocationButton,
         .name = "BCHCButton2",
         .kind = K::Button,
         .caption = u"&Accept Location",
         .font = comicBold(),
         .place = {3240, 4080, 3615, 495},
         .tab = 5},
    }};

} // namespace

DataLocationWindow::DataLocationWindow(MainContext& m)
    : SecondaryWindow(m.ui.mainWindow, kDataLocationWindow.window), m_context(m)
{
    // Set before the controls are built because the handlers use it as the owner of their message
    // boxes and to return to the main window.
    m_ui.locationWindow = this;
    buildFrom(kDataLocationWindow, m_ui);
    // Must follow buildFrom, because the connections read the control pointers that it fills in.
    connectHandlers();
    leaveOnEscape(this, m_ui.cancelButton);
    // The folder list is where a location is chosen; the keyboard starts there.
    m_ui.folderList->setFocus();
}

void DataLocationWindow::connectHandlers()
{
    auto& u = m_ui;
    auto& m = m_context;
    // The lambdas hold references to members of this window; using this as the context object
    // drops the connections when the window is destroyed, so the references never outlive it.
    connect(u.driveList, &DriveList::driveChanged, this, [&m, &u] { locationDriveChanged(m, u); });
    connect(u.folderList, &FolderList::pathChanged, this, [&m, &u] { locationFolderChanged(m, u); });
    // A folder that cannot be opened arrives as an error number and a description, which are
    // rebuilt into a RunError for the window's error message.
    connect(u.folderList, &FolderList::openFailed, this, [&m, &u](int number, const QString& description) {
        locationFolderFailed(m, u, RunError(number, description));
    });
    connect(u.cancelButton, &QPushButton::clicked, this, [&m, &u] { CancelLocation(m, u); });
    connect(u.acceptLocationButton, &QPushButton::clicked, this, [&m, &u] { AcceptLocation(m, u); });
}

} // namespace quenlark
