#pragma once

namespace quenlark {

struct MainContext;

// Empties the topic list and the record table and reads every record file of the data
// folder into both. Throws RunError; the rows and entries made before a failure remain.
// The caller traps the error and sets the pointer.
void ReloadRecords(MainContext& m);

// Empties the topic list, reads every record file of the data folder into the table
// (its whole reading, no rows kept), and lists the table, also the rows read before a
// failure. Throws RunError.
void readFolderAndList(MainContext& m);

// "Show all": lists the whole record table again, without touching the disk.
void ShowAll(MainContext& m);

} // namespace quenlark
