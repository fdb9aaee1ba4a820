#pragma once

#include <QWidget>

class QCheckBox;
class QLabel;
class QPushButton;

namespace quenlark {

class DriveList;
class FolderList;
class LineBox;

// A window opened from the main window (copy, data location): a child of the main window
// with the Qt::Window flag, so it lives as long as the main window; created on its first
// opening and afterwards only hidden and shown. Closing it by its frame goes back to the
// main window, as its own leaving buttons do, so the program never ends up without a
// visible window.
class SecondaryWindow : public QWidget
{
    Q_OBJECT
public:
    SecondaryWindow(QWidget* mainWindow, const char* name, const QString& caption, int clientWidth,
                    int clientHeight);

    // The window of that name when it has been opened before.
    template <typename W> static W* find(QWidget* mainWindow, const char* name)
    {
        return mainWindow->findChild<W*>(QLatin1String(name), Qt::FindDirectChildrenOnly);
    }

    // Shows the main window, then hides this one.
    void backToMain();

    // A control's hint: tool tip and accessible description.
    static void setHint(QWidget* control, const QString& hint);

protected:
    void closeEvent(QCloseEvent* event) override;

    // Controls placed at their design rectangles (twips), with their names; buttons and
    // check boxes are named for a screen reader by their captions.
    QLabel* addLabel(const char* name, const QString& caption, int l, int t, int w, int h,
                     double points = 9.75);
    QPushButton* addButton(const char* name, const QString& caption, int l, int t, int w, int h);
    QCheckBox* addCheckBox(const char* name, const QString& caption, const QString& hint, int l, int t, int w,
                           int h);
    // A read-only box for a folder path.
    LineBox* addPathBox(const char* name, const QString& accessibleName, const QString& hint, int l, int t,
                        int w, int h);
    DriveList* addDriveList(int l, int t, int w, int h);
    FolderList* addFolderList(int l, int t, int w, int h);
    // Keeps the controls proportional when the window is resized; call after the last one.
    void finishControls();

private:
    QWidget* m_mainWindow;
};

} // namespace quenlark
