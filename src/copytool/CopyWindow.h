#pragma once

#include "widgets/SecondaryWindow.h"

class QCheckBox;
class QLabel;
class QPushButton;

namespace quenlark {

class DriveList;
class FolderList;
class LineBox;
struct MainContext;

// The named controls of the copy window.
struct CopyControls
{
    SecondaryWindow* copyWindow = nullptr;
    QLabel* chosenPathLabel = nullptr;
    QLabel* fromLabel = nullptr;
    QLabel* toLabel = nullptr;
    QLabel* titleLabel = nullptr;
    QCheckBox* clearDestinationBox = nullptr;
    QCheckBox* copyFlaggedBox = nullptr;
    QCheckBox* copyUnflaggedBox = nullptr;
    LineBox* chosenPathBox = nullptr;
    LineBox* toPathBox = nullptr;
    LineBox* fromPathBox = nullptr;
    DriveList* driveList = nullptr;
    FolderList* folderList = nullptr;
    QPushButton* startCopyButton = nullptr;
    QPushButton* setFromPathButton = nullptr;
    QPushButton* setToPathButton = nullptr;
    QPushButton* makeFolderButton = nullptr;
    QPushButton* cancelButton = nullptr;
};

// The copy window: the user picks the From and To folders and the options and starts the
// copy. Makes its controls from its table and connects them to the handlers in CopyCommands.
class CopyWindow : public SecondaryWindow
{
    Q_OBJECT
public:
    explicit CopyWindow(MainContext& m);

    CopyControls& controls() { return m_ui; }

private:
    void connectHandlers();

    MainContext& m_context;
    CopyControls m_ui;
};

} // namespace quenlark
