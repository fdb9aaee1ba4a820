#pragma once

#include "app/MainWindow.h"
#include "location/DataLocationFile.h"
#include "base/Clock.h"
#include "base/DataFolder.h"
#include "store/RecordTable.h"
#include "support/ScriptedDialogs.h"

#include <QTemporaryDir>
#include <memory>

namespace quenlark::bench {

// The real main window over a given data folder, with dialogs that answer nothing but
// OK (a benchmark must not meet a question) and a location file naming the folder.
struct BenchApp
{
    explicit BenchApp(const QString& folder);
    // Runs the whole start-up (location file, welcome, reading every record).
    void start();

    QTemporaryDir config;
    test::ScriptedDialogs dialogs;
    FixedClock clock{QDateTime(QDate(2026, 12, 12), QTime(12, 0))};
    DataFolder dataFolder;
    RecordTable table;
    DataLocationFile locationFile;
    AppServices services;
    std::unique_ptr<MainWindow> window;
    MainContext& ctx() { return window->context(); }
};

} // namespace quenlark::bench
