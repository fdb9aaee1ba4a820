// The matching rule without windows: the folded byte form must find exactly what the
// folded texts find, and the table's folded copy must follow the table.
#include "text/CaseFold.h"
#include "text/Matching.h"
#include "search/SearchIndex.h"
#include "search/SearchRule.h"
#include "text/FoldedText.h"
#include "search/FileTerm.h"
#include "text/Text8Bit.h"
#include <QUtf8StringView>
#include "store/RecordFile.h"
#include "store/RecordTable.h"

#include <QRandomGenerator>
#include <QTest>

using namespace quenlark;

namespace {

// The rule written out plainly on texts: tildes in the record become double quotes,
// empty terms the filler, case folded one for one, AND only with two real terms.
bool referenceListed(QString subject, QString body, QString first, QString second, bool andChosen)
{
    // After this no field holds a tilde, so a term containing one can never match: "~hi~" finds
    // nothing in "say ~hi~", while "\"HI\"" finds it.
    subject.replace(u'~', u'"');
    body.replace(u'~', u'"');
    // Empty terms take the filler, as the search does; nothing in this reference depends on what
    // that value is.
    const QString filler = blankTermFiller();
    if (first.isEmpty())
        first = filler;
    if (second.isEmpty())
        second = filler;
    // Each field is folded and searched on its own, so a term never matches across the end of the
    // subject and the start of the body.
    auto hit = [&](const QString& term) {
        const QString t = foldCase(term);
        return foldCase(subject).contains(t) || foldCase(body).contains(t);
    };
    // AND applies only with two real terms: AND with "tea" and an empty second box is evaluated as
    // "tea" OR the filler.
    const bool isAnd = andChosen && first != filler && second != filler;
    return isAnd ? hit(first) && hit(second) : hit(first) || hit(second);
}

// Texts from a small alphabet that is rich in case pairs, characters whose upper case
// is longer or of another length in bytes, surrogate pairs, tildes and quotes.
QString randomText(QRandomGenerator& rng, int maxLength)
{
    static const QStringList pieces = {
        QStringLiteral("a"),          QStringLiteral("A"),          QStringLiteral("b"),
        QStringLiteral("é"),          QStringLiteral("É"),          QStringLiteral("ß"),
        QStringLiteral("ẞ"),          QStringLiteral("ı"),          QStringLiteral("I"),
        QStringLiteral("i"),          QStringLiteral("ſ"),          QStringLiteral("s"),
        QStringLiteral("ﬁ"),          QStringLiteral("ɐ"),          QStringLiteral("Ɐ"),
        QStringLiteral("~"),          QStringLiteral("\""),         QStringLiteral(" "),
        QStringLiteral("\r\n"),       QStringLiteral("\U0001D538"), QStringLiteral("\U00010428"),
        QStringLiteral("\U00010400"), QStringLiteral("µ"),
    };
    QString out;
    // The length is drawn from 0 to maxLength inclusive, so empty texts occur; a "\r\n" piece adds
    // two units at once.
    const int n = int(rng.bounded(maxLength + 1));
    for (int i = 0; i < n; ++i)
        out += pieces.at(int(rng.bounded(int(pieces.size()))));
    return out;
}

// A term: mostly a piece of one of the texts (of up to 'longest' characters), sometimes
// random.
QString randomTerm(QRandomGenerator& rng, const QString& a, const QString& b, int longest = 4)
{
    // Either source text, with even odds.
    const QString& from = rng.bounded(2) ? a : b;
    // A quarter of the time, or whenever the chosen text is empty, a random text of up to three
    // pieces is used instead, and it may itself be empty.
    if (rng.bounded(4) == 0 || from.isEmpty())
        return randomText(rng, 3);
    const int start = int(rng.bounded(int(from.size())));
    // mid clips at the end of the text, so terms near the end come out shorter, and a start inside
    // a surrogate pair yields a lone half.
    return from.mid(start, 1 + int(rng.bounded(longest)));
}

} // namespace

// Runs without a GUI application; each test compares one of the fast paths of the search with a
// plain reference on texts.
class SearchRuleTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void ruleAgreesWithFoldedTexts();
    void longAsciiRuns();
    void plainFilesAgreeWithReading();
    void plainFileCases_data();
    void plainFileCases();
    void utf8CheckAgreesWithReader();
    void everyFolderFoldsAlike_data();
    void everyFolderFoldsAlike();
    void indexAgreesWithRule_data();
    void indexAgreesWithRule();
    void finderFindsTheFirstOccurrence_data();
    void finderFindsTheFirstOccurrence();
    void indexFollowsTheTable();
    void findPosition_data();
    void findPosition();
};

