#pragma once

#include <QString>
#include <functional>

namespace quenlark {

class DataFolder;
class RecordTable;

// Reads every record file of the data folder ("*.ac*", in listing order) into the table
// from row 0 on and hands the TopicLine of each to 'topic'. The table is emptied first.
// Throws RunError on the first failure (a missing folder, a file that cannot be read or
// holds fewer than two fields, a 32001st record); the rows and topics made before it
// remain.
void readAllRecords(const DataFolder& folder, RecordTable& table,
                    const std::function<void(const QString&)>& topic);

} // namespace quenlark
