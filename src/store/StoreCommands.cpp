#include "store/StoreCommands.h"

#include "widgets/MainContext.h"
#include "widgets/BusyPointer.h"
#include "widgets/ErrorMessage.h"
#include "widgets/ProgressBar.h"
#include "base/RunError.h"
#include "widgets/TopicListBox.h"
#include "store/FolderFollower.h"
#include "store/RecordLoader.h"
#include "store/RecordTable.h"
#include "text/TopicLine.h"

namespace quenlark {

namespace {

// The topic list filled again from the table alone, in the order kept with the table
// (no sorting), stepping the progress counter once per entry when given one.
void listWholeTable(MainContext& m, ProgressCounter* progress = nullptr)
{
    const RecordTable& table = m.app.table;
    TopicLines lines = table.topicLines();
    if (progress) {
        for (qsizetype i = 0; i < lines.size(); ++i)
            progress->step();
    }
    m.ui.topicList->showSortedTopics(std::move(lines));
    m.ui.topicList->setWholeTableShown(table.generation());
}

} // namespace

namespace {

void reload(MainContext& m, std::vector<SkippedFile>* skipped)
{
    // What the folder watcher heard so far is read now.
    noteFolderReading(m);
    TopicListBox* list = m.ui.topicList;
    RecordTable& table = m.app.table;
    // Only the files that changed since they were read are read again; the table and
    // the list end exactly as a full reading would leave them.
    const bool listInStep = list->wholeTableShown() == table.generation();
    // The folder watcher may vouch for which files changed: the others are not looked at.
    const std::optional<QSet<QString>> changed = changedRecordNames(m);
    QStringList removed, added;
    if (refreshRecords(m.app.dataFolder, table, removed, added, 0, changed ? &*changed : nullptr, skipped)) {
        if (!listInStep || !list->replaceTopics(removed, added))
            listWholeTable(m);
        list->setWholeTableShown(table.generation());
        return;
    }
    if (skipped)
        skipped->clear();
    readFolderAndList(m, skipped);
}

} // namespace

void ReloadRecords(MainContext& m)
{
    reload(m, nullptr);
}

void followFolderChanges(MainContext& m, std::vector<SkippedFile>& skipped)
{
    reload(m, &skipped);
}

void readFolderAndList(MainContext& m, std::vector<SkippedFile>* skipped)
{
    m.ui.topicList->clearTopics();
    try {
        readAllRecords(m.app.dataFolder, m.app.table, {}, 0, {}, skipped);
    } catch (const RunError&) {
        listWholeTable(m);
        throw;
    }
    listWholeTable(m);
}

void ShowAll(MainContext& m)
{
    runTrapped(m.app.dialogs, m.ui.mainWindow, [&] {
        BusyPointer busy(m.ui.mainWindow);
        m.ui.topicList->clearTopics();
        m.listShowsAll = true;
        ProgressCounter progress(m.ui.progressBar);
        listWholeTable(m, &progress);
    });
    m.ui.progressBar->setPosition(0);
}

} // namespace quenlark
