#include "search/SearchCommands.h"

#include "app/MainContext.h"

namespace quenlark {

// Not built yet: these commands do nothing so far.
void SearchRecords(MainContext&) {}
void searchBoxChanged(MainContext&, SearchBox) {}
void FindBelow(MainContext&) {}

} // namespace quenlark
