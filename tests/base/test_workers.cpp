// The parallel loop every folder-wide job runs on: each index once, a failure carried to
// the caller.
#include "base/RunError.h"
#include "base/Workers.h"

#include <QTest>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

using namespace quenlark;

class TestWorkers : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void everyIndexOnce_data();
    void everyIndexOnce();
    void aFailureReachesTheCaller_data();
    void aFailureReachesTheCaller();
};

// Rows probe the edges of the split into pieces: no indices at all, one thread, a last piece
// shorter than the rest, more threads than pieces, and a single piece wider than the whole range.
void TestWorkers::everyIndexOnce_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("threads");
    QTest::addColumn<int>("chunk");
    QTest::newRow("nothing to do") << 0 << 4 << 3;
    QTest::newRow("one thread") << 10 << 1 << 1;
    QTest::newRow("uneven last piece") << 1000 << 4 << 7;
    QTest::newRow("more threads than pieces") << 5 << 8 << 2;
    QTest::newRow("one piece larger than the range") << 3 << 2 << 512;
    QTest::newRow("many threads, single indices") << 5000 << 16 << 1;
}

void TestWorkers::everyIndexOnce()
{
    QFETCH(int, count);
    QFETCH(int, threads);
    QFETCH(int, chunk);
    std::vector<std::atomic<int>> runs(std::size_t(count) + 1);
    std::atomic<int> pieces{0};
    std::atomic<int> badPieces{0};
    std::atomic<int> wrongThread{0};
    const std::thread::id caller = std::this_thread::get_id();
    parallelFor(count, threads, chunk, [&](qsizetype from, qsizetype to, bool onThisThread) {
        ++pieces;
        // A piece counts as wrong if it is empty, reaches outside 0..count or is wider than the
        // piece size.
        if (from < 0 || to > count || from >= to || to - from > chunk)
            ++badPieces;
        // The flag must be true exactly when the piece runs on the thread that called parallelFor.
        if (onThisThread != (std::this_thread::get_id() == caller))
            ++wrongThread;
        // Clamping keeps a wrong piece, already counted above, from writing outside runs.
        for (qsizetype i = std::max<qsizetype>(from, 0); i < std::min<qsizetype>(to, count); ++i)
            ++runs[std::size_t(i)];
    });
    QCOMPARE(badPieces.load(), 0);
    QCOMPARE(wrongThread.load(), 0);
    // Ceiling of count / chunk: 1000 indices in pieces of 7 give (1000 + 6) / 7 = 143 pieces, the
    // last holding 6 indices (1000 - 142 * 7); 3 indices under 512 give 1; 0 indices give 0.
    QCOMPARE(pieces.load(), (count + chunk - 1) / chunk);
    // A 0 here means an index was skipped, a 2 that two pieces overlapped.
    for (int i = 0; i < count; ++i)
        QCOMPARE(runs[std::size_t(i)].load(), 1);
}

// In the helper row, pieces on the calling thread do no work and every helper piece throws, so the
// error that arrives must be a helper's.
void TestWorkers::aFailureReachesTheCaller_data()
{
    QTest::addColumn<int>("threads");
    QTest::addColumn<bool>("onHelper");
    QTest::newRow("alone") << 1 << false;
    QTest::newRow("among helpers") << 4 << false;
    QTest::newRow("on a helper thread") << 2 << true;
}

void TestWorkers::aFailureReachesTheCaller()
{
    QFETCH(int, threads);
    QFETCH(bool, onHelper);
    constexpr int kCount = 400;
    constexpr int kFailing = 37;
    std::vector<std::atomic<int>> runs(kCount);
    std::mutex mutex;
    std::condition_variable thrown;
    bool helperThrew = false;
    std::atomic<bool> waited{false};
    bool caught = false;
    try {
        // Piece size 1 makes from the single index of each piece, which is why to goes unused.
        parallelFor(kCount, threads, 1, [&](qsizetype from, qsizetype, bool onThisThread) {
            ++runs[std::size_t(from)];
            if (onHelper) {
                if (onThisThread) {
                    // This thread holds back until a helper has failed, so that the
                    // failure is a helper's (the bound only keeps a broken build from
                    // hanging).
                    std::unique_lock<std::mutex> lock(mutex);
                    // Only the first piece on this thread waits; any later piece here sees waited
                    // already set and returns at once.
                    if (!waited.exchange(true))
                        thrown.wait_for(lock, std::chrono::seconds(60), [&] { return helperThrew; });
                    return;
                }
                {
                    // The flag is set under the mutex, so the waiting predicate cannot miss it
                    // between its check and its sleep.
                    const std::lock_guard<std::mutex> lock(mutex);
                    helperThrew = true;
                }
                thrown.notify_all();
                throw RunError(RunError::PathFileAccessError, QStringLiteral("helper failed"));
            }
            // In the other rows only index 37 fails, so every piece before it succeeds.
            if (from == kFailing)
                throw RunError(RunError::PathFileAccessError, QStringLiteral("one index failed"));
        });
    } catch (const RunError& error) {
        caught = true;
        QCOMPARE(error.description(),
                 onHelper ? QStringLiteral("helper failed") : QStringLiteral("one index failed"));
    }
    // Being caught here shows the exception crossed parallelFor instead of staying on the thread
    // that raised it.
    QVERIFY(caught);
    // With one thread the indices 0 through 37 run and nothing after, so the total is 38.
    int total = 0;
    for (const std::atomic<int>& r : runs) {
        QVERIFY(r.load() <= 1);
        total += r.load();
    }
    // After the failure no further index begins: alone, this thread stops at it.
    if (threads == 1)
        QCOMPARE(total, kFailing + 1);
}

QTEST_GUILESS_MAIN(TestWorkers)
#include "test_workers.moc"
