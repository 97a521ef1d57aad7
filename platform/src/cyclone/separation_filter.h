// The capture reader's time-based filter, applied here since Cyclone DDS 0.10 accepts the
// policy without applying it: at most one sample per writer and instance in each period,
// measured on reception. Not thread-safe: its reader's take serialises the calls.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <utility>

namespace norvadds {

class SeparationFilter {
public:
    using Clock = std::chrono::steady_clock;
    // 0: every sample passes.
    explicit SeparationFilter(std::chrono::nanoseconds separation) : separation_(separation) {}

    // Whether the writer's sample of the instance, received at now, passes.
    bool pass(uint64_t writer, uint64_t instance, Clock::time_point now = Clock::now());

private:
    // Entries whose period is over go when there are this many.
    static constexpr std::size_t kPruneAt = 4096;
    void prune(Clock::time_point now);

    const std::chrono::nanoseconds separation_;
    std::map<std::pair<uint64_t, uint64_t>, Clock::time_point> last_passed_;
};

}  // namespace norvadds
