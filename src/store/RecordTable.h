#pragma once

#include <QString>
#include <vector>

namespace quenlark {

// All records of the data folder in memory: three parallel columns (file name, subject,
// body, the texts exactly as read, tildes kept) of a fixed 32000 rows, allocated once.
// Rows are filled from row 0 without gaps; the first empty file name ends the records.
class RecordTable
{
public:
    static constexpr int Capacity = 32000;

    RecordTable();

    // Empties every cell of every row.
    void clear();
    // Stores a record in row 'row' (0-based). Throws RunError 9 past the last row.
    void setRow(int row, const QString& fileName, const QString& subject, const QString& body);

    const QString& fileName(int row) const { return m_names[row]; }
    const QString& subject(int row) const { return m_subjects[row]; }
    const QString& body(int row) const { return m_bodies[row]; }

    // Number of filled rows: the index of the first empty file name.
    int count() const { return m_count; }

    // Changes with every change of a cell, so that what is derived from the table
    // (the search's folded copy) knows when it is stale.
    quint64 generation() const { return m_generation; }

private:
    std::vector<QString> m_names;
    std::vector<QString> m_subjects;
    std::vector<QString> m_bodies;
    int m_count = 0;
    quint64 m_generation = 1;
};

} // namespace quenlark
