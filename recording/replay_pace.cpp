#include "replay_pace.h"

#include <algorithm>

namespace {

// The wall time from the anchor (recorded at from_ns) to a sample recorded at to_ns, at speed:
// computed in floating point and bounded (about three years), so that no recorded time or speed
// overflows the wait.
std::chrono::nanoseconds wall_interval(int64_t from_ns, int64_t to_ns, double speed) {
    const double MAX_WAIT_NS = 1e17;
    double wall_ns = (static_cast<double>(to_ns) - static_cast<double>(from_ns)) / speed;
    return std::chrono::nanoseconds(static_cast<int64_t>(std::clamp(wall_ns, 0.0, MAX_WAIT_NS)));
}

}  // namespace

bool ReplayPace::wait_until_due(int64_t at_ns) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (!anchored_) {
        position_ns_ = at_ns;
        anchor_locked();
    }
    for (;;) {
        if (stopped_ || jump_pending_) return false;
        if (fast_forward_ns_ >= 0 && at_ns <= fast_forward_ns_) break;
        if (fast_forward_ns_ >= 0) {
            position_ns_ = fast_forward_ns_;
            fast_forward_ns_ = -1;
            paused_ = true;
        }
        if (paused_) {
            changed_.wait(lock);
            continue;
        }
        if (speed_ <= 0) break;
        auto due = anchor_wall_ + wall_interval(anchor_ns_, at_ns, speed_);
        if (Clock::now() >= due) break;
        changed_.wait_until(lock, due);
    }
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
    if (!jump_pending_ && fast_forward_ns_ >= 0) {
        position_ns_ = fast_forward_ns_;
        fast_forward_ns_ = -1;
        paused_ = true;
    }
    changed_.wait(lock, [this] { return stopped_ || jump_pending_; });
    if (stopped_) return false;
    jump_pending_ = false;
    position_ns_ = 0;
    anchored_ = false;
    return true;
}

void ReplayPace::stop() {
    std::lock_guard<std::mutex> lock(mutex_);
    stopped_ = true;
    changed_.notify_all();
}

bool ReplayPace::stopped() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return stopped_;
}

void ReplayPace::anchor_locked() {
    anchored_ = true;
    anchor_wall_ = Clock::now();
    anchor_ns_ = position_ns_;
}
