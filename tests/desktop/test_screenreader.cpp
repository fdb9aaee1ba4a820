// What a screen reader learns from the windows: topic entries read as subject and record
// number, the topic list's name telling how many topics a search, a save or a delete
// left, boxes named for what they
// hold and not read as their label alone, and every message box text read once.
#include "widgets/QtDialogs.h"
#include "widgets/TextBoxes.h"
#include "widgets/TopicListBox.h"
#include "Named.h"
#include "RealBoxes.h"
#include "support/Fixture.h"

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using namespace quenlark;
using namespace quenlark::test;

namespace {

QString nameOf(QWidget* w)
{
    return QAccessible::queryAccessibleInterface(w)->text(QAccessible::Name);
}

} // namespace

class TestScreenReader : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void topicEntriesReadAsSubjectAndNumber_data();
    void topicEntriesReadAsSubjectAndNumber();
    void listAnnouncesItsCount();
    void boxesNamedForWhatTheyHold();
    void messagesReadOnce_data();
    void messagesReadOnce();
};

void TestScreenReader::topicEntriesReadAsSubjectAndNumber_data()
{
    QTest::addColumn<QString>("subject");
    QTest::addColumn<QString>("spoken");
    QTest::newRow("plain") << "Garden"
                           << "Garden, record 03010000014.ACC";
    QTest::newRow("no subject") << ""
                                << "no subject, record 03010000014.ACC";
    QTest::newRow("the label inside the subject") << "See - Record : 1"
                                                  << "See - Record : 1, record 03010000014.ACC";
    // A subject of another making that holds a whole gap itself: the entry's own gap is its
    // last one, and the subject is read whole.
    const QString gap = QString(101, u' ') + QStringLiteral("- Record : ");
    QTest::newRow("a whole gap inside the subject")
        << QStringLiteral("Old") + gap + QStringLiteral("x.ACC")
        << QStringLiteral("Old") + gap + QStringLiteral("x.ACC, record 03010000014.ACC");
    QTest::newRow("quotes and blanks") << "  Car ~red~ "
                                       << "Car \"red\", record 03010000014.ACC";
}

void TestScreenReader::topicEntriesReadAsSubjectAndNumber()
{
    QFETCH(QString, subject);
    QFETCH(QString, spoken);
    MainWindowFixture f;
    f.writeLocation(f.dataPath());
    f.writeRecord(QStringLiteral("03010000014.ACC"), subject, QStringLiteral("body"));
    f.start();
    auto* topics = named<TopicListBox>(&f.window(), "List1");
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(topics);
    QVERIFY(list && list->childCount() >= 1);
    QAccessibleInterface* entry = list->child(0);
    QVERIFY(entry);
    QCOMPARE(entry->text(QAccessible::Name), spoken);
    // What the list shows stays the whole entry.
    QCOMPARE(topics->topicAt(0), QString(subject).replace(u'~', u'"') + QString(101, u' ') +
                                     QStringLiteral("- Record : 03010000014.ACC"));
}

// After a search, a save and a delete the list's name says how many topics it holds (the
// event that tells a screen reader is checked over the accessibility bus, which the
// offscreen platform lacks).
void TestScreenReader::listAnnouncesItsCount()
{
    MainWindowFixture f;
    f.writeLocation(f.dataPath());
    f.writeRecord(QStringLiteral("03010000014.ACC"), QStringLiteral("Garden"), QStringLiteral("roses"));
    f.writeRecord(QStringLiteral("03010000015.ACC"), QStringLiteral("Kitchen"), QStringLiteral("pots"));
    f.start();
    f.dialogs.clear();
    QWidget* form = &f.window();
    auto* topics = named<TopicListBox>(form, "List1");
    const QString title = QStringLiteral("Click on a topic below to view it: ");
    QTRY_COMPARE(nameOf(topics), title + QStringLiteral("2 topics"));

    named<MultiLineBox>(form, "Text3")->setText(QStringLiteral("roses"));
    QTest::mouseClick(named<QPushButton>(form, "BCHCButton2"), Qt::LeftButton);
    // Told once the search is over.
    QTRY_COMPARE(nameOf(topics), title + QStringLiteral("1 topic"));

    named<LineBox>(form, "Text2")->setText(QStringLiteral("Hall"));
    named<MultiLineBox>(form, "Text1")->setText(QStringLiteral("coats"));
    QTest::mouseClick(named<QPushButton>(form, "BCHCButton10"), Qt::LeftButton);
    QCOMPARE(f.fileNames().size(), 3);
    QTRY_COMPARE(nameOf(topics), title + QStringLiteral("3 topics"));

    topics->setCurrentRow(0);
    QTest::mouseClick(named<QPushButton>(form, "BCHCButton12"), Qt::LeftButton);
    QCOMPARE(f.fileNames().size(), 2);
    QTRY_COMPARE(nameOf(topics), title + QStringLiteral("2 topics"));
    QVERIFY(f.dialogs.log().isEmpty());
}

// Each box's name says what it holds; a box whose name says more than its label is not
// tied to the label, which a screen reader would read instead of the name.
void TestScreenReader::boxesNamedForWhatTheyHold()
{
    MainWindowFixture f;
    f.start();
    QWidget* form = &f.window();
    const QList<std::pair<const char*, QString>> boxes{
        {"Text3", QStringLiteral("Type words to search by: first term")},
        {"Text4", QStringLiteral("Type words to search by: second term")},
        {"Text2", QStringLiteral("Enter text below: subject")},
        {"Text1", QStringLiteral("Enter text below: body")},
        {"Text7", QStringLiteral("Find term")},
        {"Text6", QStringLiteral("Data folder")},
    };
    for (const auto& [name, expected] : boxes) {
        QAccessibleInterface* box = QAccessible::queryAccessibleInterface(named(form, name));
        QCOMPARE(box->text(QAccessible::Name), expected);
        QVERIFY2(box->relations(QAccessible::Label).isEmpty(), name);
    }
    // The labels keep their captions as designed.
    QCOMPARE(named<QLabel>(form, "Label2")->text(), QStringLiteral("Type words to search by:"));
    QCOMPARE(named<QLabel>(form, "Label4")->text(), QStringLiteral("Enter text below:"));
}

void TestScreenReader::messagesReadOnce_data()
{
    addBoxKindRows();
}

// A message box reads its text from its label; the box must not tell it again as its
// description, or a screen reader says it twice.
void TestScreenReader::messagesReadOnce()
{
    QFETCH(QString, kind);
    const QString text = QStringLiteral("Please specify something to search for.");
    const QString title = QStringLiteral("Attention!");
    QString description, labels;
    QVERIFY(lookAtRealBox(kind, text, title, [&](QWidget* box) {
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(box);
        description = a->text(QAccessible::Description) + a->text(QAccessible::Help);
        for (QLabel* l : box->findChildren<QLabel*>())
            labels += l->text() + u'\n';
    }));
    QCOMPARE(labels.count(text), 1);
    QVERIFY2(!description.contains(text), qPrintable(description));
}

QTEST_MAIN(TestScreenReader)
#include "test_screenreader.moc"