// 20000 random records and term pairs; the first term is empty one time in five and the second one
// time in three.
void SearchRuleTest::ruleAgreesWithFoldedTexts()
{
    // A fixed seed, so a failing case comes back on every run.
    QRandomGenerator rng(4711);
    // One scratch buffer is passed to every call, so whatever the previous record left in it must
    // not change the next answer.
    QByteArray scratch;
    int listed = 0;
    for (int i = 0; i < 20000; ++i) {
        const QString subject = randomText(rng, 6);
        const QString body = randomText(rng, 12);
        const QString first = rng.bounded(5) ? randomTerm(rng, subject, body) : QString();
        const QString second = rng.bounded(3) ? randomTerm(rng, body, subject) : QString();
        const bool andChosen = rng.bounded(2);
        const SearchRule rule(first, second, andChosen);
        const bool expected = referenceListed(subject, body, first, second, andChosen);
        listed += expected;
        QVERIFY2(rule.matches(subject, body, scratch) == expected,
                 qPrintable(QStringLiteral("[%1|%2] terms [%3] [%4] and=%5")
                                .arg(subject, body, first, second)
                                .arg(andChosen)));
    }
    // More than 2000 and fewer than 18000 listed records show that both answers occurred often.
    QVERIFY(listed > 2000 && listed < 18000); // both outcomes were tried
}

void SearchRuleTest::longAsciiRuns()
{
    // Every ASCII character, at every alignment, in runs long enough for the fast path,
    // with a non-ASCII character now and then.
    QString ascii;
    // Codes 1 to 127; code 0 is left out.
    for (char16_t c = 1; c < 128; ++c)
        ascii += QChar(c);
    QByteArray scratch;
    for (int shift = 0; shift < 9; ++shift) {
        // Every body is 256 units long: shift x's, the 127 ASCII codes, é, the ASCII run without
        // its first shift codes, and ß; with shift 3 that is 3 + 127 + 1 + 124 + 1.
        const QString body =
            QString(shift, u'x') + ascii + QStringLiteral("é") + ascii.mid(shift) + QStringLiteral("ß");
        for (int at = 0; at + 3 <= body.size(); ++at) {
            // Terms of 1 to 9 units start at every position and are lowercased, so their case
            // differs from the capitals in the body.
            const QString term = body.mid(at, 1 + at % 9).toLower();
            // The second box is empty here, and the reference gets the same empty box.
            const SearchRule rule(term, QString(), false);
            QVERIFY2(rule.matches(QString(), body, scratch) ==
                         referenceListed(QString(), body, term, QString(), false),
                     qPrintable(QStringLiteral("shift %1 at %2").arg(shift).arg(at)));
        }
        // The whole folded text as the reference folds it.
        scratch.resize(0);
        // The body is passed as subject and an empty body follows, so the expected bytes are the
        // folded text, a tilde closing the subject and a tilde closing the empty body.
        appendSearchable(scratch, body, QString());
        QString reference = foldCase(body);
        reference.replace(u'~', u'"');
        // Decoding the bytes as UTF-8 is a fair comparison here because é and ß are single UTF-16
        // units written as two-byte sequences and the rest is ASCII.
        QCOMPARE(QString::fromUtf8(scratch), reference + QStringLiteral("~~"));
    }
}

