/*
 * Runs work on the calling thread and on helper jthreads, and splits an index range among them
 * through a shared atomic counter. runOnThreads keeps a count of running helpers under a mutex;
 * each helper lowers it and notifies when its work returns. After its own share, this thread polls
 * about every 20 ms and calls 'waiting' with the lock released. parallelFor claims chunks by
 * fetch_add, keeps the first exception, and sets a flag that stops any further claims.
 */
#include "base/Workers.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace quenlark {

void runOnThreads(int threads, const std::function<void(bool onThisThread)>& work,
                  const std::function<void()>& waiting)
{
    std::mutex mutex;
    std::condition_variable ended;
    // A helper can end before the spawning loop counts it, so the count may briefly drop below
    // zero; once every helper has been started, the total is right.
    int running = 0;
    // Joined as they go, also when this thread's share ends in an exception.
    std::vector<std::jthread> helpers;
    for (int t = 1; t < threads; ++t) {
        try {
            helpers.emplace_back([&] {
                work(false);
                const std::lock_guard<std::mutex> lock(mutex);
                --running;
                ended.notify_one();
            });
        } catch (const std::system_error&) {
            break; // no more threads to be had: fewer take part
        }
        const std::lock_guard<std::mutex> lock(mutex);
        ++running;
    }
    work(true);
    // Returning here still waits for the helpers, because destroying the vector joins each
    // jthread.
    if (!waiting)
        return;
    std::unique_lock<std::mutex> lock(mutex);
    while (running > 0) {
        // The timed wait lets 'waiting' run even without a notification, and the lock is released
        // during 'waiting' so that helpers that end meanwhile do not block.
        ended.wait_for(lock, std::chrono::milliseconds(20));
        lock.unlock();
        waiting();
        lock.lock();
    }
}

void parallelFor(qsizetype count, int threads, qsizetype chunk,
                 const std::function<void(qsizetype from, qsizetype to, bool onThisThread)>& piece,
                 const std::function<void()>& waiting)
{
    // A chunk below 1 becomes 1, so each claim moves the counter forward.
    chunk = std::max<qsizetype>(chunk, 1);
    std::atomic<qsizetype> next{0};
    std::atomic<bool> failed{false};
    std::mutex mutex;
    std::exception_ptr first;
    runOnThreads(
        threads,
        [&](bool onThisThread) {
            for (;;) {
                if (failed.load(std::memory_order_relaxed))
                    return;
                // With count 40 and chunk 16, the claims 0, 16 and 32 give [0,16), [16,32) and
                // [32,40); the next claim, 48, is past count and ends that thread.
                const qsizetype from = next.fetch_add(chunk, std::memory_order_relaxed);
                if (from >= count)
                    return;
                try {
                    piece(from, std::min(from + chunk, count), onThisThread);
                } catch (...) {
                    const std::lock_guard<std::mutex> lock(mutex);
                    if (!first)
                        first = std::current_exception();
                    // Pieces already under way on other threads still finish; only new claims
                    // stop.
                    failed = true;
                }
            }
        },
        waiting);
    if (first)
        std::rethrow_exception(first);
}

} // namespace quenlark
