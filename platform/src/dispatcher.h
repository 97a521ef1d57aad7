// The library's listener threads. Each reader is bound to one thread, so calls of one reader's
// listener never overlap, while readers bound to different threads are served at the same time.
//
// A notification asks for one listener call. A reader whose notification waits in its thread's
// queue gets no second one (deliveries coalesce); once the call has started, the next delivery
// queues a new notification.
#pragma once

#include <atomic>
#include <cstddef>
#include <memory>
#include <vector>

struct _dds_DataReader;

namespace norvadds {

// A reader's place in the dispatcher.
struct DispatchBinding {
    std::size_t thread = 0;
    bool queued = false; // a notification waits; guarded by the thread's mutex
};

class Dispatcher {
public:
    explicit Dispatcher(std::size_t thread_count);
    ~Dispatcher();
    Dispatcher(const Dispatcher &) = delete;
    Dispatcher &operator=(const Dispatcher &) = delete;

    // The binding for a new reader: threads are handed out in turn.
    DispatchBinding bind();
    // Queues a call of the reader's listener unless one already waits.
    void notify(_dds_DataReader &reader);
    // Returns once every notification queued before the call has been served, or at stop.
    void flush();
    // Drops waiting notifications, waits for running listener calls and joins the threads.
    // No listener runs after it returns. Repeating it does nothing.
    void stop();

    // True from the start of stop(): a listener call running then is not followed by another.
    bool stopping() const { return stopping_; }

    static bool on_dispatch_thread();

private:
    struct Worker;
    void run(Worker &worker);

    std::vector<std::unique_ptr<Worker>> workers_;
    std::atomic<std::size_t> next_thread_{0};
    std::atomic<bool> stopping_{false};
};

}  // namespace norvadds
