#pragma once

#include <QString>
#include <functional>

namespace quenlark {

struct MainContext;

// "Encrypt then exit".
void EncryptAndExit(MainContext& m);

// Run by the start-up once the data folder is known: restores the record files that the
// user's password opens. Returns the password the user typed (empty when no encrypted
// file was found or nothing was typed). 'showSplashBusy' puts the splash window up with
// the hourglass. Throws RunError (the start-up traps it).
QString DecryptAtStart(MainContext& m, const QString& folderPath,
                       const std::function<void()>& showSplashBusy);

} // namespace quenlark
