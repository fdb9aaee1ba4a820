#pragma once

#include <QtGlobal>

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

// Calls 'piece(from, to, onThisThread)' once for each run of at most 'chunk' indices
// [from, to) of [0, count), on this thread and up to 'threads' - 1 helpers (as
// runOnThreads), each thread taking the next run in turn; every index is in exactly one
// run. 'onThisThread' tells the thread that may touch the windows. Once a piece throws,
// no further piece begins, and the first exception thrown is thrown again here after
// every thread has stopped. 'waiting' as for runOnThreads.
void parallelFor(qsizetype count, int threads, qsizetype chunk,
                 const std::function<void(qsizetype from, qsizetype to, bool onThisThread)>& piece,
                 const std::function<void()>& waiting = {});

} // namespace quenlark
