#pragma once

#include <QString>

namespace quenlark {

// The fixed text of the instructions window: how the program is used and what each
// version added.
QString instructionsText();

} // namespace quenlark
