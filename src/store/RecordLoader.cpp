#include "store/RecordLoader.h"

#include "platform/DataFolder.h"
#include "platform/FileAccess.h"
#include "platform/FileListing.h"
#include "store/ListedRecord.h"
#include "store/RecordTable.h"
#include "store/TopicLine.h"

#include <optional>

namespace quenlark {

void readAllRecords(const DataFolder& folder, RecordTable& table,
                    const std::function<void(const QString&)>& topic)
{
    table.clear();
    const QStringList names = listFiles(folder.path(), FilePattern::records());
    int row = 0;
    // A file that cannot be a record (far too large, or no ordinary file) is left unread
    // and does not stop the others; the first one is reported once they are all in.
    std::optional<FileNotRead> unread;
    int unreadCount = 0;
    for (const QString& name : names) {
        std::optional<StoredRecord> record;
        try {
            record = readListedRecord(folder.filePath(name), name);
        } catch (const FileNotRead& refused) {
            if (!unread)
                unread = refused;
            ++unreadCount;
            continue;
        }
        if (!record)
            continue; // a sync tool's leftover, gone since the listing
        table.setRow(row++, name, record->subject, record->body);
        topic(TopicLine(record->subject, name));
    }
    if (!unread)
        return;
    QString text = unread->description();
    if (unreadCount > 1)
        text += QStringLiteral(", nor were ") + QString::number(unreadCount - 1) +
                QStringLiteral(" more such files");
    throw RunError(unread->number(), text + QStringLiteral("; the other records were loaded"));
}

} // namespace quenlark
