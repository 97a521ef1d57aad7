/*
 * Each lookup runs on its own thread with a shared done flag; run first joins and drops, under the
 * mutex, the threads that have finished.
 */
#include "lookup_threads.h"

namespace norvadds {

void LookupThreads::run(std::function<void()> work) {
    std::lock_guard lock(mutex_);
    for (auto running = running_.begin(); running != running_.end();) {
        if (!running->done->load()) {
            ++running;
            continue;
        }
        running->thread.join();
        running = running_.erase(running);
    }
    Running &started = running_.emplace_back();
    // The thread keeps its own pointer to the flag, never the list entry.
    started.thread = std::thread([work = std::move(work), done = started.done] {
        work();
        done->store(true);
    });
}

void LookupThreads::join_all() {
    std::list<Running> joining;
    {
        std::lock_guard lock(mutex_);
        // Swapping the list out lets the joins run without holding the mutex.
        joining.swap(running_);
    }
    for (Running &running : joining) running.thread.join();
}

}  // namespace norvadds
