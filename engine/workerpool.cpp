/*
 * Runs posted tasks on a fixed set of background threads, or inline on the posting thread when
 * none could be started. post() pushes a task pointer onto the urgent or normal deque under one
 * mutex and wakes a worker. work() takes urgent tasks first, runs each outside the lock, then
 * stores its outcome and sets done under the lock. wait() sleeps on finished_ until that flag is
 * set. The destructor clears both queues, sets stopping_ and joins every worker after its current
 * task.
 */
#include "workerpool.h"

#include <csignal>
#include <pthread.h>
#include <sched.h>

#include <system_error>

#include "faultinjection.h"

std::thread startQuietThread(const char* name, std::function<void()> body) {
    sigset_t quiet, before;
    sigemptyset(&quiet);
    for (int s : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) sigaddset(&quiet, s);
    // A new thread inherits its creator's signal mask, so the signals are blocked before the
    // thread is created. The caller's previous mask is restored afterwards, on the normal path and
    // on the throw path alike.
    pthread_sigmask(SIG_BLOCK, &quiet, &before);
    std::thread t;
    try {
        // Called inside the try, so an exception it throws also restores the caller's mask before
        // propagating.
        threadStartFaultPoint();
        t = std::thread([name, body = std::move(body)] {
            pthread_setname_np(pthread_self(), name);
            body();
        });
    } catch (...) {
        pthread_sigmask(SIG_SETMASK, &before, nullptr);
        throw;
    }
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    return t;
}

int usableCores() {
    cpu_set_t set;
    CPU_ZERO(&set);
    // Pid 0 means the calling thread's affinity mask. If that call fails or counts no CPUs,
    // hardware_concurrency is used instead; it may report 0 when unknown, which becomes 1.
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
        const int n = CPU_COUNT(&set);
        if (n > 0) return n;
    }
    const unsigned n = std::thread::hardware_concurrency();
    return n > 0 ? static_cast<int>(n) : 1;
}

WorkerPool::WorkerPool(int workers) {
    // A zero or negative count reserves nothing, the loop runs zero times, and every task then
    // runs inside post().
    threads_.reserve(static_cast<std::size_t>(workers > 0 ? workers : 0));
    for (int i = 0; i < workers; ++i) {
        // A thread the system cannot start (no room for its stack under a memory limit): the
        // pool works with those it has, down to none, when tasks run inside post().
        try {
            threads_.push_back(startQuietThread("vz-worker", [this] { work(); }));
        } catch (const std::system_error&) {
            break;
        }
    }
}

WorkerPool::~WorkerPool() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        // Dropped tasks are never run, and their done flag keeps the value post() gave it.
        queue_.clear();
        urgent_.clear();
    }
    // Every worker must wake to see stopping_; join then waits for each worker to finish the task
    // it is running.
    queued_.notify_all();
    for (std::thread& t : threads_) t.join();
}

void WorkerPool::post(PoolTask& task, bool urgent) {
    // A reused PoolTask starts clean. These writes come before the push under the mutex, so the
    // worker that pops the task sees them.
    task.done = false;
    task.failure = nullptr;
    // With no workers the task runs right here. Its exception is kept in failure, so wait()
    // rethrows it exactly as it would for a worker, and wait() returns at once because done is
    // already true.
    if (threads_.empty()) {
        try {
            task.run();
        } catch (...) {
            task.failure = std::current_exception();
        }
        task.done = true;
        return;
    }
    // push_back can throw, for example when memory runs out; the lock is released as the exception
    // unwinds.
    try {
        std::lock_guard lock(mutex_);
        (urgent ? urgent_ : queue_).push_back(&task);
    } catch (...) {
        task.done = true;  // never queued: a wait() for it must not block
        throw;
    }
    // One task needs only one worker. The notify happens after the lock is released.
    queued_.notify_one();
}

void WorkerPool::wait(PoolTask& task) {
    {
        std::unique_lock lock(mutex_);
        // done is written only under mutex_, so this predicate sees the worker's write. Spurious
        // wakeups just re-check it.
        finished_.wait(lock, [&] { return task.done; });
    }
    // exchange clears failure, so a second wait() on the same task does not rethrow the same
    // exception.
    if (task.failure) std::rethrow_exception(std::exchange(task.failure, nullptr));
}

void WorkerPool::work() {
    for (;;) {
        PoolTask* task = nullptr;
        {
            std::unique_lock lock(mutex_);
            queued_.wait(lock, [&] { return stopping_ || !queue_.empty() || !urgent_.empty(); });
            // Urgent tasks are taken first. For example, with normal tasks A and B queued and then
            // urgent task U posted, the worker runs U before A.
            std::deque<PoolTask*>& from = urgent_.empty() ? queue_ : urgent_;
            // Both queues are empty here only when stopping_ woke the worker, because the
            // destructor clears them before setting it. The worker thread then ends.
            if (from.empty()) return;
            task = from.front();
            from.pop_front();
        }
        // The task runs without the lock, so other workers keep taking tasks while it runs.
        std::exception_ptr failure;
        try {
            task->run();
        } catch (...) {
            failure = std::current_exception();
        }
        {
            std::lock_guard lock(mutex_);
            task->failure = failure;
            task->done = true;
        }
        // Waiters for different tasks share finished_, so all of them are woken and each re-checks
        // its own done flag.
        finished_.notify_all();
    }
}
