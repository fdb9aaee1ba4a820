#pragma once

#include "support/Fixture.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace quenlark::test {

// A record file as stored: tildes where the user typed double quotes.
struct StoredFile
{
    QString name;
    QString subject;
    QString body;
};

// Writes the record files and the location file, starts the real main window and
// forgets the start-up's welcome message.
void startWith(MainWindowFixture& f, const QList<StoredFile>& records);

// Clicks the topic-list entry of the record 'fileName' as a user would. False when no
// entry ends with that name.
[[nodiscard]] bool clickTopic(MainWindowFixture& f, const QString& fileName);

// The file names at the end of the listed TopicLines, in list order.
QStringList listedNames(MainWindowFixture& f);

// The file names held by the record table, sorted.
QStringList tableNames(MainWindowFixture& f);

// Types into a box as the user does; "\n" presses Enter.
void typeInto(QWidget* box, const QString& text);

// Replaces the whole text of a box as the user does: select all, erase, type.
void retype(QWidget* box, const QString& text);

// Clicks a button of the main window.
void clickButton(QWidget* button);

// The text selected in the body or subject box, as the widget holds it.
QString selectedInBody(MainWindowFixture& f);
QString selectedInSubject(MainWindowFixture& f);

// Whether the main window shows its default pointer (no hourglass left behind).
bool pointerIsDefault(MainWindowFixture& f);

// The ErrorMessage texts of the file functions for a file of the data folder.
QString fileNotFoundMessage(MainWindowFixture& f, const QString& name);

} // namespace quenlark::test
