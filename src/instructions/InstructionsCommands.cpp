#include "instructions/InstructionsCommands.h"

#include "app/MainContext.h"

namespace quenlark {

// Not built yet: the button does nothing so far.
void openInstructions(MainContext&) {}

} // namespace quenlark
