#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include "base/FileAccess.h"
#include "text/FoldedRecord.h"
#include "text/TopicLine.h"

#include <vector>

namespace quenlark {

// What identifies the version of a record file that was read: when all of it is the
// same again, the file holds what was read. 'known' is false for rows that did not
// come from a file, or whose file was changed too close to the moment it was read for
// its time stamps to tell a later change apart; such rows are always read again.
struct FileStamp : FileVersion
{
    bool known = false;
    bool operator==(const FileStamp&) const = default;
};

// One row of the table: the file name, the record's texts in folded form (FoldedRecord:
// the searchable copy and what the folding took away), and the stamp of the file they
// came from.
struct TableRecord : FoldedRecord
{
    QString fileName;
    FileStamp stamp;

    // A record in table form from its texts as stored.
    static TableRecord fromTexts(const QString& fileName, const QString& subject, const QString& body);
    // The same from the bytes of its two fields (see FoldedRecord::fromCodedFields).
    static bool fromCodedFields(TableRecord& out, const QString& fileName, QByteArrayView subject,
                                QByteArrayView body, Coding coding);
};

// All records of the data folder in memory, a fixed 32000 rows allocated once. Rows are
// filled from row 0 without gaps; the first empty file name ends the records. Every row
// carries its folded searchable copy, made once when the row is stored, so a search
// never folds the table again.
class RecordTable
{
public:
    static constexpr int Capacity = 32000;

    RecordTable();

    // Empties every cell of every row.
    void clear();
    // Stores a record in row 'row' (0-based). Throws RunError 9 past the last row.
    void setRow(int row, const QString& fileName, const QString& subject, const QString& body);
    // The same for a record already in table form (its searchable copy made).
    void setRecord(int row, TableRecord record);
    // Replaces every row at once (at most Capacity of them). 'unchangedFrom', when given,
    // tells for each new row the old row it is unchanged from, or -1 for a row read anew;
    // the topic order is then kept in step instead of sorted again.
    void replaceAll(std::vector<TableRecord> records, const std::vector<int>& unchangedFrom = {});
    // Moves a row's record out, to be handed back through replaceAll.
    TableRecord takeRecord(int row) { return std::move(m_rows[std::size_t(row)]); }

    const QString& fileName(int row) const { return m_rows[std::size_t(row)].fileName; }
    // The texts exactly as read, tildes kept.
    QString subject(int row) const { return m_rows[std::size_t(row)].subject(); }
    QString body(int row) const { return m_rows[std::size_t(row)].body(); }
    // The folded searchable form of the row's subject and body.
    QByteArrayView searchable(int row) const { return QByteArrayView(m_rows[std::size_t(row)].searchable); }
    const TableRecord& record(int row) const { return m_rows[std::size_t(row)]; }

    // Number of filled rows: the index of the first empty file name.
    int count() const { return m_count; }

    // The topic-list entry of a filled row.
    QString topicLine(int row) const;
    // The filled rows in the order of their topic-list entries (topicLessThan), which is
    // the order of the list showing them: sorted once when first asked after a change,
    // and kept in step by replaceAll without sorting again.
    const std::vector<int>& topicOrder() const;
    // The topic-list entries of the filled rows in topic order: of every row, or of the
    // rows flagged in 'listed' (one flag per row) when given.
    TopicLines topicLines(const std::vector<char>* listed = nullptr) const;

    // Changes with every change of a cell, so that what is derived from the table (the
    // topic list showing it) knows when it is stale.
    quint64 generation() const { return m_generation; }

    // The folder the rows were read from, kept by whoever reads them.
    const QString& sourceFolder() const { return m_sourceFolder; }
    void setSourceFolder(const QString& folder) { m_sourceFolder = folder; }

private:
    void appendTopicLine(int row, QString& text) const;
    bool followTopicOrder(const std::vector<int>& unchangedFrom, int oldCount);

    std::vector<TableRecord> m_rows;
    int m_count = 0;
    quint64 m_generation = 1;
    mutable std::vector<int> m_topicOrder;
    mutable quint64 m_topicOrderGeneration = 0; // the generation m_topicOrder belongs to
    mutable std::vector<int> m_topicRank;       // each row's place in m_topicOrder
    mutable quint64 m_topicRankGeneration = 0;
    QString m_sourceFolder;
};

} // namespace quenlark