void SearchRuleTest::plainFilesAgreeWithReading()
{
    // Whatever the shortcut for plain record files answers, reading the file the general
    // way must give the same; files of other shapes get no answer from it.
    QRandomGenerator rng(2718);
    QByteArray scratch;
    int answered = 0;
    int declined = 0;
    // Fragments inserted at a random place to break a record file's shape.
    const QList<QByteArray> shapes = {"", "\"", "x", "  ", "\r\n", "\n", ",", "\"\r\n\"", "\"\"", "é"};
    for (int i = 0; i < 20000; ++i) {
        // As generated (mostly UTF-8 files), ASCII only, or Windows-1252 characters only.
        const int kind = int(rng.bounded(3));
        static const QString windows1252 = QStringLiteral("éÉßµ€Šžÿ");
        QString subject = randomText(rng, 8);
        QString body = randomText(rng, 30);
        for (QString* t : {&subject, &body}) {
            for (QChar& c : *t) {
                if (kind > 0 && c.unicode() >= 0x80 && !c.isSurrogate())
                    c = kind == 1 ? QChar(u'z') : windows1252.at(int(rng.bounded(int(windows1252.size()))));
            }
            // Surrogates are skipped by the replacement loop and removed here, so kinds 1 and 2
            // hold no half pairs.
            if (kind > 0) // what is left of pairs
                t->removeIf([](QChar c) { return c.isSurrogate(); });
        }
        // Record files hold each field between double quotes, as the hand-built files in this test
        // show, so quotes are taken out of the texts and damage comes only from inserted shapes.
        subject.remove(u'"');
        body.remove(u'"');
        QByteArray bytes = storedRecordBytes({subject, body});
        // One file in four is damaged; the final check needs more than 1000 files to be declined.
        if (rng.bounded(4) == 0) // damage the shape somewhere
            bytes.insert(int(rng.bounded(int(bytes.size()) + 1)),
                         shapes.at(int(rng.bounded(int(shapes.size())))));
        const QString first = rng.bounded(5) ? randomTerm(rng, subject, body) : QString();
        const QString second = rng.bounded(2) ? randomTerm(rng, body, subject) : QString();
        const bool andChosen = rng.bounded(2);
        const SearchRule rule(first, second, andChosen);
        QString shortcutSubject;
        // An empty optional means the shortcut declined the bytes; such files are only counted.
        const std::optional<bool> shortcut = rule.matchesPlainFile(bytes, shortcutSubject, scratch);
        if (!shortcut) {
            ++declined;
            continue;
        }
        ++answered;
        // The reference: the general reader's subject and body, searched with the ordinary
        // matches.
        const StoredRecord read = parseRecordFile(bytes, QStringLiteral("x.acc"));
        const QString what =
            QStringLiteral("file [%1] terms [%2] [%3]").arg(QString::fromLatin1(bytes), first, second);
        // Whenever the shortcut answers, its answer must equal the search of the fields as read.
        QVERIFY2(*shortcut == rule.matches(read.subject, read.body, scratch), qPrintable(what));
        // The subject the shortcut fills is compared only when it answers true.
        if (*shortcut)
            QVERIFY2(shortcutSubject == read.subject, qPrintable(what));
    }
    // Files after a byte-order mark are answered too; damaged shapes are not.
    QVERIFY2(answered > 15000 && declined > 1000,
             qPrintable(QStringLiteral("%1 %2").arg(answered).arg(declined)));
}

