#pragma once
// A fixed set of worker threads that run posted tasks; the poster waits for each task it needs.
// With no workers every task runs at once, inside post(), on the posting thread. Workers that
// cannot be started are done without: the pool has fewer, or none.
// Threads start with the signals the output cleanup handles blocked, so that those signals are
// taken by the thread that runs the calculation.
#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

// One posted task; owned by the poster, which keeps it alive until wait() returns.
struct PoolTask {
    std::function<void()> run;
    bool done = false;
    std::exception_ptr failure;
};

class WorkerPool {
public:
    explicit WorkerPool(int workers);
    // Tasks not yet started are dropped; running ones are finished first.
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    // An urgent task runs before every task that is not (in the order urgent ones were posted).
    // A task that cannot be queued (no memory) is not run: post() throws, and wait() returns.
    void post(PoolTask& task, bool urgent = false);
    // Blocks until `task` has run; rethrows what it threw.
    void wait(PoolTask& task);
    int workers() const { return static_cast<int>(threads_.size()); }

private:
    void work();

    std::mutex mutex_;
    std::condition_variable queued_, finished_;
    std::deque<PoolTask*> queue_, urgent_;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

// Starts a thread with SIGINT, SIGTERM, SIGHUP and SIGQUIT blocked in it, named `name` (at
// most 15 characters, as top -H and debuggers show it). Throws std::system_error when the
// system cannot start another thread.
std::thread startQuietThread(const char* name, std::function<void()> body);

// Cores this process may run on (its CPU affinity), at least 1.
int usableCores();
