#pragma once

namespace quenlark {

struct MainContext;

// "Copy Data" on the main window.
void openCopyWindow(MainContext& m);

} // namespace quenlark
