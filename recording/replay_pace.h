// The pace of a replay: when each recorded sample is due, at the recorded pace times the speed
// (0: at once), with pause and resume, and jumps to any moment. The replay's thread waits on it;
// the window changes it from the main thread.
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
    // A jump, earlier or later: the replay under way ends (wait_until_due returns false) and
    // starts again from the beginning (wait_for_jump), every sample up to at_ns due at once; it
    // then pauses there.
    void jump_to(int64_t at_ns);
    // True from a jump until the replay has paused at its moment.
    bool catching_up() const;
    // True for the first sample past a jump's moment, before which the replay pauses.
    bool ends_catch_up(int64_t at_ns) const;
    // Called once a replay has ended: a jump past its end leaves it paused at the jump's
    // moment. Blocks until the next jump, then returns true with the position back at the
    // start; false once stopped.
    bool wait_for_jump();
    // Ends every wait, now and to come.
    void stop();

private:
    using Clock = std::chrono::steady_clock;
    // The pace starts again from the position, now (after a pause or a change of speed).
    void anchor_locked();
    // How long after the anchor the sample recorded at at_ns is due, at the speed.
    int64_t wait_ns(int64_t at_ns) const;

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    double speed_;
    bool paused_ = false;
    bool stopped_ = false;
    bool anchored_ = false;
    int64_t position_ns_ = 0;
    bool jump_pending_ = false;     // the replay under way is to start again
    int64_t fast_forward_ns_ = -1;  // -1: none
    Clock::time_point anchor_wall_;
    int64_t anchor_ns_ = 0;
};