void SearchRuleTest::plainFileCases_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::addColumn<bool>("andChosen");
    QTest::addColumn<bool>("listed");

    // A record file of stored fields in one of the encodings the reader takes.
    enum Bytes { Ascii, Utf8, Utf8Marked, Windows1252 };
    // Builds the subject and the body, each between double quotes and each followed by CRLF, then
    // encodes the whole text.
    auto file = [](Bytes kind, const QString& subject, const QString& body) {
        const QString text = u'"' + subject + QStringLiteral("\"\r\n\"") + body + QStringLiteral("\"\r\n");
        QByteArray bytes;
        if (kind == Windows1252) {
            // A row whose text has no Windows-1252 form stops the run at once instead of testing
            // other bytes.
            if (!encodeWindows1252(text, bytes))
                qFatal("not Windows-1252");
        } else {
            // Utf8Marked puts the UTF-8 byte order mark before the text.
            bytes = (kind == Utf8Marked ? QByteArray("\xEF\xBB\xBF") : QByteArray()) + text.toUtf8();
        }
        if (kind == Ascii && !QUtf8StringView(bytes).isValidUtf8())
            qFatal("not ASCII");
        return bytes;
    };
    struct Row
    {
        const char* tag;
        QByteArray bytes;
        QString first, second;
        bool andChosen, listed;
    };
    // An empty term, for a box left empty.
    const QString none;
    // The rows with "kÄ±wi" show the reader's choice: alone, those Windows-1252 bytes are valid
    // UTF-8 and read as "kıwi", so KIWI is found; with " é" added they are not valid UTF-8, are
    // read as Windows-1252, and KIWI is not found.
    const QList<Row> rows = {
        {"ASCII, other letter case", file(Ascii, u"Garden"_qs, u"in the gARDen"_qs), u"GarDEN"_qs, none,
         false, true},
        {"ASCII, at the subject's very start", file(Ascii, u"kiwi pie"_qs, u"x"_qs), u"KIWI"_qs, none, false,
         true},
        {"ASCII, at the body's very end", file(Ascii, u"x"_qs, u"apple kiwi"_qs), u"kiwi"_qs, none, false,
         true},
        {"ASCII, whole field", file(Ascii, u"kiwi"_qs, u""_qs), u"kiwi"_qs, none, false, true},
        {"ASCII, a term longer than every field", file(Ascii, u"kiw"_qs, u"iwi"_qs), u"kiwi"_qs, none, false,
         false},
        {"no match across the fields", file(Ascii, u"ab"_qs, u"cd"_qs), u"bc"_qs, none, false, false},
        {"no match across the line break between fields", file(Ascii, u"ab"_qs, u"cd"_qs), u"b\r\nc"_qs, none,
         false, false},
        {"a line break within the body", file(Ascii, u"x"_qs, u"ab\r\ncd"_qs), u"B\r\nC"_qs, none, false,
         true},
        {"a double quote finds a tilde", file(Ascii, u"say ~hi~"_qs, u""_qs), u"\"HI\""_qs, none, false,
         true},
        {"a tilde finds nothing", file(Ascii, u"say ~hi~"_qs, u""_qs), u"~hi~"_qs, none, false, false},
        {"UTF-8, accents in other case", file(Utf8, u"Grüße"_qs, u"ÉTÉ à Łódź"_qs), u"été À łÓDŹ"_qs, none,
         false, true},
        {"UTF-8, accented term, ASCII text", file(Ascii, u"ete"_qs, u"ETE"_qs), u"été"_qs, none, false,
         false},
        {"UTF-8, accented term at the body's end", file(Utf8, u"x"_qs, u"bonne ANNÉE"_qs), u"année"_qs, none,
         false, true},
        {"UTF-8, accented term at the subject's start", file(Utf8, u"Éclair au café"_qs, u"x"_qs),
         u"éCLAIR"_qs, none, false, true},
        {"UTF-8, ß finds only ß", file(Utf8, u"STRASSE"_qs, u"Straße"_qs), u"straße"_qs, none, false, true},
        {"UTF-8, ss does not find ß", file(Utf8, u"x"_qs, u"Straße"_qs), u"strasse"_qs, none, false, false},
        {"UTF-8, capital sharp s is another letter", file(Utf8, u"x"_qs, u"STRAẞE"_qs), u"straße"_qs, none,
         false, false},
        {"UTF-8, long s reads as S", file(Utf8, u"x"_qs, u"ſtraße"_qs), u"STRAßE"_qs, none, false, true},
        {"UTF-8, long s within a run", file(Utf8, u"x"_qs, u"Meſſe"_qs), u"messe"_qs, none, false, true},
        {"UTF-8, dotless i reads as I", file(Utf8, u"x"_qs, u"kıwı"_qs), u"KIWI"_qs, none, false, true},
        {"UTF-8, dotless i beside an accent", file(Utf8, u"x"_qs, u"ılé"_qs), u"ILÉ"_qs, none, false, true},
        {"UTF-8, a pair in other case", file(Utf8, u"x"_qs, QStringLiteral("a\U00010428b")),
         QStringLiteral("A\U00010400B"), none, false, true},
        {"UTF-8, a pair and no match", file(Utf8, u"x"_qs, QStringLiteral("a\U00010428b")),
         QStringLiteral("A\U00010401B"), none, false, false},
        {"UTF-8, half a pair ends the term", file(Utf8, u"x"_qs, QStringLiteral("a\U00010428b")),
         QStringLiteral("A\U00010400").left(2), none, false, true},
        {"UTF-8 after a mark", file(Utf8Marked, u"Ωmega"_qs, u"Łódź"_qs), u"ŁÓD"_qs, none, false, true},
        {"UTF-8 after a mark, a mark inside the subject", file(Utf8Marked, u"\uFEFFΩmega"_qs, u"x"_qs),
         u"omega"_qs, u"ωMEGA"_qs, false, true},
        {"Windows-1252, accents in other case", file(Windows1252, u"Müller"_qs, u"naïve"_qs), u"MÜLLER"_qs,
         none, false, true},
        {"Windows-1252, at the body's end", file(Windows1252, u"x"_qs, u"déjà vu ÿ"_qs), u"Ÿ"_qs, none, false,
         true},
        {"Windows-1252, € and curly quotes", file(Windows1252, u"x"_qs, u"12 € “dit”"_qs), u"€ “DIT"_qs, none,
         false, true},
        {"Windows-1252 bytes that are UTF-8 read as UTF-8", file(Windows1252, u"x"_qs, u"kÄ±wi"_qs),
         u"KIWI"_qs, none, false, true},
        {"Windows-1252, bytes of a dotless i in UTF-8", file(Windows1252, u"x"_qs, u"kÄ±wi é"_qs), u"KIWI"_qs,
         none, false, false},
        {"Windows-1252, bytes that look like UTF-8", file(Windows1252, u"é"_qs, u"Ã© ö"_qs), u"é"_qs, none,
         false, true},
        {"accented term only", file(Windows1252, u"x"_qs, u"Öl"_qs), u"ö"_qs, none, false, true},
        {"AND, both terms", file(Utf8, u"Café"_qs, u"crème brûlée"_qs), u"CAFÉ"_qs, u"BRÛLÉE"_qs, true, true},
        {"AND, one term missing", file(Utf8, u"Café"_qs, u"crème"_qs), u"café"_qs, u"thé"_qs, true, false},
        {"OR, the second term only", file(Windows1252, u"Café"_qs, u"crème"_qs), u"thé"_qs, u"CRÈME"_qs,
         false, true},
        {"AND with an empty box is OR", file(Ascii, u"tea"_qs, u"x"_qs), u"tea"_qs, none, true, true},
        {"two empty boxes find nothing", file(Ascii, u"tea"_qs, u"x"_qs), none, none, false, false},
    };
    for (const Row& r : rows)
        QTest::newRow(r.tag) << r.bytes << r.first << r.second << r.andChosen << r.listed;
}

