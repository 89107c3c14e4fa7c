#pragma once
// A small fixed set of threads for work that must not hold up the event loop: slow commands,
// parsing of large bodies. Tasks run in the order they were submitted, on any of the threads.
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace velmora::support {

class WorkerPool {
  public:
    explicit WorkerPool(std::size_t threads);
    // Runs what is still queued, then joins the threads.
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    // Callable from any thread, including from a task. A task that throws ends the process, as
    // an uncaught exception on any thread would; tasks report failures as values instead.
    void submit(std::function<void()> task);

  private:
    void work();

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_tasks;
    bool m_stopping = false;
    std::vector<std::thread> m_threads;
};

}  // namespace velmora::support
