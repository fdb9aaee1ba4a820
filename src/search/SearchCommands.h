#pragma once

namespace quenlark {

struct MainContext;

enum class SearchBox { First, Second };

// "Search!": searches the record table in memory.
void SearchRecords(MainContext& m);
// The change handler of the search boxes: Enter in a box searches the record files.
void searchBoxChanged(MainContext& m, SearchBox box);
// "Find below->".
void FindBelow(MainContext& m);

} // namespace quenlark
