/*
 * Remembers when each writer and instance pair last passed; a sample passes when it is the pair's
 * first or separation_ has elapsed since then.
 */
#include "separation_filter.h"

namespace norvadds {

bool SeparationFilter::pass(uint64_t writer, uint64_t instance, Clock::time_point now) {
    if (separation_.count() <= 0) return true;
    auto [last, inserted] = last_passed_.try_emplace({writer, instance}, now);
    if (inserted) {
        // Pruned pairs would pass next time anyway, so pruning changes no result.
        if (last_passed_.size() >= kPruneAt) prune(now);
        return true;
    }
    if (now - last->second < separation_) return false;
    last->second = now;
    return true;
}

void SeparationFilter::prune(Clock::time_point now) {
    for (auto entry = last_passed_.begin(); entry != last_passed_.end();)
        entry = now - entry->second >= separation_ ? last_passed_.erase(entry) : std::next(entry);
}

}  // namespace norvadds
