#pragma once

#include <QFileSystemWatcher>
#include <QObject>
#include <QTimer>

namespace quenlark {

struct MainContext;

// The line below the topic list that says how many records of the data folder are
// still encrypted ("300 records are still locked"), hidden when none are. It follows
// the folder: another copy of the program or a sync tool that restores or encrypts
// records there changes the count, and so does choosing another data folder (counted
// when the main window is shown again).
class LockedRecordsLine : public QObject
{
    Q_OBJECT
public:
    // Follows the data folder of 'm' for the main window of 'm' (its parent).
    explicit LockedRecordsLine(MainContext& m);

    // Counts the data folder's encrypted records now and shows the count.
    void update();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void watch(const QString& folder);

    MainContext& m_context;
    QFileSystemWatcher m_watcher;
    QString m_watched;
    QTimer m_settle; // a burst of changes is counted once
};

// The line's text for 'count' locked records: "1 record is still locked", "300 records
// are still locked"; empty for none.
QString lockedRecordsText(int count);

} // namespace quenlark
