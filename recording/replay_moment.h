// The moment of a recording that --at names: seconds from the start ("90", "12.5"), or a clock
// time of the local time zone ("03:00", "03:00:30"): its first occurrence at or after the start
// (a clock time within the start's own second is the start).
#pragma once

#include <cstdint>
#include <string>

// Nanoseconds from the start in *at_ns; false with *error set for a text that is neither.
bool resolve_replay_moment(const std::string &text, int64_t start_time_ns, int64_t *at_ns, std::string *error);

// True when at_ns, the moment text named, is within a recording whose last sample arrived
// end_at_ns after its start; else false with *error set ("--at=TEXT names no moment of it: the
// recording covers HH:MM:SS–HH:MM:SS (0 to S s)").
bool replay_moment_within(const std::string &text, int64_t at_ns, int64_t start_time_ns, int64_t end_at_ns,
                          std::string *error);

// The local clock times from start_time_ns to end_time_ns (nanoseconds since 1970-01-01 UTC):
// "HH:MM:SS–HH:MM:SS"; "HH:MM:SS–HH:MM:SS the next day" when it goes past midnight; both with
// their dates when it spans a day or more.
std::string replay_span_text(int64_t start_time_ns, int64_t end_time_ns);
