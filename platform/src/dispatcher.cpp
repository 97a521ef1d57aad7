/*
 * Runs a fixed set of listener threads, each with its own mutex-guarded queue of readers. notify
 * queues a reader on the thread chosen at bind unless its queued flag is set; run takes it off,
 * clears the flag and calls the listener with the lock released, then counts it served. flush
 * records each thread's queued count and waits for the served count to reach it. stop marks every
 * thread stopping, empties the queues, wakes all waiters and joins the threads.
 */
#include "dispatcher.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>

#include "reader.h"

namespace norvadds {

namespace {

// Set once when a thread enters run, so code on a listener thread can tell and refuse to wait for
// the dispatcher.
thread_local bool t_on_dispatch_thread = false;

}  // namespace

// One listener thread with its queue. The counters let flush wait for what was queued before it
// without waiting for what arrives meanwhile.
struct Dispatcher::Worker {
    std::mutex mutex;
    std::condition_variable wake;   // work queued, or stopping
    std::condition_variable served; // a notification served, or stopping
    std::deque<Reader *> queue;
    std::uint64_t queued_count = 0;
    std::uint64_t served_count = 0;
    bool stopping = false;
    std::thread thread;
};

Dispatcher::Dispatcher(std::size_t thread_count) {
    for (std::size_t i = 0; i < thread_count; ++i) {
        workers_.push_back(std::make_unique<Worker>());
        Worker &worker = *workers_.back();
        // The lambda keeps a reference to the Worker; the unique_ptr keeps its address fixed while
        // the vector grows.
        worker.thread = std::thread([this, &worker] { run(worker); });
    }
}

Dispatcher::~Dispatcher() { stop(); }

DispatchBinding Dispatcher::bind() {
    DispatchBinding binding;
    // With 4 threads, six readers bound in turn get threads 0, 1, 2, 3, 0, 1.
    binding.thread = next_thread_++ % workers_.size();
    return binding;
}

void Dispatcher::notify(Reader &reader) {
    Worker &worker = *workers_[reader.dispatch.thread];
    {
        std::lock_guard lock(worker.mutex);
        // After stop, notifications are dropped.
        if (worker.stopping || reader.dispatch.queued) return;
        reader.dispatch.queued = true;
        worker.queue.push_back(&reader);
        ++worker.queued_count;
    }
    worker.wake.notify_one();
}

void Dispatcher::flush() {
    std::vector<std::uint64_t> targets;
    for (auto &worker : workers_) {
        std::lock_guard lock(worker->mutex);
        // All counts are recorded before any waiting, so work queued during the wait is not waited
        // for: queued 7 and served 5 at the time means waiting until served reaches 7.
        targets.push_back(worker->queued_count);
    }
    for (std::size_t i = 0; i < workers_.size(); ++i) {
        Worker &worker = *workers_[i];
        std::unique_lock lock(worker.mutex);
        worker.served.wait(lock,
                           [&] { return worker.stopping || worker.served_count >= targets[i]; });
    }
}

void Dispatcher::stop() {
    stopping_ = true;
    for (auto &worker : workers_) {
        {
            std::lock_guard lock(worker->mutex);
            worker->stopping = true;
            worker->queue.clear();
        }
        worker->wake.notify_all();
        worker->served.notify_all();
    }
    for (auto &worker : workers_)
        if (worker->thread.joinable()) worker->thread.join();
}

bool Dispatcher::on_dispatch_thread() { return t_on_dispatch_thread; }

void Dispatcher::run(Worker &worker) {
    t_on_dispatch_thread = true;
    std::unique_lock lock(worker.mutex);
    for (;;) {
        worker.wake.wait(lock, [&] { return worker.stopping || !worker.queue.empty(); });
        // Stopping is checked before the queue, so notifications still waiting are dropped
        // unserved.
        if (worker.stopping) return;
        Reader &reader = *worker.queue.front();
        worker.queue.pop_front();
        // Cleared before the listener runs, so a delivery during the call queues a new
        // notification instead of being lost.
        reader.dispatch.queued = false;
        lock.unlock();
        reader.call_listener();
        lock.lock();
        ++worker.served_count;
        worker.served.notify_all();
    }
}

}  // namespace norvadds
