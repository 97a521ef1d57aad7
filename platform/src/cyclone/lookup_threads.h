// The threads that look types up for captures, so that starting a capture never waits for the
// network. Each runs to its end on its own (a lookup has a bounded timeout); join_all waits for
// them, before the Cyclone participants they use are deleted. Finished threads are joined when
// the next one starts.
#pragma once

#include <atomic>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <thread>

namespace norvadds {

class LookupThreads {
public:
    LookupThreads() = default;
    ~LookupThreads() { join_all(); }
    LookupThreads(const LookupThreads &) = delete;
    LookupThreads &operator=(const LookupThreads &) = delete;

    void run(std::function<void()> work);
    void join_all();

private:
    struct Running {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> done = std::make_shared<std::atomic<bool>>(false);
    };
    std::mutex mutex_;
    std::list<Running> running_;
};

}  // namespace norvadds
