#include "copytool/CopyWindow.h"

#include "app/MainContext.h"
#include "copytool/CopyCommands.h"
#include "platform/DriveList.h"
#include "platform/FolderList.h"
#include "platform/Geometry.h"
#include "platform/RunError.h"
#include "platform/TextBoxes.h"

#include <QCheckBox>
#include <QLabel>
#include <QPainter>
#include <QPushButton>

namespace quenlark {

namespace {

// A drawn line across its rectangle: along the middle, or corner to corner.
class DrawnLine : public QWidget
{
public:
    enum Kind { Horizontal, Vertical, UpRight, DownRight };

    DrawnLine(QWidget* parent, const char* name, Kind kind) : QWidget(parent), m_kind(kind)
    {
        setObjectName(QLatin1String(name));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setPen(QPen(palette().color(QPalette::WindowText), 1));
        const QRect r = rect();
        switch (m_kind) {
        case Horizontal:
            p.drawLine(r.left(), r.center().y(), r.right(), r.center().y());
            break;
        case Vertical:
            p.drawLine(r.center().x(), r.top(), r.center().x(), r.bottom());
            break;
        case UpRight:
            p.drawLine(r.bottomLeft(), r.topRight());
            break;
        case DownRight:
            p.drawLine(r.topLeft(), r.bottomRight());
            break;
        }
    }

private:
    Kind m_kind;
};

} // namespace

CopyWindow::CopyWindow(MainContext& m)
    : SecondaryWindow(m.ui.mainWindow, "Form3",
                      QStringLiteral("Copy your data files - choose folders to copy data to and from."), 8670,
                      7275),
      m_context(m)
{
    buildControls();
    drawArrows();
    finishControls();
    connectHandlers();
}

void CopyWindow::buildControls()
{
    auto& u = m_ui;
    u.copyWindow = this;
    u.titleLabel = addLabel(
        "Label4", QStringLiteral("Copy data files - Choose the locations and options you want below:"), 120,
        120, 8415, 375, 12);
    u.copyFlaggedBox =
        addCheckBox("Check2", QStringLiteral("Copy flagged items"),
                    QStringLiteral("Click here to copy private (flagged) items"), 720, 720, 2535, 375);
    u.copyUnflaggedBox = addCheckBox("Check3", QStringLiteral("Copy unflagged items"),
                                     QStringLiteral("Click here to copy all non-private (not flagged) items"),
                                     3480, 720, 2655, 375);
    u.startCopyButton = addButton("BCHCButton1", QStringLiteral("Start Copy"), 6360, 720, 1335, 375);
    u.fromLabel = addLabel("Label2", QStringLiteral("From"), 120, 1320, 615, 375);
    u.fromPathBox = addPathBox("Text3", u.fromLabel->text(), QString(), 720, 1200, 5535, 375);
    u.setFromPathButton = addButton("BCHCButton2", QStringLiteral("<-Set Path"), 6360, 1200, 1335, 375);
    u.toLabel = addLabel("Label3", QStringLiteral("To:"), 120, 1800, 615, 375);
    u.toPathBox = addPathBox("Text2", u.toLabel->text(), QString(), 720, 1800, 5535, 375);
    u.setToPathButton = addButton("BCHCButton3", QStringLiteral("<-Set Path"), 6360, 1800, 1335, 375);
    u.chosenPathLabel = addLabel("Label1", QStringLiteral("Choose a path below:"), 120, 2520, 2295, 255);
    u.clearDestinationBox =
        addCheckBox("Check1", QStringLiteral("Delete files in destination folder before copy"),
                    QStringLiteral("Place a check here to delete all files in the destination folder before "
                                   "beginning the copy process."),
                    3000, 2520, 4815, 375);
    u.chosenPathBox =
        addPathBox("Text1", u.chosenPathLabel->text(),
                   QStringLiteral("This displays what drive and directory you have chosen.  After choosing a "
                                  "location, click one of the SET PATH buttons above."),
                   120, 2880, 6855, 375);
    u.driveList = addDriveList(120, 3360, 8415, 315);
    u.folderList = addFolderList(120, 3840, 8415, 2790);
    u.makeFolderButton = addButton("BCHCButton4", QStringLiteral("Make Folder"), 120, 6720, 2535, 495);
    u.cancelButton =
        addButton("BCHCButton5", QStringLiteral("Cancel/Go back to main program"), 3960, 6720, 4575, 495);

    // The two "<-Set Path" buttons look alike; a screen reader tells them apart.
    u.setFromPathButton->setAccessibleName(QStringLiteral("<-Set Path (From)"));
    u.setFromPathButton->setAccessibleDescription(QStringLiteral("Puts the chosen path into the From box."));
    u.setToPathButton->setAccessibleName(QStringLiteral("<-Set Path (To)"));
    u.setToPathButton->setAccessibleDescription(QStringLiteral("Puts the chosen path into the To box."));
    u.fromLabel->setBuddy(u.fromPathBox);
    u.toLabel->setBuddy(u.toPathBox);
    u.chosenPathLabel->setBuddy(u.chosenPathBox);

    chainTabOrder({u.chosenPathBox, u.driveList, u.folderList, u.clearDestinationBox, u.toPathBox,
                   u.fromPathBox, u.copyFlaggedBox, u.copyUnflaggedBox, u.startCopyButton,
                   u.setFromPathButton, u.setToPathButton, u.makeFolderButton, u.cancelButton});
}

// A line parts the options from the path choosing, and arrows lead from the chosen path
// up into the two "<-Set Path" buttons, which take it.
void CopyWindow::drawArrows()
{
    auto line = [this](const char* name, DrawnLine::Kind kind, int l, int t, int w, int h) {
        placeAt(new DrawnLine(this, name, kind), l, t, w, h);
    };
    line("Line1", DrawnLine::Horizontal, 0, 2393, 7200, 15);
    line("Line2", DrawnLine::Horizontal, 6975, 3060, 1425, 15);
    line("Line3", DrawnLine::Vertical, 8393, 1380, 15, 1695);
    line("Line4", DrawnLine::Horizontal, 7695, 1980, 705, 15);
    line("Line5", DrawnLine::Horizontal, 7695, 1380, 705, 15);
    line("Line6", DrawnLine::UpRight, 7695, 1897, 180, 90);
    line("Line7", DrawnLine::DownRight, 7695, 1987, 180, 90);
    line("Line8", DrawnLine::UpRight, 7695, 1297, 180, 90);
    line("Line9", DrawnLine::DownRight, 7695, 1387, 180, 90);
}

void CopyWindow::connectHandlers()
{
    auto& u = m_ui;
    auto& m = m_context;
    auto on = [this, &m, &u](QPushButton* b, void (*handler)(MainContext&, CopyControls&)) {
        connect(b, &QPushButton::clicked, this, [&m, &u, handler] { handler(m, u); });
    };
    on(u.startCopyButton, &StartCopy);
    on(u.setFromPathButton, &SetFromPath);
    on(u.setToPathButton, &SetToPath);
    on(u.makeFolderButton, &MakeFolder);
    on(u.cancelButton, &CancelCopy);
    connect(u.driveList, &DriveList::driveChanged, this, [&m, &u] { copyDriveChanged(m, u); });
    connect(u.folderList, &FolderList::pathChanged, this, [&m, &u] { copyFolderChanged(m, u); });
    connect(u.folderList, &FolderList::openFailed, this, [&m, &u](int number, const QString& description) {
        copyFolderFailed(m, u, RunError(number, description));
    });
}

} // namespace quenlark
