#include "editing/EditingCommands.h"

#include "app/MainContext.h"

namespace quenlark {

// Not built yet: these commands do nothing so far.
void ViewRecord(MainContext&) {}
void SaveRecord(MainContext&) {}
void DeleteTopic(MainContext&) {}
void ClearFields(MainContext&) {}

} // namespace quenlark
