/*
 * Checks what choosing a topic puts on screen. A click or a key press in the list reads the record
 * and shows its subject and body with stored tildes as double quotes. It puts the name in the
 * number box and checks the flag box only for an upper-case P letter. After a record is shown, the
 * first search term found is selected in the body or subject, and the find term and position boxes
 * are set; with nothing found they keep what they held. A record that cannot be read leaves the
 * previous one on screen beside an error dialog.
 */
#include "EditingHelpers.h"
#include "EditingTest.h"

#include "widgets/TextBoxes.h"
#include "widgets/TopicListBox.h"
#include "store/RecordFile.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTest>

using namespace quenlark;
using namespace quenlark::test;

// Only upper-case P marks a flagged record; a lower-case p leaves the box clear.
void EditingTest::viewShowsRecordAndFlag_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("checked");
    QTest::newRow("P is flagged") << QStringLiteral("09132301855.ACP") << true;
    QTest::newRow("C is not") << QStringLiteral("09132301855.ACC") << false;
    QTest::newRow("lower-case p is not") << QStringLiteral("09132301855.acp") << false;
}

void EditingTest::viewShowsRecordAndFlag()
{
    QFETCH(QString, name);
    QFETCH(bool, checked);
    MainWindowFixture f;
    startWith(f, {{name, QStringLiteral("Say ~hi~"), QStringLiteral("One ~two~\r\nThree")},
                  {QStringLiteral("01010101010.ACC"), QStringLiteral("Another"), QStringLiteral("x")}});
    // The box starts opposite to the expected state, so the check shows that showing the record
    // set it.
    f.ui().flagBox->setChecked(!checked);

    QVERIFY(clickTopic(f, name));

    // Stored tildes come back as double quotes in both boxes.
    QCOMPARE(f.ui().subjectBox->text(), QStringLiteral("Say \"hi\""));
    QCOMPARE(f.ui().bodyBox->text(), QStringLiteral("One \"two\"\r\nThree"));
    QCOMPARE(f.ui().recordNumberBox->text(), name);
    QCOMPARE(f.ui().recordNumberBox->cursorPosition(), 0); // the number shows from its start
    QCOMPARE(f.ui().flagBox->isChecked(), checked);
    QCOMPARE(f.dialogs.log(), QStringList());
    QVERIFY(pointerIsDefault(f));
}

void EditingTest::viewFollowsKeyboardSelection()
{
    MainWindowFixture f;
    startWith(f, {{QStringLiteral("01010101010.ACC"), QStringLiteral("Apples"), QStringLiteral("red")},
                  {QStringLiteral("02020202020.ACP"), QStringLiteral("Bananas"), QStringLiteral("yellow")}});
    TopicListBox* list = f.ui().topicList;
    // The list takes the focus so the key presses reach it.
    list->setFocus();

    // No row is current at first, so the first Down shows the first topic, Apples.
    QTest::keyClick(list, Qt::Key_Down);
    QCOMPARE(f.ui().subjectBox->text(), QStringLiteral("Apples"));
    QTest::keyClick(list, Qt::Key_Down);
    QCOMPARE(f.ui().subjectBox->text(), QStringLiteral("Bananas"));
    QCOMPARE(f.ui().bodyBox->text(), QStringLiteral("yellow"));
    QCOMPARE(f.ui().recordNumberBox->text(), QStringLiteral("02020202020.ACP"));
    // The flag follows each record as the selection moves: set for the P name, cleared for the C
    // one.
    QVERIFY(f.ui().flagBox->isChecked());
    QTest::keyClick(list, Qt::Key_Up);
    QCOMPARE(f.ui().recordNumberBox->text(), QStringLiteral("01010101010.ACC"));
    QVERIFY(!f.ui().flagBox->isChecked());
}

