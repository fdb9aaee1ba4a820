#include "location/LocationCommands.h"

#include "app/MainContext.h"

namespace quenlark {

// Not built yet: the button does nothing so far.
void openDataLocation(MainContext&) {}

} // namespace quenlark
