// The moment of a recording that --at names: seconds from the start ("90", "12.5"), or a clock
// time of the local time zone ("03:00", "03:00:30"): its first occurrence at or after the start.
#pragma once

#include <cstdint>
#include <string>

// Nanoseconds from the start in *at_ns; false with *error set for a text that is neither.
bool resolve_replay_moment(const std::string &text, int64_t start_time_ns, int64_t *at_ns, std::string *error);
