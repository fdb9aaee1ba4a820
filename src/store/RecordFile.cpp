#include "store/RecordFile.h"

#include "base/Clock.h"
#include "base/DataFolder.h"
#include "text/FieldReader.h"
#include "base/FileAccess.h"
#include "base/FileListing.h"
#include "base/RunError.h"
#include "text/Text8Bit.h"
#include "store/ListedRecord.h"
#include "store/RecordTable.h"

#include <QDir>
#include <QFileInfo>

#include <type_traits>

namespace quenlark {

QByteArray storedRecordBytes(const StoredRecord& record)
{
    const QString text =
        u'"' + record.subject + QStringLiteral("\"\r\n\"") + record.body + QStringLiteral("\"\r\n");
    return encode8Bit(text);
}

QByteArray recordFileBytes(const QString& subject, const QString& body)
{
    return storedRecordBytes({toStoredText(subject), toStoredText(body)});
}

StoredRecord parseRecordFile(const QByteArray& bytes, const QString& name)
{
    FieldReader reader(decode8Bit(bytes), name);
    StoredRecord record;
    record.subject = reader.next();
    record.body = reader.next();
    return record;
}

StoredRecord readRecordFile(const QString& path)
{
    return parseRecordFile(readWholeFile(path, kLargestRecordFile), QFileInfo(path).fileName());
}

void writeRecordFile(const QString& path, const QString& subject, const QString& body)
{
    const QByteArray bytes = recordFileBytes(subject, body);
    if (bytes.size() > kLargestRecordFile)
        throw RunError(RunError::PathFileAccessError,
                       QStringLiteral("Path/File access error: ") + QDir::toNativeSeparators(path) +
                           QStringLiteral(" would be too large (") + QString::number(bytes.size()) +
                           QStringLiteral(" bytes; at most ") + QString::number(kLargestRecordFile) +
                           QStringLiteral(" are read); it was not written"));
    writeWholeFile(path, bytes);
}

QChar flagLetter(bool flagged)
{
    return flagged ? u'P' : u'C';
}

QString recordNumberAt(const QDateTime& moment, QChar flag)
{
    const QString date = moment.toString(QStringLiteral("MM-dd-yyyy"));
    const QString time = moment.toString(QStringLiteral("HH:mm:ss"));
    return date.mid(0, 2) + date.mid(3, 2) + time.mid(0, 2) + time.mid(3, 2) + date.right(1) + time.right(2) +
           QStringLiteral(".AC") + flag;
}

static bool recordNameTaken(const DataFolder& folder, const QString& name)
{
    // Either flag letter, in either letter case (files may come from elsewhere).
    const QString stem = name.left(name.size() - 3);
    for (const char* ext : {"ACP", "ACC", "acp", "acc"}) {
        // A link holds the name too, even one that leads nowhere.
        const QFileInfo info(folder.filePath(stem + QLatin1String(ext)));
        if (info.exists() || info.isSymLink())
            return true;
    }
    return false;
}

QString NewRecordNumber(const Clock& clock, const DataFolder& folder, QChar flag)
{
    QDateTime moment = clock.now();
    // Names repeat every ten years; a full decade of seconds bounds the search.
    for (int i = 0; i < 10 * 366 * 24 * 3600; ++i, moment = moment.addSecs(1)) {
        const QString name = recordNumberAt(moment, flag);
        if (!recordNameTaken(folder, name))
            return name;
    }
    return recordNumberAt(clock.now(), flag);
}

QString renamedForFlag(const QString& recordNumber, QChar flag)
{
    // A name whose flag already says so keeps it: a name of another making that ends in
    // neither letter (a sync tool's "(conflicted copy).ac") is saved under itself.
    if (isFlaggedName(recordNumber) == (flag == u'P'))
        return recordNumber;
    static const QString flagLetters = QStringLiteral("PCpc");
    const QString replaced = recordNumber.left(recordNumber.size() - 1) + flag;
    if (!recordNumber.isEmpty() && flagLetters.contains(recordNumber.back()) && isBareRecordName(replaced))
        return replaced;
    // Giving the name another last letter would take it out of the records ("x.ac"
    // flagged is not "x.aP"): the letter goes after it instead.
    return recordNumber + flag;
}

bool isFlaggedName(const QString& fileName)
{
    return fileName.endsWith(u'P');
}

bool isBareRecordName(const QString& name)
{
    if (name.isEmpty() || name.startsWith(u'.') || name.contains(u'/') || name.contains(QChar(0)))
        return false;
#ifdef Q_OS_WIN
    if (name.contains(u'\\') || name.contains(u':'))
        return false;
#endif
    static const FilePattern records = FilePattern::records();
    return records.matches(name);
}

QString recordFilePath(const DataFolder& folder, const QString& name)
{
    if (!isBareRecordName(name))
        throw RunError(RunError::BadFileName, QStringLiteral("Bad file name: ") + name);
    return folder.filePath(name);
}

namespace {

// Where the two fields of a record file of the plain shape the program writes end:
// "subject" CR LF "body" (anything after the body's closing quote is never read).
// Read by the field reader, such a text gives exactly the fields [1, q1) and
// [q1 + 4, q2). No answer for any other shape.
template <typename View> bool plainFieldEnds(View text, qsizetype& q1, qsizetype& q2)
{
    // The same code reads bytes and UTF-16 text: each character is made of the view's own
    // character type.
    using Char = std::remove_cvref_t<decltype(text[0])>;
    const Char quote(u'"'), cr(u'\r'), lf(u'\n');
    if (text.size() < 5 || text[0] != quote)
        return false;
    q1 = text.indexOf(quote, 1);
    if (q1 < 0 || q1 + 4 > text.size() || text[q1 + 1] != cr || text[q1 + 2] != lf || text[q1 + 3] != quote)
        return false;
    q2 = text.indexOf(quote, q1 + 4);
    return q2 >= 0;
}

TableRecord fromTexts(const QString& name, const QString& subject, const QString& body)
{
    return TableRecord::fromTexts(name, subject, body);
}

} // namespace

TableRecord tableRecordFromBytes(const QByteArray& bytes, const QString& name)
{
    qsizetype q1 = 0, q2 = 0;
    if (plainFieldEnds(QByteArrayView(bytes), q1, q2)) {
        // ASCII fields read as themselves whatever the rest of the file holds; a file
        // that is all UTF-8 reads as UTF-8, any other as Windows-1252 (as decode8Bit
        // reads it). Either way the fields are folded straight from their bytes. (The
        // bytes before and between the fields are ASCII, so the file is UTF-8 when its
        // fields and what follows the body are.)
        const QByteArrayView subject(bytes.constData() + 1, q1 - 1);
        const QByteArrayView body(bytes.constData() + q1 + 4, q2 - q1 - 4);
        // The fields are tried as UTF-8 first (ASCII reads alike); they hold all but a
        // few bytes of the file, the rest is checked apart.
        TableRecord record;
        if (TableRecord::fromCodedFields(record, name, subject, body, TableRecord::Coding::Utf8) &&
            isValidUtf8(bytes.constData() + q2, bytes.size() - q2))
            return record;
        if (!isValidUtf8(bytes.constData(), bytes.size()) &&
            TableRecord::fromCodedFields(record, name, subject, body, TableRecord::Coding::Windows1252))
            return record;
        // UTF-8 beyond what is folded straight from bytes (characters beyond U+FFFF):
        // decoded as the reader decodes it, the fields taken in place.
        const QString text = decode8Bit(bytes);
        if (plainFieldEnds(QStringView(text), q1, q2))
            return fromTexts(name, text.mid(1, q1 - 1), text.mid(q1 + 4, q2 - q1 - 4));
    }
    const StoredRecord record = parseRecordFile(bytes, name);
    return fromTexts(name, record.subject, record.body);
}

TableRecord listedTableRecord(const QByteArray& bytes, const QString& name)
{
    qsizetype q1 = 0, q2 = 0;
    if (isProgramMadeName(name) || plainFieldEnds(QByteArrayView(bytes), q1, q2))
        return tableRecordFromBytes(bytes, name);
    const StoredRecord record = parseListedRecord(bytes, name);
    return fromTexts(name, record.subject, record.body);
}

} // namespace quenlark
