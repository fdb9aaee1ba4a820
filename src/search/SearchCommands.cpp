#include "search/SearchCommands.h"

#include "widgets/MainContext.h"
#include "widgets/BusyPointer.h"
#include "base/DataFolder.h"
#include "widgets/Dialogs.h"
#include "widgets/ErrorMessage.h"
#include "base/FileAccess.h"
#include "base/FileListing.h"
#include "base/KeepAlive.h"
#include "widgets/ProgressBar.h"
#include "widgets/TextBoxes.h"
#include "widgets/TopicListBox.h"
#include "text/Matching.h"
#include "search/FolderSearch.h"
#include "search/SearchIndex.h"
#include "search/SearchRule.h"
#include "store/FolderFollower.h"
#include "store/ListedRecord.h"
#include "store/RecordFile.h"
#include "store/RecordTable.h"
#include "text/TopicLine.h"

#include <QKeyEvent>
#include <QRadioButton>
#include <QScopedValueRollback>

namespace quenlark {

namespace {

const QString kAttention = QStringLiteral("Attention!");

// Steps the progress bar once per visited record and lists the matching ones.
class ResultList
{
public:
    explicit ResultList(MainContext& m)
        : m_progress(m.ui.progressBar), m_list(m.ui.topicList), m_batch(m_list)
    {
    }
    void visit(bool listed, const QString& storedSubject, const QString& fileName)
    {
        m_progress.step();
        if (listed)
            m_batch.append(TopicLine(storedSubject, fileName));
    }
    // Visits every row of the table and lists those flagged in 'listed', taken in the
    // order the table keeps for its topic lines, so that no sorting is needed.
    void visitTable(const RecordTable& table, const std::vector<char>& listed)
    {
        // Row 0 is visited even in an empty table (it can match nothing there).
        for (int row = qMax(1, table.count()); row > 0; --row)
            m_progress.step();
        m_list->showSortedTopics(table.topicLines(&listed));
    }

private:
    ProgressCounter m_progress;
    TopicListBox* m_list;
    TopicBatch m_batch; // hands its lines to the list also when an error ends the scan
};

// What both searches share: the refusal of two empty terms, the hourglass, the emptied
// list, the check for record files, the error trap, and the progress bar back at 0.
template <typename Scan>
void runSearch(MainContext& m, const QString& first, const QString& second, Scan scan)
{
    if (first.isEmpty() && second.isEmpty()) {
        m.app.dialogs.message(m.ui.mainWindow, QStringLiteral("Please specify something to search for."),
                              kAttention);
    } else {
        runTrapped(m.app.dialogs, m.ui.mainWindow, [&] {
            const SearchRule rule(first, second, m.ui.andOption->isChecked());
            BusyPointer busy(m.ui.mainWindow);
            m.ui.topicList->clearTopics();
            m.listShowsAll = false;
            if (!anyFileMatches(m.app.dataFolder.path(), FilePattern::records()))
                return;
            ResultList results(m);
            scan(rule, results);
        });
    }
    resetPointer(m.ui.mainWindow);
    m.ui.progressBar->setPosition(0);
}

MultiLineBox* boxOf(MainContext& m, SearchBox box)
{
    return box == SearchBox::First ? m.ui.firstTermBox : m.ui.secondTermBox;
}

} // namespace

void SearchRecords(MainContext& m)
{
    runSearch(m, m.ui.firstTermBox->text(), m.ui.secondTermBox->text(),
              [&](const SearchRule& rule, ResultList& results) {
                  const RecordTable& table = m.app.table;
                  SearchIndex& index = *m.searchIndex;
                  index.update(table);
                  results.visitTable(table, index.listedRows(rule));
              });
}

void SearchRecordFiles(MainContext& m, const QString& first, const QString& second)
{
    runSearch(m, first, second, [&](const SearchRule& rule, ResultList& results) {
        // Files unchanged since the table read them are matched on its rows; the others
        // are read afresh. Where the folder watcher names every change since that
        // reading, only the named files are looked at.
        const std::optional<QSet<QString>> changed = recordNamesChangedSoFar(m);
        searchRecordFiles(
            m.app.dataFolder.path(), rule, &m.app.table,
            [&](bool listed, const QString& subject, const QString& name) {
                results.visit(listed, subject, name);
            },
            [] { keepAlive(); }, 0, changed ? &*changed : nullptr);
    });
}

namespace {

// Searches the record files for the term in 'which' and the other box's term. Line
// breaks in the term are taken out where they stand, the clean term is written back
// once, and the caret stays where the user was.
void searchFromBox(MainContext& m, SearchBox which)
{
    // Writing the clean term back changes the box again; that change must not search.
    static bool cleaning = false;
    if (cleaning)
        return;
    MultiLineBox* box = boxOf(m, which);
    QString term = box->text();
    const QString lineBreak = QStringLiteral("\r\n");
    if (term.contains(lineBreak)) {
        const int caret = box->selStart() + box->selLength();
        const int before = int(term.left(caret).count(lineBreak));
        term.remove(lineBreak);
        const QScopedValueRollback<bool> guard(cleaning, true);
        box->setText(term);
        box->setSelection(caret - 2 * before, 0);
    }
    const QString other = boxOf(m, which == SearchBox::First ? SearchBox::Second : SearchBox::First)->text();
    if (which == SearchBox::First)
        SearchRecordFiles(m, term, other);
    else
        SearchRecordFiles(m, other, term);
}

class EnterKeySearch : public QObject
{
public:
    EnterKeySearch(MainContext& m, QObject* parent) : QObject(parent), m_context(m) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key != Qt::Key_Return && key != Qt::Key_Enter)
            return false;
        searchFromBox(m_context, watched == m_context.ui.firstTermBox ? SearchBox::First : SearchBox::Second);
        return true;
    }

private:
    MainContext& m_context;
};

} // namespace

void searchBoxChanged(MainContext& m, SearchBox which)
{
    if (boxOf(m, which)->text().contains(QStringLiteral("\r\n")))
        searchFromBox(m, which);
    // Every change ends with the default pointer and an empty progress bar.
    resetPointer(m.ui.mainWindow);
    m.ui.progressBar->setPosition(0);
}

void installSearchBoxEnterKey(MainContext& m)
{
    auto* filter = new EnterKeySearch(m, m.ui.mainWindow);
    m.ui.firstTermBox->installEventFilter(filter);
    m.ui.secondTermBox->installEventFilter(filter);
}

void FindBelow(MainContext& m)
{
    const int position = readFindPosition(m.ui.findPositionBox->text());
    const QString body = m.ui.bodyBox->text();
    const QString term = m.ui.findTermBox->text();
    if (term.isEmpty() || body.isEmpty()) {
        m.app.dialogs.message(
            m.ui.mainWindow,
            QStringLiteral("Please make certain you have typed something to search for and that text "
                           "appears below to search through."),
            kAttention);
        return;
    }
    // Overlapping occurrences are each found: the search goes on one character after the
    // start of the previous one.
    const int found = position < body.size() ? findIgnoringCase(body, term, position + 1) : 0;
    if (found > 0) {
        m.ui.bodyBox->setSelection(found - 1, int(term.size()));
        m.ui.findPositionBox->setText(QString::number(found));
    } else {
        m.ui.findPositionBox->setText(QStringLiteral("0"));
        m.app.dialogs.beep();
    }
}

} // namespace quenlark
