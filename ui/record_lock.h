// The GTK thread reads records that DDS listener threads update: every entry point of the UI
// (idle callbacks, signal handlers) holds the monitor's lock, when there is a monitor, while it
// reads records and registries. The views below those entry points take no lock themselves. A
// signal emitted while an entry point already holds the lock (GTK emits some synchronously)
// finds it held by its own thread and goes on without taking it again.
#pragma once

#include <mutex>

#include "orrery_monitor.h"

class RecordLock {
public:
    RecordLock() {
        orrery_monitor *monitor = orrery_monitor_get_instance();
        if (monitor == nullptr || held_by_this_thread_) return;
        lock_ = std::unique_lock<std::mutex>(monitor->lock);
        held_by_this_thread_ = true;
    }
    ~RecordLock() {
        if (lock_.owns_lock()) held_by_this_thread_ = false;
    }
    RecordLock(const RecordLock &) = delete;
    RecordLock &operator=(const RecordLock &) = delete;

private:
    std::unique_lock<std::mutex> lock_;
    static inline thread_local bool held_by_this_thread_ = false;
};
