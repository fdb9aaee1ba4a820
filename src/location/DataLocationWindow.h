#pragma once

#include "widgets/SecondaryWindow.h"

class QLabel;
class QPushButton;

namespace quenlark {

class DriveList;
class FolderList;
class LineBox;
struct MainContext;

// The named controls of the data location window.
struct LocationControls
{
    SecondaryWindow* locationWindow = nullptr;
    QLabel* chosenPathLabel = nullptr;
    LineBox* chosenPathBox = nullptr;
    DriveList* driveList = nullptr;
    FolderList* folderList = nullptr;
    QPushButton* cancelButton = nullptr;
    QPushButton* acceptLocationButton = nullptr;
};

// The data location window: the user picks the folder that holds the record files. Makes
// its controls from its table and connects them to the handlers in LocationCommands.
class DataLocationWindow : public SecondaryWindow
{
    Q_OBJECT
public:
    explicit DataLocationWindow(MainContext& m);

    LocationControls& controls() { return m_ui; }

private:
    void connectHandlers();

    MainContext& m_context;
    LocationControls m_ui;
};

} // namespace quenlark