void SearchRuleTest::plainFileCases()
{
    // The bytes of a record file, searched where they stand, give what reading the file
    // and searching its fields gives; the subject shown is the one read.
    QFETCH(QByteArray, bytes);
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(bool, andChosen);
    QFETCH(bool, listed);
    const SearchRule rule(first, second, andChosen);
    QByteArray scratch;
    // The reference: the fields as the general reader reads them, searched with the ordinary
    // matches.
    const StoredRecord read = parseRecordFile(bytes, QStringLiteral("00000000001.ACC"));
    QCOMPARE(rule.matches(read.subject, read.body, scratch), listed);
    QString subject;
    const std::optional<bool> answer = rule.matchesPlainFile(bytes, subject, scratch);
    // Every row here is a well-formed file, so the shortcut must give an answer for each of them.
    QVERIFY(answer.has_value());
    QCOMPARE(*answer, listed);
    // The subject is compared only for listed rows.
    if (listed)
        QCOMPARE(subject, read.subject);
}

void SearchRuleTest::utf8CheckAgreesWithReader()
{
    // The quick check of UTF-8 takes exactly what the reader takes for UTF-8: bytes from
    // every class of lead and continuation byte, at every place of a sixteen-byte block.
    static const QByteArray classes(
        "a\x7F\x80\x8F\x90\x9F\xA0\xBF\xC0\xC1\xC2\xC3\xDF\xE0\xE2\xEC\xED\xEE\xEF"
        "\xF0\xF1\xF4\xF5\xF8\xFF");
    static const QList<QByteArray> characters = {"\xC3\xA9",     "\xE2\x82\xAC", "\xF0\x9D\x94\xB8",
                                                 "\xED\x9F\xBF", "\xEE\x80\x80", "\xF4\x8F\xBF\xBF",
                                                 "\xEF\xBB\xBF"};
    // A fixed seed, so failures come back on every run.
    QRandomGenerator rng(16);
    int valid = 0;
    for (int i = 0; i < 50000; ++i) {
        // Starts from 0 to 39 x bytes and inserts up to five pieces anywhere, which can split an
        // earlier multi-byte piece.
        QByteArray bytes(int(rng.bounded(40)), 'x');
        const int pieces = int(rng.bounded(6));
        for (int k = 0; k < pieces; ++k) {
            const int at = int(rng.bounded(int(bytes.size()) + 1));
            // One piece in three is a single byte from the class list; the others come whole from
            // the characters list.
            if (rng.bounded(3) == 0)
                bytes.insert(at, classes.at(int(rng.bounded(int(classes.size())))));
            else
                bytes.insert(at, characters.at(int(rng.bounded(int(characters.size())))));
        }
        // Qt's own UTF-8 check is the reference for what the reader takes.
        const bool expected = QUtf8StringView(bytes).isValidUtf8();
        valid += expected;
        // On failure the input is printed as hex bytes.
        QVERIFY2(isValidUtf8(bytes.constData(), bytes.size()) == expected, bytes.toHex(' ').constData());
    }
    // More than 10000 and fewer than 40000 valid inputs show that both answers occurred often.
    QVERIFY(valid > 10000 && valid < 40000); // both answers were tried
}

