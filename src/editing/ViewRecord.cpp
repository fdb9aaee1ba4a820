#include "editing/EditingCommands.h"

#include "app/MainContext.h"
#include "editing/FirstTermHit.h"
#include "editing/RecordNumberBox.h"
#include "platform/DataFolder.h"
#include "platform/ErrorMessage.h"
#include "platform/FileAccess.h"
#include "platform/TextBoxes.h"
#include "platform/TopicListBox.h"
#include "store/FolderFollower.h"
#include "store/RecordFile.h"
#include "store/TopicLine.h"

#include <QCheckBox>

namespace quenlark {

namespace {

// Reads the record file named by the selected topic and shows it. The whole file is
// read before any box is written, so a failed read leaves the previous record shown.
void showSelectedRecord(MainContext& m)
{
    // The current entry, not the selected one: a mouse press makes the entry current
    // (and announces the choice) before it marks it selected.
    const QListWidgetItem* chosen = m.ui.List1->currentItem();
    if (!chosen)
        return;
    const QString name = fileNameOfTopic(chosen->text());
    const QString path = m.app.dataFolder.filePath(name);
    const QByteArray bytes = readWholeFile(path);
    const StoredRecord record = parseRecordFile(bytes, name);
    m.ui.Text2->setText(toShownText(record.subject));
    m.ui.Text1->setText(toShownText(record.body));
    showRecordNumber(m.ui.Text5, name);
    m.ui.Check1->setChecked(isFlaggedName(name));
    // What a later save compares with, to notice a change made elsewhere meanwhile.
    rememberShownRecord(m, path, bytes);
}

// Selects the first search term in the shown body or subject and primes the find term
// and position, so that "Find below->" goes on from there. The focus stays on the list.
void highlightFirstTerm(MainContext& m)
{
    const TermHit hit = findFirstTerm(m.ui.Text1->text(), m.ui.Text2->text(), m.ui.Text3->text(), m.ui.Text4->text());
    if (!hit.found())
        return;
    TextBox* box = hit.box == TermHit::Box::Body ? static_cast<TextBox*>(m.ui.Text1) : m.ui.Text2;
    box->setSelection(hit.position - 1, int(hit.term.size()));
    m.ui.Text7->setText(hit.term);
    m.ui.Text8->setText(QString::number(hit.position));
}

} // namespace

void ViewRecord(MainContext& m)
{
    runTrapped(m.app.dialogs, m.ui.Form1, [&] { showSelectedRecord(m); });
    // Also after a failed read: the boxes still hold the previous record.
    highlightFirstTerm(m);
}

} // namespace quenlark
