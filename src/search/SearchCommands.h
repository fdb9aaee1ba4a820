#pragma once

class QString;

namespace quenlark {

struct MainContext;

enum class SearchBox { First, Second };

// "Search!": searches the record table in memory for the terms of the two search boxes.
void SearchRecords(MainContext& m);
// Searches the record files of the data folder, each read afresh, for two terms.
void SearchRecordFiles(MainContext& m, const QString& first, const QString& second);
// The change handler of the search boxes: a line break in a box (pasted, or Enter)
// searches the record files.
void searchBoxChanged(MainContext& m, SearchBox which);
// Enter in a search box searches the record files at once, without putting a line
// break into the term: so it works in a full box too, whose length limit would refuse
// the line break, and it never edits the term.
void installSearchBoxEnterKey(MainContext& m);
// "Find below->": the next occurrence of the find term in the shown body.
void FindBelow(MainContext& m);

} // namespace quenlark
