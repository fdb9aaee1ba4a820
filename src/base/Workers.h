#pragma once

#include <functional>

namespace quenlark {

// Runs 'work' on this thread and on up to 'threads' - 1 helper threads at once, and
// returns once every one of them has returned. 'work' is told whether it runs on this
// thread, the only one that may touch the windows. Where no more threads can be had,
// fewer run, so 'work' shares out what is to be done among however many take part (for
// example each taking the next piece from an atomic counter). While helpers are still at
// work after this thread's share is done, 'waiting' is called about every 20 ms. 'work'
// must not throw on a helper thread.
void runOnThreads(int threads, const std::function<void(bool onThisThread)>& work,
                  const std::function<void()>& waiting = {});

} // namespace quenlark
