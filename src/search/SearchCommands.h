#pragma once

class QString;

namespace quenlark {

struct MainContext;

enum class SearchBox { First, Second };

// "Search!": searches the record table in memory for the terms of Text3 and Text4.
void SearchRecords(MainContext& m);
// Searches the record files of the data folder, each read afresh, for two terms.
void SearchRecordFiles(MainContext& m, const QString& first, const QString& second);
// The change handler of the search boxes: Enter in a box searches the record files.
void searchBoxChanged(MainContext& m, SearchBox box);
// "Find below->": the next occurrence of the find term in the shown body.
void FindBelow(MainContext& m);

} // namespace quenlark
