#pragma once

#include "platform/LinePrinter.h"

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
    QWidget* Form1 = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Label3 = nullptr;
    QLabel* Label4 = nullptr;
    QLabel* BCHCLabel2 = nullptr;
    MultiLineBox* Text1 = nullptr; // body
    LineBox* Text2 = nullptr;      // subject
    MultiLineBox* Text3 = nullptr; // first search term
    MultiLineBox* Text4 = nullptr; // second search term
    LineBox* Text5 = nullptr;      // record number of the shown record
    LineBox* Text6 = nullptr;      // data folder
    LineBox* Text7 = nullptr;      // find term
    LineBox* Text8 = nullptr;      // find position (hidden)
    QRadioButton* Option1 = nullptr;
    QRadioButton* Option2 = nullptr;
    QCheckBox* Check1 = nullptr;
    TopicListBox* List1 = nullptr;
    ProgressBar* BCHCProgress1 = nullptr;
    QPushButton* BCHCButton1 = nullptr;  // Show all
    QPushButton* BCHCButton2 = nullptr;  // Search!
    QPushButton* BCHCButton3 = nullptr;  // Exit
    QPushButton* BCHCButton4 = nullptr;  // Clear
    QPushButton* BCHCButton5 = nullptr;  // Data Location
    QPushButton* BCHCButton6 = nullptr;  // Copy Data
    QPushButton* BCHCButton7 = nullptr;  // Print Topic
    QPushButton* BCHCButton9 = nullptr;  // Encrypt then exit
    QPushButton* BCHCButton10 = nullptr; // Save Record
    QPushButton* BCHCButton11 = nullptr; // Instructions
    QPushButton* BCHCButton12 = nullptr; // Delete Topic
    QPushButton* BCHCButton13 = nullptr; // Find below->
    QFrame* Line6 = nullptr;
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
