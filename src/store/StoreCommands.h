#pragma once

#include <vector>

namespace quenlark {

struct MainContext;
struct SkippedFile;

// Brings the record table and the topic list in step with the data folder. Only the
// record files whose stamp changed since they were read are read again (and only those
// the folder watcher names, when it can vouch for them); a list that showed the whole
// table has just the changed entries replaced, any other list is filled again from the
// table. When the table was not read from this folder, or a file fails, the whole folder
// is read as readFolderAndList does. Either way the table and the list end as a full
// reading would leave them, and the list shows every topic. Throws RunError; the rows
// and entries made before a failure remain. The caller traps the error and sets the
// pointer.
void ReloadRecords(MainContext& m);

// ReloadRecords for a change made by another program (a sync tool, another computer):
// a file that cannot be read or parsed is left out of the table (or keeps the row it had)
// and added to 'skipped' instead of ending the reading, so that one damaged arrival never
// takes the other records out of the list. Throws RunError only when the folder itself
// cannot be read.
void followFolderChanges(MainContext& m, std::vector<SkippedFile>& skipped);

// Empties the topic list, reads every record file of the data folder into the table
// (its whole reading, no rows kept), and lists the table, also the rows read before a
// failure. Throws RunError. With 'skipped', single files are skipped as readAllRecords
// describes.
void readFolderAndList(MainContext& m, std::vector<SkippedFile>* skipped = nullptr);

// "Show all": lists the whole record table again, without touching the disk.
void ShowAll(MainContext& m);

} // namespace quenlark
