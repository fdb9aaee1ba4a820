#include "editing/EditingCommands.h"

#include "widgets/MainContext.h"
#include "editing/FirstTermHit.h"
#include "editing/RecordNumberBox.h"
#include "base/DataFolder.h"
#include "widgets/ErrorMessage.h"
#include "base/FileAccess.h"
#include "widgets/TextBoxes.h"
#include "widgets/TopicListBox.h"
#include "store/RecordFile.h"
#include "text/TopicLine.h"

#include <QCheckBox>

namespace quenlark {

namespace {

// Reads the record file named by the selected topic and shows it. The whole file is
// read before any box is written, so a failed read leaves the previous record shown.
void showSelectedRecord(MainContext& m)
{
    // The current entry, not the selected one: a mouse press makes the entry current
    // (and announces the choice) before it marks it selected.
    const QString chosen = m.ui.topicList->currentTopic();
    if (chosen.isEmpty())
        return;
    const QString name = fileNameOfTopic(chosen);
    const QString path = recordFilePath(m.app.dataFolder, name);
    const QByteArray bytes = readWholeFile(path, kLargestRecordFile);
    const StoredRecord record = parseRecordFile(bytes, name);
    m.ui.subjectBox->setText(toShownText(record.subject));
    m.ui.bodyBox->setText(toShownText(record.body));
    showRecordNumber(m.ui.recordNumberBox, name);
    m.ui.flagBox->setChecked(isFlaggedName(name));
    // What a later save compares with, to notice a change made elsewhere meanwhile.
    m.shown = {path, bytes};
}

// Selects the first search term in the shown body or subject and primes the find term
// and position, so that "Find below->" goes on from there. The focus stays on the list.
void highlightFirstTerm(MainContext& m)
{
    const TermHit hit = findFirstTerm(m.ui.bodyBox->text(), m.ui.subjectBox->text(),
                                      m.ui.firstTermBox->text(), m.ui.secondTermBox->text());
    if (!hit.found())
        return;
    TextBox* box = hit.box == TermHit::Box::Body ? static_cast<TextBox*>(m.ui.bodyBox) : m.ui.subjectBox;
    box->setSelection(hit.position - 1, int(hit.term.size()));
    m.ui.findTermBox->setText(hit.term);
    m.ui.findPositionBox->setText(QString::number(hit.position));
}

} // namespace

void ViewRecord(MainContext& m)
{
    runTrapped(m.app.dialogs, m.ui.mainWindow, [&] { showSelectedRecord(m); });
    // Also after a failed read: the boxes still hold the previous record.
    highlightFirstTerm(m);
}

} // namespace quenlark
