/*
 * Drives the real main window the way a user would. startWith writes the record files and the
 * location file and then starts the window. It must run first, because every other helper reads or
 * pokes widgets of the started window. The remaining helpers click topic entries and buttons, type
 * keystrokes, and read back the list, the table, the selections and the pointer shape. clickTopic
 * and listedNames both rely on each topic line ending in "- Record : " followed by the file name.
 */
#include "EditingHelpers.h"

#include "widgets/TextBoxes.h"
#include "widgets/TopicListBox.h"

#include <QDir>
#include <QTest>

#include <algorithm>

namespace quenlark::test {

void startWith(MainWindowFixture& f, const QList<StoredFile>& records)
{
    for (const StoredFile& r : records)
        f.writeRecord(r.name, r.subject, r.body);
    // The location file is written after the records and before start, so start-up finds a folder
    // that already holds every record.
    f.writeLocation(f.dataPath());
    f.start();
    f.dialogs.clear();
}

bool clickTopic(MainWindowFixture& f, const QString& fileName)
{
    TopicListBox* list = f.ui().topicList;
    // Only the first entry whose line ends with the label and name is clicked; when none matches,
    // the function returns false without clicking.
    for (int i = 0; i < list->count(); ++i) {
        if (!list->topicAt(i).endsWith(QStringLiteral("- Record : ") + fileName))
            continue;
        // Scrolling first keeps the row inside the viewport; otherwise the click point could fall
        // outside it and hit nothing.
        list->scrollTo(list->model()->index(i, 0));
        // Entries are wider than the list: click near their left end.
        const QRect rect = list->topicRect(i);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(rect.left() + 10, rect.center().y()));
        return true;
    }
    return false;
}

QStringList listedNames(MainWindowFixture& f)
{
    QStringList names;
    const QString label = QStringLiteral("- Record : ");
    for (const QString& line : f.ui().topicList->topics())
        names << line.mid(line.lastIndexOf(label) + label.size());
    return names;
}

QStringList tableNames(MainWindowFixture& f)
{
    QStringList names;
    for (int row = 0; row < f.table.count(); ++row)
        names << f.table.fileName(row);
    // Sorting makes comparisons independent of the table's row order.
    names.sort();
    return names;
}

void typeInto(QWidget* box, const QString& text)
{
    // For example, "one\ntwo" types "one", presses Return, then types "two".
    const QStringList lines = text.split(u'\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (i > 0)
            QTest::keyClick(box, Qt::Key_Return);
        QTest::keyClicks(box, lines[i]);
    }
}

void retype(QWidget* box, const QString& text)
{
    box->setFocus();
    // Called by name because the box is only known as a QWidget; the Backspace that follows erases
    // the whole selection.
    QMetaObject::invokeMethod(box, "selectAll");
    QTest::keyClick(box, Qt::Key_Backspace);
    typeInto(box, text);
}

void clickButton(QWidget* button)
{
    QTest::mouseClick(button, Qt::LeftButton);
}

QString selectedInBody(MainWindowFixture& f)
{
    // The widget holds a line break as one paragraph separator; show it as CR LF.
    return f.ui().bodyBox->textCursor().selectedText().replace(QChar::ParagraphSeparator,
                                                               QStringLiteral("\r\n"));
}

QString selectedInSubject(MainWindowFixture& f)
{
    return f.ui().subjectBox->selectedText();
}

bool pointerIsDefault(MainWindowFixture& f)
{
    // Only a leftover wait cursor counts as non-default; any other shape passes.
    return f.ui().mainWindow->cursor().shape() != Qt::WaitCursor;
}

QString fileNotFoundMessage(MainWindowFixture& f, const QString& name)
{
    // Native separators match the path as the window's error dialog shows it in
    // failedDeleteChangesNothing.
    return QStringLiteral("Error : 53 - File not found: ") + QDir::toNativeSeparators(f.dataPath() + name);
}

} // namespace quenlark::test