// Every place that folds letter case (the text search, the searchable copy, a record
// kept in folded form from its texts or straight from its bytes, and the search of a
// record file's bytes) must fold each character to the same one: its simple upper case,
// one for one, a pair as one character. Each row runs a block of characters through all
// of them.
void SearchRuleTest::everyFolderFoldsAlike_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to"); // exclusive
    QTest::newRow("ASCII") << 0x20 << 0x80;
    QTest::newRow("Latin-1 and Windows-1252") << 0x80 << 0x100;
    QTest::newRow("two-byte UTF-8") << 0x100 << 0x800;
    QTest::newRow("three-byte UTF-8") << 0x800 << 0x10000;
    // This block and the next lie beyond U+FFFF, so every character in them is a surrogate pair in
    // UTF-16.
    QTest::newRow("pairs: Deseret, Osage, Old Hungarian") << 0x10400 << 0x10D00;
    QTest::newRow("pairs: Adlam, mathematical letters") << 0x1D400 << 0x1E960;
}

void SearchRuleTest::everyFolderFoldsAlike()
{
    QFETCH(int, from);
    QFETCH(int, to);
    // The folded bytes of a folded text as the searchable copy writes them: each UTF-16
    // unit as its own 1-3 byte sequence, "~" as the double quote it stands for.
    auto unitBytes = [](const QString& folded) {
        // Each UTF-16 unit is encoded on its own, so a surrogate becomes a three-byte sequence
        // rather than part of a four-byte one; é (0xE9) becomes 0xC3 0xA9.
        QByteArray out;
        for (const QChar q : folded) {
            const char16_t u = q.unicode() == u'~' ? u'"' : q.unicode();
            if (u < 0x80) {
                out.append(char(u));
            } else if (u < 0x800) {
                out.append(char(0xC0 | (u >> 6))).append(char(0x80 | (u & 0x3F)));
            } else {
                out.append(char(0xE0 | (u >> 12)))
                    .append(char(0x80 | ((u >> 6) & 0x3F)))
                    .append(char(0x80 | (u & 0x3F)));
            }
        }
        return out;
    };
    QByteArray scratch;
    int checked = 0;
    for (int c = from; c < to; ++c) {
        const auto code = char32_t(c);
        // Surrogate code points, noncharacters and the double quote are skipped.
        if (QChar::isSurrogate(code) || QChar::isNonCharacter(code) || c == '"')
            continue;
        const QString ch = QString::fromUcs4(&code, 1);
        const char32_t upper = QChar::toUpper(code);
        // The simple upper case is used only when it needs a surrogate pair exactly when the
        // character does; otherwise the character folds to itself, so the folded text keeps the
        // number of units.
        const char32_t want =
            QChar::requiresSurrogates(upper) == QChar::requiresSurrogates(code) ? upper : code;
        const QString folded = QString::fromUcs4(&want, 1);
        const QByteArray name = QByteArray::number(c, 16);
        // foldCharacter, foldCase on a one-character string and, for characters without
        // surrogates, the foldedUnits table must all give the same character.
        QCOMPARE(foldCharacter(code), want);
        QVERIFY2(foldCase(ch) == folded, name);
        if (!QChar::requiresSurrogates(code))
            QVERIFY2(foldedUnits()[code] == want, name);

        // The searchable copy, and a record kept in folded form from its texts.
        const QString subject = QStringLiteral("ab") + ch + QStringLiteral("cd");
        // The expected searchable copy: folded subject, a tilde, folded body, a tilde.
        const QByteArray searchable = unitBytes(foldCase(subject)) + '~' + unitBytes(folded) + '~';
        QByteArray appended;
        appendSearchable(appended, subject, ch);
        QVERIFY2(appended == searchable, name);
        // fromTexts must build the same searchable copy and still give back the original subject
        // and body.
        const TableRecord record = TableRecord::fromTexts(QStringLiteral("x.ACC"), subject, ch);
        QVERIFY2(record.searchable == searchable && record.subject() == subject && record.body() == ch, name);

        // Straight from the bytes of the fields, in every coding that holds the character.
        const QByteArray utf8Subject = subject.toUtf8();
        const QByteArray utf8Body = ch.toUtf8();
        QByteArray w1252Subject;
        QByteArray w1252Body;
        const bool inWindows1252 =
            encodeWindows1252(subject, w1252Subject) && encodeWindows1252(ch, w1252Body);
        TableRecord coded;
        // Coding Ascii is tried only below 0x80, Utf8 only for characters without surrogates, and
        // Windows1252 only where both fields could be encoded.
        if (c < 0x80)
            QVERIFY2(TableRecord::fromCodedFields(coded, QStringLiteral("x.ACC"), utf8Subject, utf8Body,
                                                  TableRecord::Coding::Ascii) &&
                         coded.searchable == searchable,
                     name);
        if (!QChar::requiresSurrogates(code))
            QVERIFY2(TableRecord::fromCodedFields(coded, QStringLiteral("x.ACC"), utf8Subject, utf8Body,
                                                  TableRecord::Coding::Utf8) &&
                         coded.searchable == searchable && coded.subject() == subject,
                     name);
        if (inWindows1252) {
            QVERIFY2(TableRecord::fromCodedFields(coded, QStringLiteral("x.ACC"), w1252Subject, w1252Body,
                                                  TableRecord::Coding::Windows1252) &&
                         coded.searchable == searchable && coded.subject() == subject,
                     name);
            // appendFoldedField on the body's Windows-1252 bytes alone must write just the folded
            // character's bytes.
            QByteArray field;
            QVERIFY2(
                appendFoldedField(field, w1252Body.constData(), w1252Body.size(), FieldBytes::Windows1252) &&
                    field == unitBytes(folded),
                name);
        }

        // A term holding the folded character, sought in the texts and in the bytes of a
        // record file (UTF-8, and Windows-1252 where the character has a byte there). A
        // term holding "~" is never sought.
        if (c == '~') {
            // "~" is counted but no term is built from it, since a term holding a tilde never
            // finds anything.
            ++checked;
            continue;
        }
        // The term "B", folded character, "C" must be found in the subject "ab", character, "cd";
        // this checks the character among neighbours and that folding an already folded character
        // leaves it as it is.
        const SearchRule rule(QStringLiteral("B") + folded + QStringLiteral("C"), QString(), false);
        QVERIFY2(rule.matches(subject, QString(), scratch), name);
        // Besides the file from storedRecordBytes, non-ASCII characters also get a hand-built
        // UTF-8 file; each file must be answered, listed, and give back the original subject.
        QList<QByteArray> files = {storedRecordBytes({subject, QString()})};
        if (c >= 0x80)
            files.append(QByteArray("\"") + utf8Subject + "\"\r\n\"\"\r\n");
        for (const QByteArray& bytes : files) {
            QString listedSubject;
            const std::optional<bool> answer = rule.matchesPlainFile(bytes, listedSubject, scratch);
            QVERIFY2(answer.has_value() && *answer && listedSubject == subject,
                     name + ' ' + bytes.toHex(' '));
        }
        ++checked;
    }
    // More than half of each block must have been checked after the skips.
    QVERIFY(checked > (to - from) / 2);
}

