#pragma once

#include <QByteArray>
#include <QChar>
#include <QDateTime>
#include <QString>

#include "text/ShownText.h"

namespace quenlark {

class Clock;
class DataFolder;
struct TableRecord;

// A record file holds two double-quoted fields, subject and body, each followed by
// CR LF. A field can never hold a double quote, so the user's double quotes are stored
// as "~" and shown again as double quotes (toStoredText, toShownText).
struct StoredRecord
{
    QString subject; // as stored: tildes where the user typed double quotes
    QString body;
};

// The bytes of a record file for texts as the user typed them (the quote rule applied).
QByteArray recordFileBytes(const QString& subject, const QString& body);
// The bytes for texts already in stored form (tildes kept as they are).
QByteArray storedRecordBytes(const StoredRecord& record);

// Parses a record file's bytes; throws RunError 62 when fewer than two fields are there.
StoredRecord parseRecordFile(const QByteArray& bytes, const QString& name);

// A record file's bytes in table form: the texts as the field reader gives them, kept
// compact, with their searchable copy. Files of the shape the program writes are taken
// straight from their bytes. Throws RunError 62 when fewer than two fields are there.
TableRecord tableRecordFromBytes(const QByteArray& bytes, const QString& name);
// A listed file's bytes in table form. A file of the program's making, or of the plain
// shape, reads as tableRecordFromBytes reads it; a file of another making that holds
// fewer than two fields is taken with the fields it has (see parseListedRecord).
TableRecord listedTableRecord(const QByteArray& bytes, const QString& name);

// The longest texts the subject and body boxes take (UTF-16 units, a line break as
// CR LF).
constexpr qint64 kLongestSubject = 50;
constexpr qint64 kLongestBody = 30000;

// The longest record file the program writes, and so the longest it reads: anything
// longer is refused before a byte of it is read (a sparse or planted file cannot fill
// the memory). The worst case is UTF-8 with its byte-order mark (3 bytes) and every
// UTF-16 unit taking three bytes (a character beyond U+FFFF is two units and four bytes;
// a line break two units and two bytes), each field with its two quotes and CR LF:
// 3 + (50 * 3 + 4) + (30000 * 3 + 4) = 90161 bytes.
constexpr qint64 kLargestRecordFile = 3 + (kLongestSubject * 3 + 4) + (kLongestBody * 3 + 4);

// Reads the record file at 'path'. Throws FileNotRead (75), without reading, for a file
// larger than kLargestRecordFile or one that is not an ordinary file.
StoredRecord readRecordFile(const QString& path);
// Writes a record file atomically, replacing a file of that name. Texts as typed. Texts
// that would make a file longer than kLargestRecordFile (possible only for texts that
// did not come from the boxes' typing) are refused with RunError 75 and nothing is
// written, so that no record is saved that could not be read back.
void writeRecordFile(const QString& path, const QString& subject, const QString& body);

// Record numbers: month, day, hour, minute, the year's last digit, second, ".AC" and the
// flag letter ("P" private, "C" not): 09132301855.ACP for 13 Sep 2008, 23:01:55, private.
QChar flagLetter(bool flagged);
QString recordNumberAt(const QDateTime& moment, QChar flag);
// A new record number that names no existing record file of either flag letter: when
// the clock's second is taken, the next free second is used.
QString NewRecordNumber(const Clock& clock, const DataFolder& folder, QChar flag);
// The name of an existing record with another flag letter: the last character changes
// ("09132301855.ACC" flagged is "09132301855.ACP"). A name that already says the flag
// stays as it is; where a new last letter would make it no record name, or the name does
// not end in a flag letter, the letter is added to the end.
QString renamedForFlag(const QString& recordNumber, QChar flag);
// Only an upper-case "P" as the last character means flagged.
bool isFlaggedName(const QString& fileName);

// Whether 'name' can name a record file of the data folder: a bare name (no folder part,
// no NUL, not "." or ".."), not hidden, matching the record pattern. Names taken from the
// topic list or the record number box are checked with it before a file is opened,
// written or deleted, so that no entry, however it was made, reaches outside the folder.
bool isBareRecordName(const QString& name);
// The path of the record file 'name' in 'folder'. Throws RunError 52 (bad file name) for
// a name that isBareRecordName refuses.
QString recordFilePath(const DataFolder& folder, const QString& name);

} // namespace quenlark
