#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace quenlark {

class SearchRule;

// Reads and matches the listed record files of a folder on worker threads (as many as
// the machine has cores, up to four), while the caller takes the answers one by one
// in the order of the listing. The names may be added while the workers already read
// the first ones. A file whose reading is anything but plain (gone, not an ordinary
// file, too large, unreadable) or whose shape is not the plain one is left to the
// caller, to be read the general way in its turn with its errors and messages.
class RecordFileScan
{
public:
    struct Answer
    {
        enum Kind { Unlisted, Listed, LeftToCaller };
        Kind kind = LeftToCaller;
        QString storedSubject; // when Listed
    };

    // 'threads' 0 chooses by the machine; below 0 starts none, and the caller answers
    // every file itself as it takes it. 'rule' must outlive the scan.
    RecordFileScan(const QString& folder, const SearchRule& rule, int threads = 0);
    // All names at once.
    RecordFileScan(const QString& folder, const QStringList& names, const SearchRule& rule, int threads = 0);
    ~RecordFileScan(); // stops the workers and waits for them
    RecordFileScan(const RecordFileScan&) = delete;
    RecordFileScan& operator=(const RecordFileScan&) = delete;

    // The next name of the listing; then, once, the end of the listing.
    void add(const QString& name);
    void finish();

    // The answer for the i-th name added, taken once, i rising, after finish();
    // 'waiting' runs now and then while the answer is not ready yet.
    Answer take(qsizetype i, const std::function<void()>& waiting);

private:
    struct Shared;
    std::unique_ptr<Shared> m_shared;
};

} // namespace quenlark
