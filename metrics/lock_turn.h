// Letting go of the monitor's lock between two slices of a scrape. A thread that waits for a
// mutex is only woken when it is released, and the releasing thread would take it again before
// the waiter runs: a short sleep lets the window and the listener threads have their turn.
#pragma once

#include <chrono>
#include <mutex>
#include <thread>

inline void give_lock_a_turn(std::unique_lock<std::mutex> &lock) {
    lock.unlock();
    std::this_thread::sleep_for(std::chrono::microseconds(100));
    lock.lock();
}
