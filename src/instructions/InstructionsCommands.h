#pragma once

namespace quenlark {

struct MainContext;

// "Instructions" on the main window.
void openInstructions(MainContext& m);

} // namespace quenlark
