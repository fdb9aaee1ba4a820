#include "store/RecordLoader.h"

#include "platform/DataFolder.h"
#include "platform/FileListing.h"
#include "store/ListedRecord.h"
#include "store/RecordTable.h"
#include "store/TopicLine.h"

namespace quenlark {

void readAllRecords(const DataFolder& folder, RecordTable& table,
                    const std::function<void(const QString&)>& topic)
{
    table.clear();
    const QStringList names = listFiles(folder.path(), FilePattern::records());
    int row = 0;
    for (const QString& name : names) {
        const std::optional<StoredRecord> record = readListedRecord(folder.filePath(name), name);
        if (!record)
            continue; // a sync tool's leftover, gone since the listing
        table.setRow(row++, name, record->subject, record->body);
        topic(TopicLine(record->subject, name));
    }
}

} // namespace quenlark
