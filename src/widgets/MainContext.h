#pragma once

#include "widgets/LinePrinter.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <optional>

class QCheckBox;
class QFrame;
class QLabel;
class QPushButton;
class QRadioButton;
class QWidget;

namespace quenlark {

class Clock;
class CopyWindow;
class DataFolder;
class DataLocationFile;
class DataLocationWindow;
class Dialogs;
class FolderFollower;
class InstructionsWindow;
class LineBox;
class MultiLineBox;
class ProgressBar;
class RecordTable;
class SearchIndex;
class TopicListBox;

// The named controls of the main window. Handlers reach them through MainContext::ui
// and work on the controls by their names.
struct MainControls
{
    QWidget* mainWindow = nullptr;
    QLabel* recordNumberLabel = nullptr;
    QLabel* searchTermsLabel = nullptr;
    QLabel* topicListLabel = nullptr;
    QLabel* enterTextLabel = nullptr;
    QLabel* titleLabel = nullptr;
    MultiLineBox* bodyBox = nullptr;
    LineBox* subjectBox = nullptr;
    MultiLineBox* firstTermBox = nullptr;
    MultiLineBox* secondTermBox = nullptr;
    LineBox* recordNumberBox = nullptr;
    LineBox* dataFolderBox = nullptr;
    LineBox* findTermBox = nullptr;
    LineBox* findPositionBox = nullptr;
    QRadioButton* andOption = nullptr;
    QRadioButton* orOption = nullptr;
    QCheckBox* flagBox = nullptr;
    TopicListBox* topicList = nullptr;
    ProgressBar* progressBar = nullptr;
    QPushButton* showAllButton = nullptr;
    QPushButton* searchButton = nullptr;
    QPushButton* exitButton = nullptr;
    QPushButton* clearButton = nullptr;
    QPushButton* dataLocationButton = nullptr;
    QPushButton* copyDataButton = nullptr;
    QPushButton* printTopicButton = nullptr;
    QPushButton* encryptThenExitButton = nullptr;
    QPushButton* saveRecordButton = nullptr;
    QPushButton* instructionsButton = nullptr;
    QPushButton* deleteTopicButton = nullptr;
    QPushButton* findBelowButton = nullptr;
    QFrame* dataFolderRule = nullptr;
    // How many records of the data folder are still encrypted; hidden when none are.
    QLabel* lockedRecordsLabel = nullptr;
};

// What the windows and handlers need from outside: the dialogs, the data folder, the
// record table, the clock, the location file, a way to end the program, and the printer.
struct AppServices
{
    Dialogs& dialogs;
    DataFolder& dataFolder;
    RecordTable& table;
    const Clock& clock;
    DataLocationFile& locationFile;
    // Ends the program at once (the tests record the call instead).
    std::function<void()> endProgram;
    // Prints lines as one document (the tests print to a file instead).
    std::function<void(const QStringList&)> printLines = printOnDefaultPrinter;
};

// The record file shown in the boxes, with its bytes as they were when it was read or
// last written there: a save or a close compares the file with them to see whether
// another program changed it meanwhile.
struct ShownRecord
{
    QString path;
    QByteArray bytes;

    // The bytes shown of the record file at 'file'; nothing when another file is shown.
    std::optional<QByteArray> bytesOf(const QString& file) const
    {
        if (file.isEmpty() || file != path)
            return std::nullopt;
        return bytes;
    }
};

// Everything a handler works with: the controls, the services, the helpers the main
// window makes beside its controls, the windows opened from it, and what the main window
// shows.
struct MainContext
{
    MainControls& ui;
    AppServices& app;

    // Made by the main window with its controls (none where no main window made them).
    // Keeps the record table in step with the data folder while other programs change it.
    FolderFollower* follower = nullptr;
    // The table's folded copy that searches read, kept for as long as the window lives.
    SearchIndex* searchIndex = nullptr;
    // Counts the data folder's encrypted records again and shows the count below the
    // topic list.
    std::function<void()> showLockedRecords = [] {};

    // The windows opened from the main window: made on their first opening, afterwards
    // only hidden and shown again.
    InstructionsWindow* instructionsWindow = nullptr;
    CopyWindow* copyWindow = nullptr;
    DataLocationWindow* locationWindow = nullptr;

    // True while the topic list shows every topic, false while it shows a search result.
    bool listShowsAll = true;
    ShownRecord shown = {};
};

} // namespace quenlark
