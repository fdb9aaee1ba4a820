#pragma once

#include <QString>
#include <functional>

class QWidget;

namespace quenlark {

struct MainContext;

// "Encrypt then exit".
void EncryptAndExit(MainContext& m);

// Run by the start-up once the data folder is known: restores the record files that the
// user's password opens. Returns the password the user typed (empty when no encrypted
// file was found or nothing was typed). 'showSplashBusy' puts the splash window up with
// the hourglass. 'owner' is the window its boxes belong to (the splash window during the
// start-up, so that they stand above it); the main window when null. Throws RunError
// (the start-up traps it).
QString DecryptAtStart(MainContext& m, const QString& folderPath, const std::function<void()>& showSplashBusy,
                       QWidget* owner = nullptr);

} // namespace quenlark
