#include "search/RecordFileScan.h"

#include "base/FileAccess.h"
#include "search/SearchRule.h"
#include "store/RecordFile.h"

#include <QFile>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace quenlark {

namespace {

// Files are handed out to the workers, and handed back, this many at a time.
constexpr int kChunk = 32;

struct Chunk
{
    std::array<QString, kChunk> names;
    std::array<RecordFileScan::Answer, kChunk> answers;
    int count = 0;
    std::atomic<bool> done{false};
};

struct Buffers
{
    QByteArray bytes;
    QByteArray scratch;
    QString subject;
};

} // namespace

struct RecordFileScan::Shared
{
    Shared(const QString& folderPath, const SearchRule& searchRule) : folder(folderPath), rule(searchRule)
    {
#ifdef Q_OS_UNIX
        folderFd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
#endif
    }
    ~Shared()
    {
#ifdef Q_OS_UNIX
        if (folderFd >= 0)
            ::close(folderFd);
#endif
    }

    bool read(const QString& name, QByteArray& bytes) const;
    void answer(const QString& name, Answer& a, Buffers& buffers) const;
    void answerChunk(Chunk& chunk, Buffers& buffers);
    Chunk* claim(bool wait);
    void work();

    const QString folder;
    const SearchRule& rule;
    std::mutex mutex; // guards what follows, up to 'stop'
    std::condition_variable added;
    std::condition_variable answered;
    std::deque<Chunk> chunks;  // elements stay where they are as more are added
    std::size_t published = 0; // chunks whose names are complete
    std::size_t claimed = 0;   // chunks handed out
    bool finished = false;     // no more names
    std::atomic<bool> stop{false};
    std::vector<std::thread> workers;
    Buffers callerBuffers; // for the caller when no worker could be started
#ifdef Q_OS_UNIX
    int folderFd = -1;
#endif
};

// The whole of an ordinary file of at most the largest record size, with one open and
// (mostly) one read; false for anything else, which the caller then reads its own way.
bool RecordFileScan::Shared::read(const QString& name, QByteArray& bytes) const
{
#ifdef Q_OS_UNIX
    const int at = folderFd;
#else
    const int at = -1;
#endif
    FileVersion version;
    // A file grown since its status was taken is read the caller's way too.
    return readSmallFile(at, folder, name, {.maxBytes = kLargestRecordFile}, bytes, &version) ==
               SmallFileFound::Read &&
           bytes.size() == version.size;
}

void RecordFileScan::Shared::answer(const QString& name, Answer& a, Buffers& buffers) const
{
    try {
        if (!read(name, buffers.bytes))
            return;
        const std::optional<bool> listed =
            rule.matchesPlainFile(buffers.bytes, buffers.subject, buffers.scratch);
        if (!listed)
            return;
        a.kind = *listed ? Answer::Listed : Answer::Unlisted;
        if (*listed)
            a.storedSubject = buffers.subject;
    } catch (...) {
        a = Answer(); // whatever went wrong, the caller reads the file its own way
    }
}

void RecordFileScan::Shared::answerChunk(Chunk& chunk, Buffers& buffers)
{
    for (int i = 0; i < chunk.count && !stop.load(std::memory_order_relaxed); ++i)
        answer(chunk.names[std::size_t(i)], chunk.answers[std::size_t(i)], buffers);
    chunk.done.store(true, std::memory_order_release);
    {
        const std::lock_guard<std::mutex> lock(mutex);
    }
    answered.notify_all();
}

// The next chunk whose names are complete, or nullptr when there is none (and, with
// 'wait', none will come).
Chunk* RecordFileScan::Shared::claim(bool wait)
{
    std::unique_lock<std::mutex> lock(mutex);
    if (wait)
        added.wait(lock, [&] { return stop || claimed < published || finished; });
    if (stop || claimed >= published)
        return nullptr;
    return &chunks[claimed++];
}

void RecordFileScan::Shared::work()
{
    Buffers buffers;
    while (Chunk* chunk = claim(true))
        answerChunk(*chunk, buffers);
}

RecordFileScan::RecordFileScan(const QString& folder, const SearchRule& rule, int threads)
    : m_shared(std::make_unique<Shared>(folder, rule))
{
    if (threads == 0)
        threads = int(std::clamp(std::thread::hardware_concurrency(), 1u, 4u));
    try {
        for (int t = 0; t < threads; ++t)
            m_shared->workers.emplace_back([shared = m_shared.get()] { shared->work(); });
    } catch (const std::system_error&) {
        // No thread to be had: what the workers leave, take() answers itself.
    }
}

RecordFileScan::RecordFileScan(const QString& folder, const QStringList& names, const SearchRule& rule,
                               int threads)
    : RecordFileScan(folder, rule, threads)
{
    for (const QString& name : names)
        add(name);
    finish();
}

RecordFileScan::~RecordFileScan()
{
    {
        const std::lock_guard<std::mutex> lock(m_shared->mutex);
        m_shared->stop = true;
    }
    m_shared->added.notify_all();
    for (std::thread& worker : m_shared->workers)
        worker.join();
}

void RecordFileScan::add(const QString& name)
{
    Shared& s = *m_shared;
    // Only the caller adds chunks or fills the last one, which no worker sees before
    // it is published.
    if (s.chunks.size() == s.published) {
        const std::lock_guard<std::mutex> lock(s.mutex);
        s.chunks.emplace_back();
    }
    Chunk& last = s.chunks.back();
    last.names[std::size_t(last.count++)] = name;
    if (last.count == kChunk) {
        {
            const std::lock_guard<std::mutex> lock(s.mutex);
            ++s.published;
        }
        s.added.notify_one();
    }
}

void RecordFileScan::finish()
{
    Shared& s = *m_shared;
    {
        const std::lock_guard<std::mutex> lock(s.mutex);
        s.published = s.chunks.size();
        s.finished = true;
    }
    s.added.notify_all();
}

RecordFileScan::Answer RecordFileScan::take(qsizetype i, const std::function<void()>& waiting)
{
    Shared& s = *m_shared;
    Chunk* chunk = nullptr;
    {
        const std::lock_guard<std::mutex> lock(s.mutex);
        chunk = &s.chunks[std::size_t(i / kChunk)];
    }
    if (!chunk->done.load(std::memory_order_acquire)) {
        if (s.workers.empty()) {
            // Without workers, each chunk is answered here, in turn.
            while (Chunk* next = s.claim(false)) {
                s.answerChunk(*next, s.callerBuffers);
                if (next == chunk)
                    break;
            }
        }
        std::unique_lock<std::mutex> lock(s.mutex);
        while (!chunk->done.load(std::memory_order_acquire)) {
            s.answered.wait_for(lock, std::chrono::milliseconds(20));
            lock.unlock();
            waiting();
            lock.lock();
        }
    }
    return std::move(chunk->answers[std::size_t(i % kChunk)]);
}

} // namespace quenlark
