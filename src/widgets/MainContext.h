#pragma once

#include "widgets/LinePrinter.h"

#include <QString>
#include <functional>

class QCheckBox;
class QFrame;
class QLabel;
class QPushButton;
class QRadioButton;
class QWidget;

namespace quenlark {

class Clock;
class DataFolder;
class DataLocationFile;
class Dialogs;
class LineBox;
class MultiLineBox;
class ProgressBar;
class RecordTable;
class TopicListBox;

// The named controls of the main window. Handlers receive this struct and work on the
// controls by their names.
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

struct MainContext
{
    MainControls& ui;
    AppServices& app;
};

} // namespace quenlark
