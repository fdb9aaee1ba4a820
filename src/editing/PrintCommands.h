#pragma once

namespace quenlark {

struct MainContext;

// "Print Topic": prints the shown subject and body on the default printer.
void PrintTopic(MainContext& m);

} // namespace quenlark
