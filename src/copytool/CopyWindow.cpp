/*
 * Builds the copy window from a table of its controls and wires those controls to the copy
 * handlers. kCopyWindow lists every control in the order it is made, with its kind, caption,
 * place, tab order and hints. buildFrom makes the controls and fills the CopyControls members the
 * table names; the line entries have no member and are only drawn. connectHandlers then ties the
 * five buttons and the drive and folder lists to free functions that take the main context and the
 * controls, so every handler works on the same CopyControls this window owns. Building has to come
 * before connecting, because the connections read the control pointers.
 */
#include "copytool/CopyWindow.h"

#include "widgets/MainContext.h"
#include "copytool/CopyCommands.h"
#include "widgets/ControlTable.h"
#include "widgets/DriveList.h"
#include "widgets/EscapeKey.h"
#include "widgets/FolderList.h"
#include "base/RunError.h"
#include "widgets/TextBoxes.h"

#include <QPushButton>
#include <QCheckBox>
#include <QLabel>

namespace quenlark {

namespace {

using C = CopyControls;
using K = ControlKind;

// The copy window, control by control, in the order they are made; the lines at the end
// part the options from the path choosing and lead as arrows from the chosen path up into
// the two "<-Set Path" buttons, which take it.
const WindowTable<CopyControls> kCopyWindow{
    {"Form3", u"Copy your data files - choose folders to copy data to and from.", 8670, 7275},
    {
        {.member = &C::titleLabel,
         .name = "Label4",
         .kind = K::Label,
         .caption = u"Copy data files - Choose the locations and options you want below:",
         .font = comicBold(12),
         .place = {120, 120, 8415, 375}},
        {.member = &C::copyFlaggedBox,
         .name = "Check2",
         .kind = K::CheckBox,
         .caption = u"Copy &flagged items",
         .hint = u"Click here to copy private (flagged) items",
         .font = comicBold(),
         .place = {720, 720, 2535, 375},
         .tab = 7},
        {.member = &C::copyUnflaggedBox,
         .name = "Check3",
         .kind = K::CheckBox,
         .caption = u"Copy &unflagged items",
         .hint = u"Click here to copy all non-private (not flagged) items",
         .font = comicBold(),
         .place = {3480, 720, 2655, 375},
         .tab = 8},
        {.member = &C::startCopyButton,
         .name = "BCHCButton1",
         .kind = K::Button,
         .caption = u"&Start Copy",
         .font = comicBold(),
         .place = {6360, 720, 1335, 375},
         .tab = 9},
        {.member = &C::fromLabel,
         .name = "Label2",
         .kind = K::Label,
         .caption = u"From",
         .font = comicBold(),
         .place = {120, 1320, 615, 375}},
        {.member = &C::fromPathBox,
         .name = "Text3",
         .kind = K::LineBox,
         .place = {720, 1200, 5535, 375},
         .tab = 6,
         .label = "Label2",
         .flags = ReadOnly},
        // The two "<-Set Path" buttons look alike; a screen reader tells them apart.
        {.member = &C::setFromPathButton,
         .name = "BCHCButton2",
         .kind = K::Button,
         .caption = u"<-Set &Path",
         .font = comicBold(),
         .place = {6360, 1200, 1335, 375},
         .tab = 10,
         .accessibleName = u"<-Set Path (From)",
         .description = u"Puts the chosen path into the From box."},
        {.member = &C::toLabel,
         .name = "Label3",
         .kind = K::Label,
         .caption = u"To:",
         .font = comicBold(),
         .place = {120, 1800, 615, 375}},
        {.member = &C::toPathBox,
         .name = "Text2",
         .kind = K::LineBox,
         .place = {720, 1800, 5535, 375},
         .tab = 5,
         .label = "Label3",
         .flags = ReadOnly},
        {.member = &C::setToPathButton,
         .name = "BCHCButton3",
         .kind = K::Button,
         .caption = u"<-Se&t Path",
         .font = comicBold(),
         .place = {6360, 1800, 1335, 375},
         .tab = 11,
         .accessibleName = u"<-Set Path (To)",
         .description = u"Puts the chosen path into the To box."},
        {.member = &C::chosenPathLabel,
         .name = "Label1",
         .kind = K::Label,
         .caption = u"Choose a path below:",
         .font = comicBold(),
         .place = {120, 2520, 2295, 255}},
        {.member = &C::clearDestinationBox,
         .name = "Check1",
         .kind = K::CheckBox,
         .caption = u"&Delete files in destination folder before copy",
         .hint = u"Place a check here to delete all files in the destination folder before beginning the "
                 u"copy process.",
         .font = comicBold(),
         .place = {3000, 2520, 4815, 375},
         .tab = 4},
        {.member = &C::chosenPathBox,
         .name = "Text1",
         .kind = K::LineBox,
         .hint = u"This displays what drive and directory you have chosen.  After choosing a location, click "
                 u"one of the SET PATH buttons above.",
         .place = {120, 2880, 6855, 375},
         .tab = 1,
         .label = "Label1",
         .flags = ReadOnly},
        {.member = &C::driveList,
         .name = "Drive1",
         .kind = K::DriveList,
         .hint = u"Choose a drive letter.",
         .place = {120, 3360, 8415, 315},
         .tab = 2,
         .accessibleName = u"Drive"},
        {.member = &C::folderList,
         .name = "Dir1",
         .kind = K::FolderList,
         .hint = u"Choose a folder.",
         .place = {120, 3840, 8415, 2790},
         .tab = 3,
         .accessibleName = u"Folder"},
        {.member = &C::makeFolderButton,
         .name = "BCHCButton4",
         .kind = K::Button,
         .caption = u"&Make Folder",
         .font = comicBold(),
         .place = {120, 6720, 2535, 495},
         .tab = 12},
        {.member = &C::cancelButton,
         .name = "BCHCButton5",
         .kind = K::Button,
         .caption = u"&Cancel/Go back to main program",
         .font = comicBold(),
         .place = {3960, 6720, 4575, 495},
         .tab = 13},
        {.member = {}, .name = "Line1", .kind = K::LineAcross, .place = {0, 2393, 7200, 15}},
        {.member = {}, .name = "Line2", .kind = K::LineAcross, .place = {6975, 3060, 1425, 15}},
        {.member = {}, .name = "Line3", .kind = K::LineDown, .place = {8393, 1380, 15, 1695}},
        {.member = {}, .name = "Line4", .kind = K::LineAcross, .place = {7695, 1980, 705, 15}},
        {.member = {}, .name = "Line5", .kind = K::LineAcross, .place = {7695, 1380, 705, 15}},
        {.member = {}, .name = "Line6", .kind = K::LineUpRight, .place = {7695, 1897, 180, 90}},
        {.member = {}, .name = "Line7", .kind = K::LineDownRight, .place = {7695, 1987, 180, 90}},
        {.member = {}, .name = "Line8", .kind = K::LineUpRight, .place = {7695, 1297, 180, 90}},
        {.member = {}, .name = "Line9", .kind = K::LineDownRight, .place = {7695, 1387, 180, 90}},
    }};

} // namespace

// The base window gets the main window as its parent and the table's window entry, which holds the
// form name, title and size. m is kept as a reference, so the main context has to outlive this
// window.
CopyWindow::CopyWindow(MainContext& m) : SecondaryWindow(m.ui.mainWindow, kCopyWindow.window), m_context(m)
{
    // Set by hand because no table entry names copyWindow, so buildFrom would leave it null; the
    // handlers can then reach the window through the same CopyControls as its controls.
    m_ui.copyWindow = this;
    // Fills the control pointers in CopyControls, which are all null until this call.
    buildFrom(kCopyWindow, m_ui);
    // Must follow buildFrom: each connect below reads a control pointer, and a null sender would
    // leave that button unconnected.
    connectHandlers();
    // Passes the built cancelButton, so this call too has to come after buildFrom.
    leaveOnEscape(this, m_ui.cancelButton);
}

// Every connection uses this window as its context object, so Qt drops it when the window is
// destroyed and no handler runs after that.
void CopyWindow::connectHandlers()
{
    // u and m are references to the window's own members; the lambdas below capture them by
    // reference, which binds to m_ui and m_context themselves rather than to these locals, so the
    // handlers stay usable after this function returns.
    auto& u = m_ui;
    auto& m = m_context;
    // Connects one button's clicked signal to a handler with the MainContext and CopyControls
    // signature; the handler pointer is copied into the slot, while the context and the controls
    // are shared by reference.
    auto on = [this, &m, &u](QPushButton* b, void (*handler)(MainContext&, CopyControls&)) {
        connect(b, &QPushButton::clicked, this, [&m, &u, handler] { handler(m, u); });
    };
    // Each of the five buttons gets exactly one handler, and each handler gets the same context
    // and controls.
    on(u.startCopyButton, &StartCopy);
    on(u.setFromPathButton, &SetFromPath);
    on(u.setToPathButton, &SetToPath);
    on(u.makeFolderButton, &MakeFolder);
    on(u.cancelButton, &CancelCopy);
    // The slot takes no arguments, so whatever the signal carries is not passed on;
    // copyDriveChanged only has the context and the controls to work from.
    connect(u.driveList, &DriveList::driveChanged, this, [&m, &u] { copyDriveChanged(m, u); });
    // The same holds for pathChanged: copyFolderChanged is called with the context and the
    // controls only.
    connect(u.folderList, &FolderList::pathChanged, this, [&m, &u] { copyFolderChanged(m, u); });
    // A folder the list could not open arrives as an error number and a description; they are
    // wrapped into a RunError, so copyFolderFailed receives them in the same form the copy
    // functions use when they throw.
    connect(u.folderList, &FolderList::openFailed, this, [&m, &u](int number, const QString& description) {
        copyFolderFailed(m, u, RunError(number, description));
    });
}

} // namespace quenlark
