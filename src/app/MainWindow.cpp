/*
 * Builds the main window from a constant table that gives each control its member, name, kind,
 * caption, hint, font, place, tab order and flags. It then ties the buttons, the topic list and
 * the search boxes to handler functions that all take the same MainContext. That context pairs
 * this window's control struct with the outside services and is a member of the window, so each
 * handler connected here sees the same controls and the objects set up in connectHandlers. The
 * constructor's steps run in a fixed order: controls exist before they are fitted, resized or
 * connected. A close from the window frame goes through the unsaved-text check.
 */
#include "app/MainWindow.h"

#include "app/AccessibleWindows.h"
#include "app/CloseWindow.h"
#include "app/LockedRecordsLine.h"
#include "app/Shortcuts.h"
#include "app/Startup.h"

#include "copytool/CopyCommands.h"
#include "editing/EditingCommands.h"
#include "editing/PrintCommands.h"
#include "instructions/InstructionsCommands.h"
#include "location/LocationCommands.h"
#include "widgets/FitCaption.h"
#include "widgets/ControlTable.h"
#include "widgets/Geometry.h"
#include "widgets/TextBoxes.h"
#include "widgets/TopicListBox.h"
#include "widgets/ProgressBar.h"
#include "widgets/Skin.h"
#include "protect/ProtectCommands.h"
#include "search/SearchCommands.h"
#include "store/FolderFollower.h"
#include "store/StoreCommands.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFrame>
#include <QLabel>
#include <QRadioButton>

