#pragma once

namespace quenlark {

struct MainContext;

// "Data Location" on the main window.
void openDataLocation(MainContext& m);

} // namespace quenlark
