#include "base/Workers.h"

#include <QScopeGuard>

#include <chrono>
#include <condition_variable>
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
    int running = 0;
    std::vector<std::thread> helpers;
    // Joined also when this thread's share ends in an exception.
    const auto joinAll = qScopeGuard([&] {
        for (std::thread& helper : helpers)
            helper.join();
    });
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
    if (!waiting)
        return;
    std::unique_lock<std::mutex> lock(mutex);
    while (running > 0) {
        ended.wait_for(lock, std::chrono::milliseconds(20));
        lock.unlock();
        waiting();
        lock.lock();
    }
}

} // namespace quenlark
