/*
 * Sets up the real main window over a given data folder, and start() runs the program's start-up
 * on it.
 */
#include "BenchApp.h"

#include "app/Startup.h"

namespace quenlark::bench {

// Members are built in declaration order, so config exists before locationFile takes its path.
BenchApp::BenchApp(const QString& folder)
    : dataFolder(folder), locationFile(config.path() + QStringLiteral("/quenlark_data_location.dat")),
      services{dialogs, dataFolder, table, clock, locationFile, [] {}}
{
    locationFile.writeFolderPath(dataFolder.path());
    window = std::make_unique<MainWindow>(services);
}

void BenchApp::start()
{
    runStartup(window->context());
}

} // namespace quenlark::bench
