/*
 * Checks wrapBody, which inserts CRLF breaks into a body by a running column count, and
 * printedLines, which frames a subject and a wrapped body as the lines handed to the printer. The
 * wrap cases pin the break column, how typed and own breaks affect the count, and text without
 * blanks. The long cases show that only CRLFs are added, even far past 30000 characters. The
 * printed-line cases fix the order: two three-blank lines, the subject, a two-blank line, the body
 * lines and a closing two-blank line.
 */
#include "editing/BodyWrap.h"

#include <QTest>

using namespace quenlark;

namespace {

QString repeated(const QString& piece, int times)
{
    return piece.repeated(times);
}

// "w0001 w0002 ..." : numbered five-letter words, each followed by a blank.
QString numberedWords(int count)
{
    // Each word such as "w0001 " is six characters, so 33 words fill 198 columns and 11 words fill
    // one 66-column line.
    QString s;
    for (int i = 1; i <= count; ++i)
        s += QStringLiteral("w%1 ").arg(i, 4, 10, QLatin1Char('0'));
    return s;
}

// Both the breaks the wrap makes and typed breaks are CR LF pairs.
const QString crlf = QStringLiteral("\r\n");

} // namespace

class TestBodyWrap : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void wrapsByCounter_data()
    {
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("wrapped");

        QTest::newRow("empty") << QString() << QString();
        QTest::newRow("short line") << QStringLiteral("a short line") << QStringLiteral("a short line");

        // 200 characters of five-letter words: the eleventh blank stands in column 66
        // and gets the first break; later breaks come every 66 columns.
        const QString line200 = numberedWords(33) + QStringLiteral("zz");
        QTest::newRow("200 columns of words") << line200
                                              << line200.left(66) + crlf + line200.mid(66, 66) + crlf +
                                                     line200.mid(132, 66) + crlf + line200.mid(198);

        QTest::newRow("blank in column 65 stays")
            << repeated(QStringLiteral("a"), 64) + QStringLiteral(" bbb")
            << repeated(QStringLiteral("a"), 64) + QStringLiteral(" bbb");
        // 65 letters put the blank in column 66, the first column that breaks; the blank stays on
        // its line and the break follows it.
        QTest::newRow("blank in column 66 breaks")
            << repeated(QStringLiteral("a"), 65) + QStringLiteral(" bbb")
            << repeated(QStringLiteral("a"), 65) + QStringLiteral(" ") + crlf + QStringLiteral("bbb");

        // After a typed line break the CR and LF count as two: the first blank from
        // column 64 on breaks.
        QTest::newRow("typed break: blank in column 64 breaks")
            << QStringLiteral("x") + crlf + repeated(QStringLiteral("a"), 63) + QStringLiteral(" bbb")
            << QStringLiteral("x") + crlf + repeated(QStringLiteral("a"), 63) + QStringLiteral(" ") + crlf +
                   QStringLiteral("bbb");
        QTest::newRow("typed break: blank in column 63 stays")
            << QStringLiteral("x") + crlf + repeated(QStringLiteral("a"), 62) + QStringLiteral(" bbb")
            << QStringLiteral("x") + crlf + repeated(QStringLiteral("a"), 62) + QStringLiteral(" bbb");

        // After a break made by the wrap itself the count starts at 0 again: column 66.
        QTest::newRow("after own break: column 65 stays, 66 breaks")
            << repeated(QStringLiteral("a"), 65) + QStringLiteral(" ") + repeated(QStringLiteral("b"), 64) +
                   QStringLiteral(" ") + repeated(QStringLiteral("c"), 65) + QStringLiteral(" d")
            << repeated(QStringLiteral("a"), 65) + QStringLiteral(" ") + crlf +
                   repeated(QStringLiteral("b"), 64) + QStringLiteral(" ") +
                   repeated(QStringLiteral("c"), 65) + QStringLiteral(" ") + crlf + QStringLiteral("d");

        // With no blank there is no place to break, so all 300 columns stay on one line.
        QTest::newRow("no blanks is never broken")
            << repeated(QStringLiteral("x"), 300) << repeated(QStringLiteral("x"), 300);
        // The count passes 66 inside the word, and the break waits for the next blank, in column
        // 101.
        QTest::newRow("long word then blank breaks after it")
            << repeated(QStringLiteral("x"), 100) + QStringLiteral(" y")
            << repeated(QStringLiteral("x"), 100) + QStringLiteral(" ") + crlf + QStringLiteral("y");
        // A break is added even when nothing follows the blank.
        QTest::newRow("trailing blank past 65 ends in a break")
            << repeated(QStringLiteral("x"), 70) + QStringLiteral(" ")
            << repeated(QStringLiteral("x"), 70) + QStringLiteral(" ") + crlf;
        // Typed breaks pass through untouched, including a trailing one.
        QTest::newRow("empty lines are kept")
            << crlf + crlf + QStringLiteral("a") + crlf << crlf + crlf + QStringLiteral("a") + crlf;
    }

    void wrapsByCounter()
    {
        QFETCH(QString, body);
        QFETCH(QString, wrapped);
        QCOMPARE(wrapBody(body), wrapped);
    }

    // A full body whose wrapped form is far past 30000 characters keeps its beginning.
    void longBodyLosesNothing_data()
    {
        QTest::addColumn<int>("words");
        // 5000 six-character words make 30000 characters; 6667 words make 40002.
        QTest::newRow("30000 characters") << 5000;
        QTest::newRow("40000 characters") << 6667;
    }

    void longBodyLosesNothing()
    {
        QFETCH(int, words);
        const QString body = numberedWords(words);
        const QString wrapped = wrapBody(body);
        QVERIFY(wrapped.size() > 30000);
        QVERIFY(wrapped.startsWith(QStringLiteral("w0001 w0002 ")));
        QString unwrapped = wrapped;
        // Removing every CRLF must give the body back, so the wrap adds breaks and drops nothing.
        unwrapped.remove(crlf);
        QCOMPARE(unwrapped, body);
        const QStringList lines = wrapped.split(crlf);
        // Eleven words fill each line: 5000 words give 454 full lines and a last line of 6 words,
        // 455 in all.
        QCOMPARE(lines.size(), words / 11 + 1);
        // The first line holds words 1 to 11 and the blank after word 11 that caused the break.
        QCOMPARE(lines.first().size(), 66);
    }

    void printedLinesInOrder_data()
    {
        QTest::addColumn<QString>("subject");
        QTest::addColumn<QString>("wrappedBody");
        QTest::addColumn<QStringList>("lines");
        const QString b3 = QStringLiteral("   ");
        const QString b2 = QStringLiteral("  ");
        // An empty body still yields one empty line between the two-blank lines.
        QTest::newRow("subject, empty body")
            << QStringLiteral("Apples") << QString()
            << QStringList{b3, b3, QStringLiteral("Apples"), b2, QString(), b2};
        // The body splits at each CRLF, so the trailing CRLF yields a final empty line, and the
        // empty subject becomes an empty line.
        QTest::newRow("body lines")
            << QString() << QStringLiteral("one") + crlf + crlf + QStringLiteral("three") + crlf
            << QStringList{
                   b3,        b3, QString(), b2, QStringLiteral("one"), QString(), QStringLiteral("three"),
                   QString(), b2};
    }

    void printedLinesInOrder()
    {
        QFETCH(QString, subject);
        QFETCH(QString, wrappedBody);
        QFETCH(QStringList, lines);
        QCOMPARE(printedLines(subject, wrappedBody), lines);
    }
};

// Runs without a GUI application, since wrapping and building lines need no widgets.
QTEST_GUILESS_MAIN(TestBodyWrap)
#include "test_body_wrap.moc"
