#include "copytool/CopyCommands.h"

#include "app/MainContext.h"

namespace quenlark {

// Not built yet: the button does nothing so far.
void openCopyWindow(MainContext&) {}

} // namespace quenlark
