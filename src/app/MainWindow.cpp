#include "app/MainWindow.h"

#include "app/AccessibleWindows.h"
#include "app/Startup.h"

#include "copytool/CopyCommands.h"
#include "editing/EditingCommands.h"
#include "editing/PrintCommands.h"
#include "instructions/InstructionsCommands.h"
#include "location/LocationCommands.h"
#include "platform/Geometry.h"
#include "platform/ProgressBar.h"
#include "platform/TextBoxes.h"
#include "platform/TopicListBox.h"
#include "protect/ProtectCommands.h"
#include "search/SearchCommands.h"
#include "store/StoreCommands.h"

#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

namespace quenlark {

namespace {

const QColor kLightGrey(224, 224, 224);
constexpr int kClientWidth = 11715;
constexpr int kClientHeight = 8085;

template <typename W> W* named(W* w, const char* name, const QString& hint = QString())
{
    w->setObjectName(QLatin1String(name));
    if (!hint.isEmpty()) {
        w->setToolTip(hint);
        w->setAccessibleDescription(hint);
    }
    return w;
}

void lightGrey(QWidget* w)
{
    QPalette p = w->palette();
    p.setColor(QPalette::Window, kLightGrey);
    w->setPalette(p);
    w->setAutoFillBackground(true);
}

} // namespace

MainWindow::MainWindow(AppServices& app, QWidget* parent) : QWidget(parent), m_context{m_ui, app}
{
    makeWindowsAccessible();
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Quenlark Information Manager 5.0"));
    m_ui.mainWindow = this;
    lightGrey(this);
    resize(twips(kClientWidth), twips(kClientHeight));
    buildControls();
    new ProportionalResizer(this, size());
    connectHandlers();
}

void MainWindow::buildControls()
{
    auto& u = m_ui;
    auto label = [this](const char* name, const QString& caption, int l, int t, int w, int h) {
        auto* lb = named(new QLabel(caption, this), name);
        lb->setFont(comicFont());
        lightGrey(lb);
        placeAt(lb, l, t, w, h);
        return lb;
    };
    auto button = [this](const char* name, const QString& caption, const QString& hint, int l, int t, int w,
                         int h) {
        auto* b = named(new QPushButton(caption, this), name, hint);
        b->setFont(comicFont());
        b->setAutoDefault(false);
        QString plain = caption;
        b->setAccessibleName(plain.remove(u'&'));
        placeAt(b, l, t, w, h);
        return b;
    };
    auto lineBox = [this](const char* name, const QString& hint, int maxLength, int l, int t, int w, int h) {
        auto* box = named(new LineBox(this), name, hint);
        box->setMaxLength(maxLength);
        placeAt(box, l, t, w, h);
        return box;
    };
    auto searchBox = [this](const char* name, int l, int t, int w, int h) {
        const QString hint = QStringLiteral("Enter a word or phrase here and then begin your search.");
        auto* box = named(new MultiLineBox(this), name, hint);
        box->setMaxLength(30);
        box->setFont(courierFont(8.25));
        box->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        box->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        box->setTabChangesFocus(true);
        placeAt(box, l, t, w, h);
        return box;
    };

    u.searchTermsLabel = label("Label2", QStringLiteral("Type words to search by:"), 120, 120, 3015, 375);
    u.firstTermBox = searchBox("Text3", 120, 480, 1575, 375);
    u.andOption = named(new QRadioButton(QStringLiteral("And"), this), "Option1");
    placeAt(u.andOption, 120, 960, 735, 255);
    u.orOption = named(new QRadioButton(QStringLiteral("Or"), this), "Option2");
    placeAt(u.orOption, 1080, 960, 855, 255);
    for (QRadioButton* o : {u.andOption, u.orOption}) {
        o->setFont(comicFont());
        lightGrey(o);
    }
    u.secondTermBox = searchBox("Text4", 120, 1320, 1575, 375);
    u.searchButton =
        button("BCHCButton2", QStringLiteral("Search!"),
               QStringLiteral(
                   "After typing in a word or phrase in one or both of the fields to the left, click this "
                   "button to see if any of the words or phrases exist in any document."),
               1800, 480, 1215, 375);
    u.showAllButton =
        button("BCHCButton1", QStringLiteral("Show &all"),
               QStringLiteral("Display all the topics in the list on the left."), 1800, 1320, 1215, 375);
    u.progressBar =
        named(new ProgressBar(this), "BCHCProgress1",
              QStringLiteral("This is a progress indicator.  When the progress bar is fully lit, 200 records "
                             "have been accessed."));
    placeAt(u.progressBar, 120, 1800, 3735, 375);
    u.topicListLabel =
        label("Label3", QStringLiteral("Click on a topic below to view it:"), 120, 2160, 3615, 255);
    u.topicList =
        named(new TopicListBox(this), "List1",
              QStringLiteral("Displays the topics available to be viewed.  Click a topic to display it."));
    placeAt(u.topicList, 120, 2520, 3735, 5325);

    u.titleLabel = label(
        "BCHCLabel2", QStringLiteral("Quenlark Information Manager 5.0 -  aka unofficially as 'Mr. Wexley'"),
        3120, 0, 3135, 1695);
    u.titleLabel->setFont(comicFont(14, true));
    u.titleLabel->setAlignment(Qt::AlignCenter);
    u.titleLabel->setWordWrap(true);

    u.flagBox =
        named(new QCheckBox(QStringLiteral("Flag? Check=Yes"), this), "Check1",
              QStringLiteral(
                  "Place a check here and click Save after viewing or adding a record to flag the record "
                  "as private (or not)."));
    u.flagBox->setFont(comicFont());
    u.flagBox->setLayoutDirection(Qt::RightToLeft); // the caption stands to the left of the box
    lightGrey(u.flagBox);
    placeAt(u.flagBox, 6360, 120, 1695, 375);

    u.printTopicButton =
        button("BCHCButton7", QStringLiteral("Print Topic"),
               QStringLiteral("Print the currently displayed topic."), 6360, 1080, 1695, 375);
    u.copyDataButton = button(
        "BCHCButton6", QStringLiteral("Copy Data"),
        QStringLiteral("Use this to copy data from one location to another.  You can also decide to copy "
                       "flagged, non-flagged, or all data."),
        6360, 1560, 1695, 375);
    u.encryptThenExitButton = button(
        "BCHCButton9", QStringLiteral("Encrypt then exit"),
        QStringLiteral("Encrypt your data and then exit the program.  Do not interrupt this process.  Don't "
                       "forget your password!"),
        8160, 120, 2055, 375);
    u.saveRecordButton =
        button("BCHCButton10", QStringLiteral("Save Record"),
               QStringLiteral("Save the article you have entered or modified."), 8160, 600, 2055, 375);
    u.instructionsButton =
        button("BCHCButton11", QStringLiteral("Instructions"),
               QStringLiteral("View instructions and information about the program."), 8160, 1080, 1815, 375);
    u.deleteTopicButton = button("BCHCButton12", QStringLiteral("Delete Topic"),
                                 QStringLiteral("Delete the current data/article you are currently viewing."),
                                 8160, 1560, 1815, 375);
    u.findBelowButton =
        button("BCHCButton13", QStringLiteral("Find below->"),
               QStringLiteral("Finds and then highlights the word or phrase entered on the right in the text "
                              "below.  Once the end of the search has been made, a beep noise will sound.  "
                              "Pressing the button again will start the search again."),
               8160, 2160, 1815, 375);
    u.findTermBox =
        lineBox("Text7",
                QStringLiteral(
                    "Enter the word or phrase to search for here.  The box will be prepopulated by the word "
                    "or phrase searched for earlier.  The user can also type in any word or phrase he "
                    "chooses."),
                100, 10080, 2160, 1575, 375);
    u.exitButton = button("BCHCButton3", QStringLiteral("Exit"),
                          QStringLiteral("Exits the program without encrypting any of your data."), 10320,
                          120, 1335, 375);
    u.clearButton = button("BCHCButton4", QStringLiteral("Clear"), QStringLiteral("Clear most fields."),
                           10320, 600, 1335, 375);
    u.recordNumberLabel = label("Label1", QStringLiteral("Record Number:"), 10080, 1200, 1695, 255);
    u.recordNumberBox =
        lineBox("Text5", QStringLiteral("The record number (filename) containing the information."), 0, 10080,
                1560, 1575, 375);
    u.recordNumberBox->setReadOnly(true);
    {
        QPalette p = u.recordNumberBox->palette();
        p.setColor(QPalette::Base, kLightGrey);
        u.recordNumberBox->setPalette(p);
    }
    u.enterTextLabel = label("Label4", QStringLiteral("Enter text below:"), 3960, 1800, 1935, 255);
    u.subjectBox =
        lineBox("Text2",
                QStringLiteral(
                    "Enter the topic/subject of your information here.  When saved, this subject appears in "
                    "the list on the left."),
                50, 3960, 2160, 4095, 375);
    u.bodyBox = named(new MultiLineBox(this), "Text1",
                      QStringLiteral("Enter the main body of your information here."));
    u.bodyBox->setMaxLength(30000);
    u.bodyBox->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    u.bodyBox->setTabChangesFocus(true);
    placeAt(u.bodyBox, 3960, 2640, 7695, 4935);
    u.dataLocationButton =
        button("BCHCButton5", QStringLiteral("Data Location"),
               QStringLiteral("Change the location that the program looks in for its data files."), 3960,
               7680, 1815, 375);
    u.dataFolderBox = lineBox("Text6", QString(), 0, 5880, 7680, 5775, 375);
    // It only shows the data folder; what is typed here must not redirect later work
    // (encryption takes its folder from this box), so the user cannot edit it.
    u.dataFolderBox->setReadOnly(true);
    u.findPositionBox = lineBox("Text8", QString(), 0, 480, 7920, 1215, 285);
    u.findPositionBox->setText(QStringLiteral("Text8"));
    u.findPositionBox->hide();
    u.dataFolderRule = named(new QFrame(this), "Line6");
    u.dataFolderRule->setFrameShape(QFrame::HLine);
    u.dataFolderRule->setFrameShadow(QFrame::Sunken);
    placeAt(u.dataFolderRule, 3960, 7590, 7695, 30);

    // Names a screen-reader user can act on: the caption of the label beside a box, or
    // a short name of its role.
    u.firstTermBox->setAccessibleName(QStringLiteral("Type words to search by: first term"));
    u.secondTermBox->setAccessibleName(QStringLiteral("Type words to search by: second term"));
    u.topicList->setAccessibleName(u.topicListLabel->text());
    u.recordNumberBox->setAccessibleName(u.recordNumberLabel->text());
    u.subjectBox->setAccessibleName(QStringLiteral("Enter text below: subject"));
    u.bodyBox->setAccessibleName(QStringLiteral("Enter text below: body"));
    u.findTermBox->setAccessibleName(QStringLiteral("Find term"));
    u.dataFolderBox->setAccessibleName(QStringLiteral("Data folder"));
    u.findPositionBox->setAccessibleName(QStringLiteral("Find position"));
    u.progressBar->setAccessibleName(QStringLiteral("Progress"));
    for (QWidget* w : std::initializer_list<QWidget*>{u.andOption, u.orOption, u.flagBox})
        w->setAccessibleName(static_cast<QAbstractButton*>(w)->text());
    // Controls without a hint still tell a screen-reader user what they are for.
    u.andOption->setAccessibleDescription(
        QStringLiteral("Search for records that hold both words or phrases."));
    u.orOption->setAccessibleDescription(
        QStringLiteral("Search for records that hold either word or phrase."));
    u.dataFolderBox->setAccessibleDescription(
        QStringLiteral("The folder that holds your records.  Change it with the Data Location button."));
    u.searchTermsLabel->setBuddy(u.firstTermBox);
    u.topicListLabel->setBuddy(u.topicList);
    u.recordNumberLabel->setBuddy(u.recordNumberBox);
    u.enterTextLabel->setBuddy(u.subjectBox);

    chainTabOrder({u.firstTermBox,
                   u.andOption,
                   u.orOption,
                   u.secondTermBox,
                   u.searchButton,
                   u.showAllButton,
                   u.topicList,
                   u.flagBox,
                   u.subjectBox,
                   u.bodyBox,
                   u.saveRecordButton,
                   u.deleteTopicButton,
                   u.clearButton,
                   u.findTermBox,
                   u.findBelowButton,
                   u.printTopicButton,
                   u.copyDataButton,
                   u.instructionsButton,
                   u.dataLocationButton,
                   u.dataFolderBox,
                   u.encryptThenExitButton,
                   u.exitButton});
}

void MainWindow::connectHandlers()
{
    auto& u = m_ui;
    auto& m = m_context;
    auto on = [this](QPushButton* b, void (*handler)(MainContext&)) {
        connect(b, &QPushButton::clicked, this, [this, handler] { handler(m_context); });
    };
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
    connect(u.topicList, &TopicListBox::topicChosen, this, [&m] { ViewRecord(m); });
    connect(u.firstTermBox, &QPlainTextEdit::textChanged, this,
            [&m] { searchBoxChanged(m, SearchBox::First); });
    connect(u.secondTermBox, &QPlainTextEdit::textChanged, this,
            [&m] { searchBoxChanged(m, SearchBox::Second); });
    installSearchBoxEnterKey(m);
}

} // namespace quenlark
