#pragma once

#include "platform/SecondaryWindow.h"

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
    SecondaryWindow* Form3 = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Label3 = nullptr;
    QLabel* Label4 = nullptr;
    QCheckBox* Check1 = nullptr; // clear the destination first
    QCheckBox* Check2 = nullptr; // copy flagged records
    QCheckBox* Check3 = nullptr; // copy unflagged records
    LineBox* Text1 = nullptr;    // the chosen path
    LineBox* Text2 = nullptr;    // To
    LineBox* Text3 = nullptr;    // From
    DriveList* Drive1 = nullptr;
    FolderList* Dir1 = nullptr;
    QPushButton* BCHCButton1 = nullptr; // Start Copy
    QPushButton* BCHCButton2 = nullptr; // <-Set Path (From)
    QPushButton* BCHCButton3 = nullptr; // <-Set Path (To)
    QPushButton* BCHCButton4 = nullptr; // Make Folder
    QPushButton* BCHCButton5 = nullptr; // Cancel/Go back to main program
};

// The copy window (Form3): the user picks the From and To folders and the options and
// starts the copy. Builds its controls and connects them to the handlers in CopyCommands.
class CopyWindow : public SecondaryWindow
{
    Q_OBJECT
public:
    explicit CopyWindow(MainContext& m);

    CopyControls& controls() { return m_ui; }

private:
    void buildControls();
    void drawArrows();
    void connectHandlers();

    MainContext& m_context;
    CopyControls m_ui;
};

} // namespace quenlark