namespace quenlark {

namespace {

using C = MainControls;
using K = ControlKind;

// Shared by the first and second search-term boxes in the table below, so both show the same hint.
const QString kSearchBoxHint = QStringLiteral("Enter a word or phrase here and then begin your search.");

// The main window, control by control, in the order they are made.
const WindowTable<MainControls> kMainWindow{
    {"Form1", u"Quenlark Information Manager 5.0", 11715, 8085, GreyWindow},
    {
        {.member = &C::searchTermsLabel,
         .name = "Label2",
         .kind = K::Label,
         .caption = u"Type words to search by:",
         .font = comic(),
         .place = {120, 120, 3015, 375},
         .flags = GreyBackground},
        {.member = &C::firstTermBox,
         .name = "Text3",
         .kind = K::MultiLineBox,
         .hint = kSearchBoxHint,
         .font = courier(8.25),
         .maxLength = 30,
         .place = {120, 480, 1575, 375},
         .tab = 1,
         .accessibleName = u"Type words to search by: first term",
         .label = "Label2",
         .flags = NoScrollBars | TabLeaves},
        {.member = &C::andOption,
         .name = "Option1",
         .kind = K::Option,
         .caption = u"A&nd",
         .font = comic(),
         .place = {120, 960, 735, 255},
         .tab = 2,
         .description = u"Search for records that hold both words or phrases.",
         .flags = GreyBackground},
        {.member = &C::orOption,
         .name = "Option2",
         .kind = K::Option,
         .caption = u"&Or",
         .font = comic(),
         .place = {1080, 960, 855, 255},
         .tab = 3,
         .description = u"Search for records that hold either word or phrase.",
         .flags = GreyBackground},
        {.member = &C::secondTermBox,
         .name = "Text4",
         .kind = K::MultiLineBox,
         .hint = kSearchBoxHint,
         .font = courier(8.25),
         .maxLength = 30,
         .place = {120, 1320, 1575, 375},
         .tab = 4,
         .accessibleName = u"Type words to search by: second term",
         .flags = NoScrollBars | TabLeaves},
        {.member = &C::searchButton,
         .name = "BCHCButton2",
         .kind = K::Button,
         .caption = u"&Search!",
         .hint = u"After typing in a word or phrase in one or both of the fields to the left, click this "
                 u"button to see if any of the words or phrases exist in any document.",
         .font = comic(),
         .place = {1800, 480, 1215, 375},
         .tab = 5},
        {.member = &C::showAllButton,
         .name = "BCHCButton1",
         .kind = K::Button,
         .caption = u"Show &all",
         .hint = u"Display all the topics in the list on the left.",
         .font = comic(),
         .place = {1800, 1320, 1215, 375},
         .tab = 6},
        {.member = &C::progressBar,
         .name = "BCHCProgress1",
         .kind = K::ProgressBar,
         .hint = u"This is a progress indicator.  When the progress bar is fully lit, 200 records have "
                 u"been accessed.",
         .place = {120, 1800, 3735, 375},
         .accessibleName = u"Progress"},
        {.member = &C::topicListLabel,
         .name = "Label3",
         .kind = K::Label,
         .caption = u"Click on a topic below to view it:",
         .font = comic(),
         .place = {120, 2160, 3615, 255},
         .flags = GreyBackground},
        {.member = &C::topicList,
         .name = "List1",
         .kind = K::TopicList,
         .hint = u"Displays the topics available to be viewed.  Click a topic to display it.",
         .place = {120, 2520, 3735, 5325},
         .tab = 7,
         .label = "Label3"},
        {.member = &C::titleLabel,
         .name = "BCHCLabel2",
         .kind = K::Label,
         .caption = u"Quenlark Information Manager 5.0 -  aka unofficially as 'Mr. Wexley'",
         .font = comicBold(14),
         .place = {3120, 0, 3135, 1695},
         .flags = GreyBackground | CenteredWrapped},
        {.member = &C::flagBox,
         .name = "Check1",
         .kind = K::CheckBox,
         .caption = u"Fla&g? Check=Yes",
         .hint = u"Place a check here and click Save after viewing or adding a record to flag the record as "
                 u"private (or not).",
         .font = comic(),
         .place = {6360, 120, 1695, 375},
         .tab = 8,
         .flags = GreyBackground | CaptionLeft},
        {.member = &C::printTopicButton,
         .name = "BCHCButton7",
         .kind = K::Button,
         .caption = u"&Print Topic",
         .hint = u"Print the currently displayed topic.",
         .font = comic(),
         .place = {6360, 1080, 1695, 375},
         .tab = 16},
        {.member = &C::copyDataButton,
         .name = "BCHCButton6",
         .kind = K::Button,
         .caption = u"&Copy Data",
         .hint = u"Use this to copy data from one location to another.  You can also decide to copy flagged, "
                 u"non-flagged, or all data.",
         .font = comic(),
         .place = {6360, 1560, 1695, 375},
         .tab = 17},
        {.member = &C::encryptThenExitButton,
         .name = "BCHCButton9",
         .kind = K::Button,
         .caption = u"&Encrypt then exit",
         .hint =
             u"Encrypt your data and then exit the program.  Do not interrupt this process.  Don't forget "
             u"your password!",
         .font = comic(),
         .place = {8160, 120, 2055, 375},
         .tab = 21},
        {.member = &C::saveRecordButton,
         .name = "BCHCButton10",
         .kind = K::Button,
         .caption = u"Save &Record",
         .hint = u"Save the article you have entered or modified.",
         .font = comic(),
         .place = {8160, 600, 2055, 375},
         .tab = 11},
        {.member = &C::instructionsButton,
         .name = "BCHCButton11",
         .kind = K::Button,
         .caption = u"&Instructions",
         .hint = u"View instructions and information about the program.",
         .font = comic(),
         .place = {8160, 1080, 1815, 375},
         .tab = 18},
        {.member = &C::deleteTopicButton,
         .name = "BCHCButton12",
         .kind = K::Button,
         .caption = u"Delete Topic",
         .hint = u"Delete the current data/article you are currently viewing.",
         .font = comic(),
         .place = {8160, 1560, 1815, 375},
         .tab = 12},
        {.member = &C::findBelowButton,
         .name = "BCHCButton13",
         .kind = K::Button,
         .caption = u"&Find below->",
         .hint =
             u"Finds and then highlights the word or phrase entered on the right in the text below.  Once "
             u"the end of the search has been made, a beep noise will sound.  Pressing the button again "
             u"will start the search again.",
         .font = comic(),
         .place = {8160, 2160, 1815, 375},
         .tab = 15},
        {.member = &C::findTermBox,
         .name = "Text7",
         .kind = K::LineBox,
         .hint = u"Enter the word or phrase to search for here.  The box will be prepopulated by the word or "
                 u"phrase searched for earlier.  The user can also type in any word or phrase he chooses.",
         .maxLength = 100,
         .place = {10080, 2160, 1575, 375},
         .tab = 14,
         .accessibleName = u"Find term"},
        {.member = &C::exitButton,
         .name = "BCHCButton3",
         .kind = K::Button,
         .caption = u"E&xit",
         .hint = u"Exits the program without encrypting any of your data.",
         .font = comic(),
         .place = {10320, 120, 1335, 375},
         .tab = 22},
        {.member = &C::clearButton,
         .name = "BCHCButton4",
         .kind = K::Button,
         .caption = u"C&lear",
         .hint = u"Clear most fields.",
         .font = comic(),
         .place = {10320, 600, 1335, 375},
         .tab = 13},
        {.member = &C::recordNumberLabel,
         .name = "Label1",
         .kind = K::Label,
         .caption = u"Record Number:",
         .font = comic(),
         .place = {10080, 1200, 1695, 255},
         .flags = GreyBackground},
        {.member = &C::recordNumberBox,
         .name = "Text5",
         .kind = K::LineBox,
         .hint = u"The record number (filename) containing the information.",
         .font = sans(8.25), // the whole number fits in the box with the plain face
         .place = {10080, 1560, 1575, 375},
         .label = "Label1",
         .flags = ReadOnly | GreyBase},
        {.member = &C::enterTextLabel,
         .name = "Label4",
         .kind = K::Label,
         .caption = u"Enter text below:",
         .font = comic(),
         .place = {3960, 1800, 1935, 255},
         .flags = GreyBackground},
        {.member = &C::subjectBox,
         .name = "Text2",
         .kind = K::LineBox,
         .hint =
             u"Enter the topic/subject of your information here.  When saved, this subject appears in the "
             u"list on the left.",
         .maxLength = 50,
         .place = {3960, 2160, 4095, 375},
         .tab = 9,
         .accessibleName = u"Enter text below: subject",
         .label = "Label4"},
        {.member = &C::bodyBox,
         .name = "Text1",
         .kind = K::MultiLineBox,
         .hint = u"Enter the main body of your information here.",
         .maxLength = 30000,
         .place = {3960, 2640, 7695, 4935},
         .tab = 10,
         .accessibleName = u"Enter text below: body",
         .flags = VerticalScrollBar | TabLeaves},
        {.member = &C::dataLocationButton,
         .name = "BCHCButton5",
         .kind = K::Button,
         .caption = u"Da&ta Location",
         .hint = u"Change the location that the program looks in for its data files.",
         .font = comic(),
         .place = {3960, 7680, 1815, 375},
         .tab = 19},
        // It only shows the data folder; what is typed here must not redirect later work
        // (encryption takes its folder from this box), so the user cannot edit it.
        {.member = &C::dataFolderBox,
         .name = "Text6",
         .kind = K::LineBox,
         .place = {5880, 7680, 5775, 375},
         .tab = 20,
         .accessibleName = u"Data folder",
         .description = u"The folder that holds your records.  Change it with the Data Location button.",
         .flags = ReadOnly},
        // Below the topic list: how many records are still encrypted (shown only when some are).
        {.member = &C::lockedRecordsLabel,
         .name = "LockedRecordsLabel",
         .kind = K::Label,
         .hint = u"These records are still encrypted in the data folder and are not in the list.  To open "
                 u"them, exit, start the program again and type the password they were encrypted with.",
         .font = comicBold(8),
         .place = {120, 7860, 3735, 225},
         .flags = GreyBackground | Hidden},
        {.member = &C::findPositionBox,
         .name = "Text8",
         .kind = K::LineBox,
         .caption = u"Text8",
         .place = {480, 7920, 1215, 285},
         .accessibleName = u"Find position",
         .flags = Hidden},
        {.member = &C::dataFolderRule, .name = "Line6", .kind = K::Rule, .place = {3960, 7590, 7695, 30}},
    }};

} // namespace

// m_context is bound in the initializer list to m_ui and app, so it refers to the member struct
// whose pointers are only filled in by the steps below; nothing may reach a control through the
// context before buildControls has run.
MainWindow::MainWindow(AppServices& app, QWidget* parent) : QWidget(parent), m_context{m_ui, app}
{
    // Installs the accessibility factory before any window or control is made, so this window is
    // already seen through it; the static inside makeWindowsAccessible installs it once however
    // many windows call this.
    makeWindowsAccessible();
    // The table's window-level entry is applied to this widget before any child control is made.
    applyWindowSpec(this, kMainWindow.window);
    // Must be set before connectHandlers: LockedRecordsLine takes this pointer as its parent and
    // installs its event filter on it, and the close check asks its question over it.
    m_ui.mainWindow = this;
    // The window starts at the table's design size; the ProportionalResizer below is handed size()
    // after this call, so it gets that design size.
    resize(kMainWindow.window.size());
    // Makes the controls in the table's order and fills the matching m_ui members through each
    // entry's member pointer; every step after this reads those members.
    buildControls(this, kMainWindow, m_ui);
    // Needs the check box made by buildControls, so it cannot come earlier.
    fitCaption(m_ui.flagBox); // the whole caption beside the box in the design's width
    keepClearOfFrame(this);
    // Created with new and not stored here; it receives the design size set above.
    new ProportionalResizer(this, size());
    // Connected only after every control exists and mainWindow is set, since the handlers use the
    // control pointers and this step builds objects that need the window.
    connectHandlers();
    // Shortcuts are installed last, on the finished set of controls in m_ui.
    installMainShortcuts(m_ui);
}

void MainWindow::connectHandlers()
{
    auto& u = m_ui;
    auto& m = m_context;
    // Each button's clicked signal runs its handler on m_context; the lambda holds the function
    // pointer and this, and the window is the connection's context object, so Qt drops the
    // connection when the window is destroyed.
    auto on = [this](QPushButton* b, void (*handler)(MainContext&)) {
        connect(b, &QPushButton::clicked, this, [this, handler] { handler(m_context); });
    };
    // Every button in the table gets exactly one handler here, twelve in all.
    on(u.showAllButton, &ShowAll);
    on(u.searchButton, &SearchRecords);
    on(u.exitButton, &ExitProgram);
    on(u.clearButton, &ClearFields);
    on(u.dataLocationButton, &openDataLocation);
    on(u.copyDataButton, &openCopyWindow);
    on(u.printTopicButton, &PrintTopic);
    on(u.encryptThenExitButton, &EncryptAndExit);
    on(u.saveRecordButton, &SaveRecord);
    on(u.instructionsButton, &openInstructions);
    on(u.deleteTopicButton, &DeleteTopic);
    on(u.findBelowButton, &FindBelow);
    // Choosing a topic shows its record; m is a reference to the m_context member, so capturing it
    // by reference stays valid for as long as the window lives.
    connect(u.topicList, &TopicListBox::topicChosen, this, [&m] { ViewRecord(m); });
    // Each edit of either search-term box calls searchBoxChanged with the box that changed, so one
    // function serves both.
    connect(u.firstTermBox, &QPlainTextEdit::textChanged, this,
            [&m] { searchBoxChanged(m, SearchBox::First); });
    connect(u.secondTermBox, &QPlainTextEdit::textChanged, this,
            [&m] { searchBoxChanged(m, SearchBox::Second); });
    installSearchBoxEnterKey(m);
    // The follower and the search index are stored in the context so the handlers can reach them;
    // m_searchIndex is a member, so the pointer stays good as long as the window does.
    m.follower = new FolderFollower(m);
    m.searchIndex = &m_searchIndex;
    // The line parents itself on m.ui.mainWindow and filters its events; the context keeps only a
    // callback holding the raw pointer. Until that callback first runs update(), the label keeps
    // the Hidden flag from the table and the window's Show events do nothing, since the filter
    // recounts only once a folder is under watch.
    auto* lockedRecords = new LockedRecordsLine(m);
    m.showLockedRecords = [lockedRecords] { lockedRecords->update(); };
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    // Accepting lets the window close; ignoring keeps it open with the boxes still filled, which
    // is what happens on Cancel or when a chosen save still leaves the text on screen differing
    // from the record.
    if (mayCloseMainWindow(m_context))
        event->accept();
    else
        event->ignore();
}

} // namespace quenlark
