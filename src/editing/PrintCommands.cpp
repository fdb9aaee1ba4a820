#include "editing/PrintCommands.h"

#include "app/MainContext.h"

namespace quenlark {

// Not built yet: the button does nothing so far.
void PrintTopic(MainContext&) {}

} // namespace quenlark