// Columns give the record as stored, the two terms and the box, start and text expected to be
// selected; text7 and text8 are the expected find term and find position boxes, which start as
// "earlier" and "12". Term 1 is looked for in the body, then in the subject, and only then term 2.
// Matching ignores case, the term box gets the term as typed, and the position box holds the
// selection's start plus one.
void EditingTest::viewHighlightsFirstTerm_data()
{
    QTest::addColumn<QString>("subject"); // as stored
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("term1");
    QTest::addColumn<QString>("term2");
    QTest::addColumn<QString>("box"); // "body", "subject" or "" for no selection
    QTest::addColumn<int>("selStart");
    QTest::addColumn<QString>("selected");
    QTest::addColumn<QString>("text7");
    QTest::addColumn<QString>("text8");

    const QString keep7 = QStringLiteral("earlier");
    const QString keep8 = QStringLiteral("12");
    // "An " is three characters, so Apple starts at 3 and the position box shows 4.
    QTest::newRow("term 1 in body") << "Fruit"
                                    << "An Apple a day"
                                    << "apple"
                                    << ""
                                    << "body" << 3 << "Apple"
                                    << "apple"
                                    << "4";
    QTest::newRow("term 1 in subject goes before term 2 in body") << "Apple pie"
                                                                  << "a pear"
                                                                  << "apple"
                                                                  << "pear"
                                                                  << "subject" << 0 << "Apple"
                                                                  << "apple"
                                                                  << "1";
    // Term 1 is in both boxes; the body wins although the subject's match comes at 0.
    QTest::newRow("term 1 in body goes before subject") << "pear one"
                                                        << "two pears"
                                                        << "PEAR"
                                                        << ""
                                                        << "body" << 4 << "pear"
                                                        << "PEAR"
                                                        << "5";
    // Term 1 is not found anywhere, so term 2 is used, and its own spelling goes into the term
    // box.
    QTest::newRow("term 2 only, in body") << "Fruit"
                                          << "a Pear"
                                          << "kiwi"
                                          << "pEAr"
                                          << "body" << 2 << "Pear"
                                          << "pEAr"
                                          << "3";
    QTest::newRow("term 2 only, in subject, term 1 empty") << "My pear"
                                                           << "nothing"
                                                           << ""
                                                           << "pear"
                                                           << "subject" << 3 << "pear"
                                                           << "pear"
                                                           << "4";
    // No term given or none found: nothing is selected and the find boxes keep "earlier" and "12".
    QTest::newRow("both terms empty") << "apple"
                                      << "apple"
                                      << ""
                                      << ""
                                      << "" << 0 << "" << keep7 << keep8;
    QTest::newRow("no term found") << "apple"
                                   << "apple"
                                   << "kiwi"
                                   << "plum"
                                   << "" << 0 << "" << keep7 << keep8;
    // "first" and two CR LF pairs take 9 positions and "second " 7 more, so apple starts at 16: CR
    // and LF each count as one.
    QTest::newRow("match after line breaks") << "Fruit"
                                             << "first\r\n\r\nsecond apple"
                                             << "APPLE"
                                             << ""
                                             << "body" << 16 << "apple"
                                             << "APPLE"
                                             << "17";
    // ß counts as one character before the match: "Straße und " is 11 long.
    QTest::newRow("sharp s before the match") << "Fruit"
                                              << "Straße und apple"
                                              << "APPLE"
                                              << ""
                                              << "body" << 11 << "apple"
                                              << "APPLE"
                                              << "12";
    // straße does not match STRASSE; the match is the later Straße at 13, after "STRASSE oder ".
    QTest::newRow("term with sharp s") << "Fruit"
                                       << "STRASSE oder Straße"
                                       << "straße"
                                       << ""
                                       << "body" << 13 << "Straße"
                                       << "straße"
                                       << "14";
    // The stored ~hi~ shows with double quotes, and the term with double quotes matches it at 8,
    // after "He said ".
    QTest::newRow("term with a double quote matches a stored tilde") << "He said ~hi~"
                                                                     << "x"
                                                                     << "\"hi\""
                                                                     << ""
                                                                     << "subject" << 8 << "\"hi\""
                                                                     << "\"hi\""
                                                                     << "9";
}

void EditingTest::viewHighlightsFirstTerm()
{
    QFETCH(QString, subject);
    QFETCH(QString, body);
    QFETCH(QString, term1);
    QFETCH(QString, term2);
    QFETCH(QString, box);
    QFETCH(int, selStart);
    QFETCH(QString, selected);
    QFETCH(QString, text7);
    QFETCH(QString, text8);
    MainWindowFixture f;
    const QString name = QStringLiteral("09132301855.ACC");
    startWith(f, {{name, subject, body}});
    f.ui().firstTermBox->setText(term1);
    f.ui().secondTermBox->setText(term2);
    // Values already in the find boxes, kept when no term is found.
    f.ui().findTermBox->setText(QStringLiteral("earlier"));
    f.ui().findPositionBox->setText(QStringLiteral("12"));

    QVERIFY(clickTopic(f, name));

    QCOMPARE(f.ui().findTermBox->text(), text7);
    QCOMPARE(f.ui().findPositionBox->text(), text8);
    const int length = int(selected.size());
    // Only the expected box holds a selection; the other has none.
    QCOMPARE(selectedInBody(f), box == u"body" ? selected : QString());
    QCOMPARE(selectedInSubject(f), box == u"subject" ? selected : QString());
    if (box == u"body") {
        QCOMPARE(f.ui().bodyBox->selStart(), selStart);
        QCOMPARE(f.ui().bodyBox->selLength(), length);
    } else if (box == u"subject") {
        QCOMPARE(f.ui().subjectBox->selStart(), selStart);
        QCOMPARE(f.ui().subjectBox->selLength(), length);
    }
    // The focus stays where the user chose the topic.
    QVERIFY(!f.ui().bodyBox->hasFocus());
    QVERIFY(!f.ui().subjectBox->hasFocus());
    QCOMPARE(f.dialogs.log(), QStringList());
}

