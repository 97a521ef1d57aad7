/*
 * Paces a replay against steady_clock. An anchor pairs a wall time with a recorded position, and a
 * sample is due wait_ns after it. One mutex guards all state, and changed_ wakes the replay thread
 * whenever the speed, the pause, a jump or a stop changes. A jump sets jump_pending_ so the walk
 * under way ends; wait_for_jump then resets the position and the anchor, and the next walk runs
 * through samples up to fast_forward_ns_ at once before it pauses.
 */
#include "replay_pace.h"

#include <algorithm>

bool ReplayPace::wait_until_due(int64_t at_ns) {
    std::unique_lock<std::mutex> lock(mutex_);
    // The first sample anchors on its own arrival, so it is due at once rather than at_ns after 0.
    if (!anchored_) {
        position_ns_ = at_ns;
        anchor_locked();
    }
    for (;;) {
        if (stopped_ || jump_pending_) return false;
        // Catching up after a jump: samples at or before its moment are due without a wait.
        if (fast_forward_ns_ >= 0 && at_ns <= fast_forward_ns_) break;
        // The first sample past the jump's moment parks the position there and pauses until
        // resumed.
        if (fast_forward_ns_ >= 0) {
            position_ns_ = fast_forward_ns_;
            fast_forward_ns_ = -1;
            paused_ = true;
        }
        if (paused_) {
            changed_.wait(lock);
            continue;
        }
        // A speed of 0 or less makes every sample due at once.
        if (speed_ <= 0) break;
        auto due = anchor_wall_ + std::chrono::nanoseconds(wait_ns(at_ns));
        if (Clock::now() >= due) break;
        // Woken early by any change, the loop computes due again from the new anchor.
        changed_.wait_until(lock, due);
    }
    // The position never moves backwards.
    if (at_ns > position_ns_) position_ns_ = at_ns;
    return true;
}

int64_t ReplayPace::position_ns() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return position_ns_;
}

void ReplayPace::set_speed(double speed) {
    std::lock_guard<std::mutex> lock(mutex_);
    speed_ = speed;
    // Re-anchors at the current position, so the new speed applies only from now.
    anchor_locked();
    changed_.notify_all();
}

double ReplayPace::speed() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return speed_;
}

void ReplayPace::set_paused(bool paused) {
    std::lock_guard<std::mutex> lock(mutex_);
    paused_ = paused;
    anchor_locked();
    changed_.notify_all();
}

bool ReplayPace::paused() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return paused_;
}

void ReplayPace::jump_to(int64_t at_ns) {
    std::lock_guard<std::mutex> lock(mutex_);
    jump_pending_ = true;
    fast_forward_ns_ = at_ns;
    paused_ = false;
    changed_.notify_all();
}

bool ReplayPace::catching_up() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return jump_pending_ || fast_forward_ns_ >= 0;
}

bool ReplayPace::ends_catch_up(int64_t at_ns) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return !jump_pending_ && fast_forward_ns_ >= 0 && at_ns > fast_forward_ns_;
}

bool ReplayPace::wait_for_jump() {
    std::unique_lock<std::mutex> lock(mutex_);
    // The walk ended before reaching the jump's moment, so the replay is parked paused at that
    // moment.
    if (!jump_pending_ && fast_forward_ns_ >= 0) {
        position_ns_ = fast_forward_ns_;
        fast_forward_ns_ = -1;
        paused_ = true;
    }
    changed_.wait(lock, [this] { return stopped_ || jump_pending_; });
    if (stopped_) return false;
    jump_pending_ = false;
    // Unanchored, the next walk anchors on its first sample.
    position_ns_ = 0;
    anchored_ = false;
    return true;
}

void ReplayPace::stop() {
    std::lock_guard<std::mutex> lock(mutex_);
    stopped_ = true;
    changed_.notify_all();
}

// Computed in floating point and bounded: a sample years after the anchor at 1/64 of the pace
// would be past what the clock's nanoseconds hold.
int64_t ReplayPace::wait_ns(int64_t at_ns) const {
    const double longest = 1e18;  // about 31 years
    // 10 s past the anchor at speed 2 waits 5e9 ns.
    double wait = (static_cast<double>(at_ns) - static_cast<double>(anchor_ns_)) / speed_;
    return static_cast<int64_t>(std::max(std::min(wait, longest), -longest));
}

void ReplayPace::anchor_locked() {
    anchored_ = true;
    anchor_wall_ = Clock::now();
    anchor_ns_ = position_ns_;
}