// A small table, and one of more than 4 MB of folded text, which is scanned on two
// threads where the machine has two cores.
void SearchRuleTest::indexAgreesWithRule_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("padding");
    QTest::addColumn<int>("rounds");
    QTest::addColumn<int>("longest");
    QTest::newRow("300 short records") << 300 << 0 << 200 << 4;
    // Terms of several words, longer than the sixteen places tried at once.
    QTest::newRow("300 records, long terms") << 300 << 0 << 200 << 40;
    // 3000 rows with 1500 padding dots each come to more than 4 MB of folded text, which the test
    // checks before searching.
    QTest::newRow("3000 records, 4.5 MB") << 3000 << 1500 << 12 << 4;
}

void SearchRuleTest::indexAgreesWithRule()
{
    QFETCH(int, rows);
    QFETCH(int, padding);
    QFETCH(int, rounds);
    QFETCH(int, longest);
    QRandomGenerator rng(815);
    RecordTable table;
    // Names are the row number padded to eleven digits plus ".ACC"; each body ends with the
    // padding dots.
    for (int row = 0; row < rows; ++row)
        table.setRow(row, QStringLiteral("%1.ACC").arg(row, 11, 10, QLatin1Char('0')), randomText(rng, 5),
                     randomText(rng, 20) + QString(padding, u'.'));
    SearchIndex index;
    // The index is built once from the full table and must then report one entry per row.
    index.update(table);
    QCOMPARE(index.rows(), rows);
    if (padding > 0)
        QVERIFY(index.bytes() > 4 * 1024 * 1024);
    for (int i = 0; i < rounds; ++i) {
        // Terms are taken from one random row, so most rounds list at least that row.
        const int a = int(rng.bounded(rows));
        const QString first = randomTerm(rng, table.subject(a), table.body(a), longest);
        const QString second =
            rng.bounded(2) ? randomTerm(rng, table.body(a), table.subject(a), longest) : QString();
        const bool andChosen = rng.bounded(2);
        // listedRows gives one flag per row, checked row by row against the reference.
        const std::vector<char> listed = index.listedRows(SearchRule(first, second, andChosen));
        for (int row = 0; row < rows; ++row) {
            QVERIFY2(bool(listed[std::size_t(row)]) ==
                         referenceListed(table.subject(row), table.body(row), first, second, andChosen),
                     qPrintable(QStringLiteral("row %1 terms [%2] [%3]").arg(row).arg(first, second)));
        }
    }
}

