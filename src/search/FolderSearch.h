#pragma once

#include <QSet>
#include <QString>

#include <functional>

namespace quenlark {

class RecordTable;
class SearchRule;

// What the search says of one record file: whether it is listed, and then its subject as
// stored (left empty for a file that is not listed).
using VisitRecordFile = std::function<void(bool listed, const QString& storedSubject, const QString& name)>;

// Searches the record files of 'folder' (with its trailing separator) for 'rule',
// visiting every one of them in the order of the folder's listing, with the answer
// reading each file afresh would give. A file the table holds, read from this folder,
// whose stamp is settled now and the same as when its row was read (the rule the
// refresh goes by), is matched on the row's searchable copy; every other file is read:
// on worker threads where its shape is the plain one, else here in its turn, the
// general way, whose errors (RunError) end the search. Without 'table' every file is
// read. 'waiting' runs between files and while a worker's answer is awaited. 'nowMs' 0
// takes the clock's time for settling the stamps. 'changedNames', where the folder
// watcher vouches for them, are the only files that may differ from their rows since the
// table was last read (changedNamesSoFar()): any other file the table holds answers from
// its row without being looked at.
void searchRecordFiles(const QString& folder, const SearchRule& rule, const RecordTable* table,
                       const VisitRecordFile& visit, const std::function<void()>& waiting, qint64 nowMs = 0,
                       const QSet<QString>* changedNames = nullptr);

} // namespace quenlark
