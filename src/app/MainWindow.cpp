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
#include "store/FolderFollower.h"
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

template <typename W>
W* named(W* w, const char* name, const QString& hint = QString())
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
    m_ui.Form1 = this;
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
    auto button = [this](const char* name, const QString& caption, const QString& hint, int l, int t, int w, int h) {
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

    u.Label2 = label("Label2", QStringLiteral("Type words to search by:"), 120, 120, 3015, 375);
    u.Text3 = searchBox("Text3", 120, 480, 1575, 375);
    u.Option1 = named(new QRadioButton(QStringLiteral("And"), this), "Option1");
    placeAt(u.Option1, 120, 960, 735, 255);
    u.Option2 = named(new QRadioButton(QStringLiteral("Or"), this), "Option2");
    placeAt(u.Option2, 1080, 960, 855, 255);
    for (QRadioButton* o : {u.Option1, u.Option2}) {
        o->setFont(comicFont());
        lightGrey(o);
    }
    u.Text4 = searchBox("Text4", 120, 1320, 1575, 375);
    u.BCHCButton2 = button("BCHCButton2", QStringLiteral("Search!"),
                           QStringLiteral("After typing in a word or phrase in one or both of the fields to the left, click this "
                                          "button to see if any of the words or phrases exist in any document."),
                           1800, 480, 1215, 375);
    u.BCHCButton1 = button("BCHCButton1", QStringLiteral("Show &all"),
                           QStringLiteral("Display all the topics in the list on the left."), 1800, 1320, 1215, 375);
    u.BCHCProgress1 = named(new ProgressBar(this), "BCHCProgress1",
                            QStringLiteral("This is a progress indicator.  When the progress bar is fully lit, 200 records "
                                           "have been accessed."));
    placeAt(u.BCHCProgress1, 120, 1800, 3735, 375);
    u.Label3 = label("Label3", QStringLiteral("Click on a topic below to view it:"), 120, 2160, 3615, 255);
    u.List1 = named(new TopicListBox(this), "List1",
                    QStringLiteral("Displays the topics available to be viewed.  Click a topic to display it."));
    placeAt(u.List1, 120, 2520, 3735, 5325);

    u.BCHCLabel2 = label("BCHCLabel2", QStringLiteral("Quenlark Information Manager 5.0 -  aka unofficially as 'Mr. Wexley'"),
                         3120, 0, 3135, 1695);
    u.BCHCLabel2->setFont(comicFont(14, true));
    u.BCHCLabel2->setAlignment(Qt::AlignCenter);
    u.BCHCLabel2->setWordWrap(true);

    u.Check1 = named(new QCheckBox(QStringLiteral("Flag? Check=Yes"), this), "Check1",
                     QStringLiteral("Place a check here and click Save after viewing or adding a record to flag the record "
                                    "as private (or not)."));
    u.Check1->setFont(comicFont());
    u.Check1->setLayoutDirection(Qt::RightToLeft); // the caption stands to the left of the box
    lightGrey(u.Check1);
    placeAt(u.Check1, 6360, 120, 1695, 375);

    u.BCHCButton7 = button("BCHCButton7", QStringLiteral("Print Topic"), QStringLiteral("Print the currently displayed topic."),
                           6360, 1080, 1695, 375);
    u.BCHCButton6 = button("BCHCButton6", QStringLiteral("Copy Data"),
                           QStringLiteral("Use this to copy data from one location to another.  You can also decide to copy "
                                          "flagged, non-flagged, or all data."),
                           6360, 1560, 1695, 375);
    u.BCHCButton9 = button("BCHCButton9", QStringLiteral("Encrypt then exit"),
                           QStringLiteral("Encrypt your data and then exit the program.  Do not interrupt this process.  Don't "
                                          "forget your password!"),
                           8160, 120, 2055, 375);
    u.BCHCButton10 = button("BCHCButton10", QStringLiteral("Save Record"),
                            QStringLiteral("Save the article you have entered or modified."), 8160, 600, 2055, 375);
    u.BCHCButton11 = button("BCHCButton11", QStringLiteral("Instructions"),
                            QStringLiteral("View instructions and information about the program."), 8160, 1080, 1815, 375);
    u.BCHCButton12 = button("BCHCButton12", QStringLiteral("Delete Topic"),
                            QStringLiteral("Delete the current data/article you are currently viewing."), 8160, 1560, 1815,
                            375);
    u.BCHCButton13 = button("BCHCButton13", QStringLiteral("Find below->"),
                            QStringLiteral("Finds and then highlights the word or phrase entered on the right in the text "
                                           "below.  Once the end of the search has been made, a beep noise will sound.  "
                                           "Pressing the button again will start the search again."),
                            8160, 2160, 1815, 375);
    u.Text7 = lineBox("Text7",
                      QStringLiteral("Enter the word or phrase to search for here.  The box will be prepopulated by the word "
                                     "or phrase searched for earlier.  The user can also type in any word or phrase he "
                                     "chooses."),
                      100, 10080, 2160, 1575, 375);
    u.BCHCButton3 = button("BCHCButton3", QStringLiteral("Exit"),
                           QStringLiteral("Exits the program without encrypting any of your data."), 10320, 120, 1335, 375);
    u.BCHCButton4 = button("BCHCButton4", QStringLiteral("Clear"), QStringLiteral("Clear most fields."), 10320, 600, 1335, 375);
    u.Label1 = label("Label1", QStringLiteral("Record Number:"), 10080, 1200, 1695, 255);
    u.Text5 = lineBox("Text5", QStringLiteral("The record number (filename) containing the information."), 0, 10080, 1560,
                      1575, 375);
    u.Text5->setReadOnly(true);
    {
        QPalette p = u.Text5->palette();
        p.setColor(QPalette::Base, kLightGrey);
        u.Text5->setPalette(p);
    }
    u.Label4 = label("Label4", QStringLiteral("Enter text below:"), 3960, 1800, 1935, 255);
    u.Text2 = lineBox("Text2",
                      QStringLiteral("Enter the topic/subject of your information here.  When saved, this subject appears in "
                                     "the list on the left."),
                      50, 3960, 2160, 4095, 375);
    u.Text1 = named(new MultiLineBox(this), "Text1", QStringLiteral("Enter the main body of your information here."));
    u.Text1->setMaxLength(30000);
    u.Text1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    u.Text1->setTabChangesFocus(true);
    placeAt(u.Text1, 3960, 2640, 7695, 4935);
    u.BCHCButton5 = button("BCHCButton5", QStringLiteral("Data Location"),
                           QStringLiteral("Change the location that the program looks in for its data files."), 3960, 7680,
                           1815, 375);
    u.Text6 = lineBox("Text6", QString(), 0, 5880, 7680, 5775, 375);
    // It only shows the data folder; what is typed here must not redirect later work
    // (encryption takes its folder from this box), so the user cannot edit it.
    u.Text6->setReadOnly(true);
    u.Text8 = lineBox("Text8", QString(), 0, 480, 7920, 1215, 285);
    u.Text8->setText(QStringLiteral("Text8"));
    u.Text8->hide();
    u.Line6 = named(new QFrame(this), "Line6");
    u.Line6->setFrameShape(QFrame::HLine);
    u.Line6->setFrameShadow(QFrame::Sunken);
    placeAt(u.Line6, 3960, 7590, 7695, 30);

    // Names a screen-reader user can act on: the caption of the label beside a box, or
    // a short name of its role.
    u.Text3->setAccessibleName(QStringLiteral("Type words to search by: first term"));
    u.Text4->setAccessibleName(QStringLiteral("Type words to search by: second term"));
    u.List1->setAccessibleName(u.Label3->text());
    u.Text5->setAccessibleName(u.Label1->text());
    u.Text2->setAccessibleName(QStringLiteral("Enter text below: subject"));
    u.Text1->setAccessibleName(QStringLiteral("Enter text below: body"));
    u.Text7->setAccessibleName(QStringLiteral("Find term"));
    u.Text6->setAccessibleName(QStringLiteral("Data folder"));
    u.Text8->setAccessibleName(QStringLiteral("Find position"));
    u.BCHCProgress1->setAccessibleName(QStringLiteral("Progress"));
    for (QWidget* w : std::initializer_list<QWidget*>{u.Option1, u.Option2, u.Check1})
        w->setAccessibleName(static_cast<QAbstractButton*>(w)->text());
    // Controls without a hint still tell a screen-reader user what they are for.
    u.Option1->setAccessibleDescription(QStringLiteral("Search for records that hold both words or phrases."));
    u.Option2->setAccessibleDescription(QStringLiteral("Search for records that hold either word or phrase."));
    u.Text6->setAccessibleDescription(
        QStringLiteral("The folder that holds your records.  Change it with the Data Location button."));
    u.Label2->setBuddy(u.Text3);
    u.Label3->setBuddy(u.List1);
    u.Label1->setBuddy(u.Text5);
    u.Label4->setBuddy(u.Text2);

    chainTabOrder({u.Text3, u.Option1, u.Option2, u.Text4, u.BCHCButton2, u.BCHCButton1, u.List1, u.Check1,
                   u.Text2, u.Text1, u.BCHCButton10, u.BCHCButton12, u.BCHCButton4, u.Text7, u.BCHCButton13,
                   u.BCHCButton7, u.BCHCButton6, u.BCHCButton11, u.BCHCButton5, u.Text6, u.BCHCButton9,
                   u.BCHCButton3});
}

