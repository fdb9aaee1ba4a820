#include "search/RecordFileScan.h"

#include "search/SearchRule.h"
#include "store/RecordFile.h"

#include <QFile>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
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
constexpr qsizetype kChunk = 32;

} // namespace

struct RecordFileScan::Shared
{
    Shared(const QString& folderPath, const QStringList& fileNames, const SearchRule& searchRule)
        : folder(folderPath), names(fileNames), rule(searchRule), answers(std::size_t(fileNames.size())),
          chunks((fileNames.size() + kChunk - 1) / kChunk),
          chunkDone(std::make_unique<std::atomic<bool>[]>(std::size_t(std::max<qsizetype>(chunks, 1))))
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

    struct Buffers
    {
        QByteArray bytes;
        QByteArray scratch;
        QString subject;
    };

    bool read(const QString& name, QByteArray& bytes) const;
    void answer(qsizetype i, Buffers& buffers);
    void answerChunk(qsizetype chunk, Buffers& buffers);
    void work();

    const QString folder;
    const QStringList names;
    const SearchRule& rule;
    std::vector<Answer> answers;
    const qsizetype chunks;
    std::unique_ptr<std::atomic<bool>[]> chunkDone;
    std::atomic<qsizetype> nextChunk{0};
    std::atomic<bool> stop{false};
    std::mutex mutex;
    std::condition_variable ready;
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
    if (folderFd < 0)
        return false;
    // Non-blocking, so that no pipe put in place since the listing can stall the scan.
    const int fd = ::openat(folderFd, QFile::encodeName(name).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st
    {
    };
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= kLargestRecordFile;
    qsizetype got = 0;
    if (ok)
        bytes.resize(qsizetype(st.st_size) + 1); // one more: a file grown since is seen
    while (ok) {
        if (got == bytes.size()) {
            if (got > kLargestRecordFile) {
                ok = false;
                break;
            }
            bytes.resize(std::min<qsizetype>(kLargestRecordFile + 1, 2 * got + 4096));
        }
        const ssize_t n = ::read(fd, bytes.data() + got, size_t(bytes.size() - got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        got += n;
    }
    ::close(fd);
    if (!ok || got > kLargestRecordFile)
        return false;
    bytes.resize(got);
    return true;
#else
    QFile file(folder + name);
    if (!file.open(QIODevice::ReadOnly) || file.size() > kLargestRecordFile)
        return false;
    bytes = file.read(kLargestRecordFile + 1);
    return bytes.size() <= kLargestRecordFile && file.error() == QFileDevice::NoError;
#endif
}

void RecordFileScan::Shared::answer(qsizetype i, Buffers& buffers)
{
    Answer& a = answers[std::size_t(i)];
    try {
        if (!read(names[i], buffers.bytes))
            return;
        const std::optional<bool> listed = rule.matchesPlainFile(buffers.bytes, buffers.subject, buffers.scratch);
        if (!listed)
            return;
        a.kind = *listed ? Answer::Listed : Answer::Unlisted;
        if (*listed)
            a.storedSubject = buffers.subject;
    } catch (...) {
        a = Answer(); // whatever went wrong, the caller reads the file its own way
    }
}

void RecordFileScan::Shared::answerChunk(qsizetype chunk, Buffers& buffers)
{
    const qsizetype end = std::min(names.size(), (chunk + 1) * kChunk);
    for (qsizetype i = chunk * kChunk; i < end && !stop.load(std::memory_order_relaxed); ++i)
        answer(i, buffers);
    chunkDone[std::size_t(chunk)].store(true, std::memory_order_release);
    {
        const std::lock_guard<std::mutex> lock(mutex);
    }
    ready.notify_all();
}

void RecordFileScan::Shared::work()
{
    Buffers buffers;
    while (!stop.load(std::memory_order_relaxed)) {
        const qsizetype chunk = nextChunk.fetch_add(1);
        if (chunk >= chunks)
            return;
        answerChunk(chunk, buffers);
    }
}

RecordFileScan::RecordFileScan(const QString& folder, const QStringList& names, const SearchRule& rule,
                               int threads)
    : m_shared(std::make_unique<Shared>(folder, names, rule))
{
    if (threads <= 0)
        threads = int(std::clamp(std::thread::hardware_concurrency(), 1u, 4u));
    threads = int(std::min<qsizetype>(threads, m_shared->chunks));
    try {
        for (int t = 0; t < threads; ++t)
            m_shared->workers.emplace_back([shared = m_shared.get()] { shared->work(); });
    } catch (const std::system_error&) {
        // No thread to be had: what the workers leave, take() answers itself.
    }
}

RecordFileScan::~RecordFileScan()
{
    m_shared->stop = true;
    for (std::thread& worker : m_shared->workers)
        worker.join();
}

RecordFileScan::Answer RecordFileScan::take(qsizetype i, const std::function<void()>& waiting)
{
    Shared& s = *m_shared;
    const qsizetype chunk = i / kChunk;
    if (!s.chunkDone[std::size_t(chunk)].load(std::memory_order_acquire)) {
        if (s.workers.empty()) {
            // Without workers, each chunk is answered here, in turn.
            s.answerChunk(chunk, s.callerBuffers);
        }
        std::unique_lock<std::mutex> lock(s.mutex);
        while (!s.chunkDone[std::size_t(chunk)].load(std::memory_order_acquire)) {
            s.ready.wait_for(lock, std::chrono::milliseconds(20));
            lock.unlock();
            waiting();
            lock.lock();
        }
    }
    return std::move(s.answers[std::size_t(i)]);
}

} // namespace quenlark