void SearchRuleTest::finderFindsTheFirstOccurrence_data()
{
    QTest::addColumn<QString>("alphabet");
    // Few letters: many places where the term's rarest bytes stand but not the term.
    QTest::newRow("two letters") << QStringLiteral("ab");
    QTest::newRow("letters and blanks") << QStringLiteral("gardn e");
    QTest::newRow("accents") << QStringLiteral("aäÄ ");
}

void SearchRuleTest::finderFindsTheFirstOccurrence()
{
    QFETCH(QString, alphabet);
    QRandomGenerator rng(4242);
    auto randomOf = [&](int length) {
        QString out;
        for (int i = 0; i < length; ++i)
            out += alphabet.at(qsizetype(rng.bounded(int(alphabet.size()))));
        return out;
    };
    for (int round = 0; round < 3000; ++round) {
        // Texts of 0 to 119 letters and terms of 1 to 24 letters, both from the row's alphabet.
        const QString text = randomOf(int(rng.bounded(120)));
        const QString term = randomOf(1 + int(rng.bounded(24)));
        QByteArray haystack;
        // Text and term are written as folded bytes; QByteArray::indexOf of the term's bytes is
        // the reference position, -1 when absent.
        appendFolded(haystack, text);
        QByteArray needle;
        appendFolded(needle, term);
        const TermFinder finder(term);
        // find returns a pointer to the first match or null, turned into an offset or -1 for the
        // comparison.
        const char* found = finder.find(haystack.cbegin(), haystack.cend());
        QVERIFY2((found ? found - haystack.cbegin() : -1) == haystack.indexOf(needle),
                 qPrintable(QStringLiteral("[%1] in [%2]").arg(term, text)));
    }
}

void SearchRuleTest::indexFollowsTheTable()
{
    RecordTable table;
    table.setRow(0, QStringLiteral("00000000001.ACC"), QStringLiteral("pear"), QStringLiteral("plum"));
    SearchIndex index;
    // update is called after every change to the table; the checks follow a set, an append and a
    // clear.
    index.update(table);
    // One row, not listed: the flag vector is {0}.
    QCOMPARE(index.listedRows(SearchRule(QStringLiteral("kiwi"), QString(), false)), std::vector<char>{0});

    table.setRow(1, QStringLiteral("00000000002.ACC"), QStringLiteral("kiwi"), QString());
    index.update(table);
    QCOMPARE(index.listedRows(SearchRule(QStringLiteral("kiwi"), QString(), false)),
             (std::vector<char>{0, 1}));

    table.clear();
    index.update(table);
    QCOMPARE(index.rows(), 0);
    // After clear the index has no rows and returns an empty vector.
    QCOMPARE(index.listedRows(SearchRule(QStringLiteral("kiwi"), QString(), false)), std::vector<char>{});
}

// The rows show how readFindPosition reads a leading number: blanks before it are skipped and text
// after it is ignored, while text without a number, an empty text and a negative number give 0,
// and a number too large for int gives its maximum.
void SearchRuleTest::findPosition_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("value");
    QTest::newRow("number") << "42" << 42;
    QTest::newRow("first text of the box") << "Text8" << 0;
    QTest::newRow("empty") << "" << 0;
    QTest::newRow("leading blanks, trailing text") << "  17abc" << 17;
    QTest::newRow("negative") << "-3" << 0;
    QTest::newRow("too big") << "99999999999999" << std::numeric_limits<int>::max();
}

void SearchRuleTest::findPosition()
{
    QFETCH(QString, text);
    QFETCH(int, value);
    QCOMPARE(readFindPosition(text), value);
}

// No widgets are needed, so the test runs without a GUI application.
QTEST_GUILESS_MAIN(SearchRuleTest)
#include "test_searchrule.moc"
