#pragma once

#include "widgets/ProgressBar.h"
#include "widgets/TextBoxes.h"
#include "widgets/TopicListBox.h"
#include "support/Fixture.h"

#include <QSignalSpy>
#include <QTest>

namespace quenlark::test {

// The real main window over a data folder of the given records (name, stored subject,
// stored body), started, with the start-up's messages forgotten.
struct SearchWindow : MainWindowFixture
{
    struct Record
    {
        QString name;
        QString subject;
        QString body;
    };

    static QString nameOf(int i) { return QStringLiteral("%1.ACC").arg(i, 11, 10, QLatin1Char('0')); }

    void startWith(const QList<Record>& records)
    {
        for (const Record& r : records)
            writeRecord(r.name, r.subject, r.body);
        writeLocation(dataPath());
        start();
        dialogs.clear();
    }

    // The file names the topic list shows, sorted.
    QStringList listedNames()
    {
        QStringList names;
        for (const QString& line : ui().topicList->topics())
            names.append(line.right(15));
        names.sort();
        return names;
    }

    // Every position the progress bar took since the spy was made.
    static QList<int> positions(const QSignalSpy& spy)
    {
        QList<int> out;
        for (const QList<QVariant>& args : spy)
            out.append(args.at(0).toInt());
        return out;
    }

    // Types text as a user would, ASCII or not, one key at a time.
    static void type(QWidget* box, const QString& text)
    {
        for (QChar c : text) {
            if (c.unicode() < 0x80)
                QTest::keyClicks(box, QString(c));
            else
                QTest::sendKeyEvent(QTest::Click, box, Qt::Key_unknown, QString(c), Qt::NoModifier);
        }
    }
};

// A few records, subjects and bodies as stored ("~" stands for a double quote).
inline QList<SearchWindow::Record> sampleRecords()
{
    return {
        {SearchWindow::nameOf(1), QStringLiteral("Apple pie"), QStringLiteral("sweet and warm")},
        {SearchWindow::nameOf(2), QStringLiteral("Banana"), QStringLiteral("Apple and\r\npear")},
        {SearchWindow::nameOf(3), QStringLiteral("Pear"), QStringLiteral("green")},
        {SearchWindow::nameOf(4), QStringLiteral("Quote ~x~"), QStringLiteral("nothing")},
        {SearchWindow::nameOf(5), QStringLiteral("Tilde"), QStringLiteral("he said ~hi~ there")},
        {SearchWindow::nameOf(6), QStringLiteral("Café"), QStringLiteral("straße")},
        {SearchWindow::nameOf(7), QStringLiteral("CAFÉ crème"), QStringLiteral("STRASSE")},
    };
}

// The file names of the records with these numbers, sorted.
inline QStringList names(std::initializer_list<int> numbers)
{
    QStringList out;
    for (int n : numbers)
        out.append(SearchWindow::nameOf(n));
    out.sort();
    return out;
}

} // namespace quenlark::test
