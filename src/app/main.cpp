/*
 * Builds the application and the services the main window reads: message boxes, a data folder
 * starting at the working folder, the record table, the system clock, the location file and an
 * action that ends the event loop with code 0. Makes the main window, runs the start-up before
 * showing it, then enters the event loop.
 */
#include "app/MainWindow.h"
#include "app/Startup.h"
#include "app/StartupReport.h"
#include "location/DataLocationFile.h"
#include "base/Clock.h"
#include "base/DataFolder.h"
#include "widgets/QtDialogs.h"
#include "widgets/Skin.h"
#include "widgets/WindowPlace.h"
#include "store/RecordTable.h"

#include <QApplication>
#include <QDir>
#include <QIcon>

int main(int argc, char* argv[])
{
    using namespace quenlark;
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("quenlark"));
    QApplication::setWindowIcon(programIcon());
    // Ties the windows to the installed desktop entry (the Wayland application id).
    QGuiApplication::setDesktopFileName(QStringLiteral("org.quenlark.InformationManager"));
    QApplication::setQuitOnLastWindowClosed(true);

    QtDialogs dialogs;
    // The working folder holds the records only until runStartup moves the data folder to the
    // location file's folder, when there is one.
    DataFolder dataFolder(QDir::currentPath());
    RecordTable table;
    SystemClock clock;
    DataLocationFile locationFile(DataLocationFile::defaultFilePath());
    AppServices services{dialogs, dataFolder, table, clock, locationFile, [] { QApplication::exit(0); }};

    MainWindow window(services);
    rememberWindowPlace(&window, QStringLiteral("Form1"));
    // Does nothing unless the environment asks for a start-up report.
    StartupReport startupReport(window.context());
    runStartup(window.context());
    window.show();
    // Called only after show(), so paints of the list during the start-up are not taken as the
    // shown window.
    startupReport.windowShown();
    return QApplication::exec();
}
