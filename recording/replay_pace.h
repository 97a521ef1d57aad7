// The pace of a replay: when each recorded sample is due, at the recorded pace times the speed
// (0: at once), with pause and resume. The replay's thread waits on it; the window changes it
// from the main thread.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

class ReplayPace {
public:
    explicit ReplayPace(double speed) : speed_(speed) {}

    // Blocks until the sample recorded at at_ns is due, then makes it the position. False when
    // stopped meanwhile.
    bool wait_until_due(int64_t at_ns);
    // Where the replay is: the arrival of the last sample that was due.
    int64_t position_ns() const;

    void set_speed(double speed);
    double speed() const;
    void set_paused(bool paused);
    bool paused() const;
    // Every sample recorded up to at_ns is due at once; the replay then pauses there. False
    // (nothing changes) for a moment before the position.
    bool fast_forward_to(int64_t at_ns);
    // Ends every wait, now and to come.
    void stop();

private:
    using Clock = std::chrono::steady_clock;
    // The pace starts again from the position, now (after a pause or a change of speed).
    void anchor_locked();

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    double speed_;
    bool paused_ = false;
    bool stopped_ = false;
    bool anchored_ = false;
    int64_t position_ns_ = 0;
    int64_t fast_forward_ns_ = -1;  // -1: none
    Clock::time_point anchor_wall_;
    int64_t anchor_ns_ = 0;
};