void MainWindow::connectHandlers()
{
    auto& u = m_ui;
    auto& m = m_context;
    auto on = [this](QPushButton* b, void (*handler)(MainContext&)) {
        connect(b, &QPushButton::clicked, this, [this, handler] { handler(m_context); });
    };
    on(u.BCHCButton1, &ShowAll);
    on(u.BCHCButton2, &SearchRecords);
    on(u.BCHCButton3, &ExitProgram);
    on(u.BCHCButton4, &ClearFields);
    on(u.BCHCButton5, &openDataLocation);
    on(u.BCHCButton6, &openCopyWindow);
    on(u.BCHCButton7, &PrintTopic);
    on(u.BCHCButton9, &EncryptAndExit);
    on(u.BCHCButton10, &SaveRecord);
    on(u.BCHCButton11, &openInstructions);
    on(u.BCHCButton12, &DeleteTopic);
    on(u.BCHCButton13, &FindBelow);
    connect(u.List1, &TopicListBox::topicChosen, this, [&m] { ViewRecord(m); });
    connect(u.Text3, &QPlainTextEdit::textChanged, this, [&m] { searchBoxChanged(m, SearchBox::First); });
    connect(u.Text4, &QPlainTextEdit::textChanged, this, [&m] { searchBoxChanged(m, SearchBox::Second); });
    installSearchBoxEnterKey(m);
    installFolderFollower(m);
}

} // namespace quenlark
