/*
 * Runs tasks through a pool of two threads and checks what they left behind. The pool lives in an
 * inner block, so its destructor finishes the work before the checks read the results. It is also
 * declared after the objects its tasks capture by reference, which must outlive it.
 */
#include "support/worker_pool.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>

namespace velmora::support {
namespace {

TEST(WorkerPool, RunsEveryTaskOffTheCallingThreadAndDrainsOnDestruction) {
    std::atomic<int> done = 0;
    std::mutex mutex;
    std::set<std::thread::id> threads;
    {
        WorkerPool pool(2);
        for (int i = 0; i < 1000; ++i) {
            pool.submit([&] {
                {
                    std::lock_guard lock(mutex);
                    threads.insert(std::this_thread::get_id());
                }
                ++done;
            });
        }
    }
    EXPECT_EQ(done, 1000);
    EXPECT_EQ(threads.count(std::this_thread::get_id()), 0u);
    EXPECT_LE(threads.size(), 2u);
}

TEST(WorkerPool, TasksMaySubmitMoreWorkAndBlockedTasksDoNotStopTheOthers) {
    std::mutex mutex;
    std::condition_variable changed;
    bool released = false;
    std::atomic<int> follow_ups = 0;
    {
        WorkerPool pool(2);
        // One thread waits until a task on the other thread releases it.
        pool.submit([&] {
            std::unique_lock lock(mutex);
            changed.wait(lock, [&] { return released; });
        });
        pool.submit([&] {
            // The test thread may already be destroying the pool when this runs, and the follow-up
            // still has to be accepted and finished.
            pool.submit([&] { ++follow_ups; });
            std::lock_guard lock(mutex);
            released = true;
            changed.notify_all();
        });
    }
    EXPECT_EQ(follow_ups, 1);
}

}  // namespace
}  // namespace velmora::support