// Each row breaks the third record after the folder was read: the file is removed, cut to a single
// field, or grown one byte past kLargestRecordFile. An empty message stands for the fixture's
// file-not-found text; "too large" is replaced by the full size message in the test.
void EditingTest::viewFailureKeepsPreviousRecord_data()
{
    QTest::addColumn<QString>("badName");
    QTest::addColumn<QString>("change");  // what happens to the file after the start
    QTest::addColumn<QString>("message"); // empty: file not found, for the name's last 15 characters

    QTest::newRow("file removed from the folder")
        << QStringLiteral("05050505050.ACC") << "remove" << QString();
    // A file with a subject but no body field fails with error 62, naming the file.
    QTest::newRow("one field only") << QStringLiteral("05050505050.ACC") << "one field"
                                    << QStringLiteral("Error : 62 - Input past end of file: 05050505050.ACC");
    QTest::newRow("longer than any record")
        << QStringLiteral("05050505050.ACC") << "too large" << QStringLiteral("too large");
}

void EditingTest::viewFailureKeepsPreviousRecord()
{
    QFETCH(QString, badName);
    QFETCH(QString, change);
    QFETCH(QString, message);
    MainWindowFixture f;
    const QString shown = QStringLiteral("01010101010.ACP");
    const QString next = QStringLiteral("02020202020.ACC");
    startWith(f, {{shown, QStringLiteral("Shown"), QStringLiteral("a red apple")},
                  {next, QStringLiteral("Next"), QStringLiteral("the next one")},
                  {badName, QStringLiteral("Troubled"), QStringLiteral("body")}});
    // The changes come after startWith, so the list still holds the topic and the failure appears
    // when the file is read on the click.
    if (change == u"remove")
        QVERIFY(QFile::remove(f.dataPath() + badName));
    else if (change == u"one field")
        f.writeFile(badName, QByteArray("\"Lonely subject\"\r\n"));
    else if (change == u"too large")
        QVERIFY(QFile(f.dataPath() + badName).resize(kLargestRecordFile + 1));
    if (message.isEmpty())
        message = fileNotFoundMessage(f, badName.right(15));
    else if (message == u"too large")
        message = QStringLiteral("Error : 75 - Path/File access error: ") +
                  QDir::toNativeSeparators(f.dataPath() + badName) + QStringLiteral(" is too large (") +
                  QLocale::c().toString(kLargestRecordFile + 1) + QStringLiteral(" bytes; at most ") +
                  QLocale::c().toString(kLargestRecordFile) + QStringLiteral(" are read); it was not read");

    // The first record is shown before the bad topic is chosen; it is the one that must stay on
    // screen.
    QVERIFY(clickTopic(f, shown));
    f.ui().firstTermBox->setText(QStringLiteral("apple"));
    QVERIFY(clickTopic(f, badName));

    QCOMPARE(f.dialogs.log(), QStringList{QStringLiteral("Attention! | ") + message});
    QCOMPARE(f.ui().subjectBox->text(), QStringLiteral("Shown"));
    QCOMPARE(f.ui().bodyBox->text(), QStringLiteral("a red apple"));
    QCOMPARE(f.ui().recordNumberBox->text(), shown);
    // The kept record is the P file, so the flag stays checked.
    QVERIFY(f.ui().flagBox->isChecked());
    QVERIFY(pointerIsDefault(f));
    // The highlighting still runs, on the record that stays shown.
    QCOMPARE(selectedInBody(f), QStringLiteral("apple"));
    QCOMPARE(f.ui().findTermBox->text(), QStringLiteral("apple"));
    // apple starts at 6 in "a red apple", so the position box shows 7.
    QCOMPARE(f.ui().findPositionBox->text(), QStringLiteral("7"));

    f.dialogs.clear();
    // A readable topic chosen next shows with no dialog: the failure leaves nothing behind.
    QVERIFY(clickTopic(f, next));
    QCOMPARE(f.dialogs.log(), QStringList());
    QCOMPARE(f.ui().subjectBox->text(), QStringLiteral("Next"));
    QCOMPARE(f.ui().recordNumberBox->text(), next);
    QVERIFY(!f.ui().flagBox->isChecked());
}
