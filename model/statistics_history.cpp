/*
 * Turns each statistics sample of a writer, reader or participant into one row of that record's
 * history ring. Running counters pass through a CounterRate and become per-second rates, and other
 * fields are stored as plain values. Each add converts the sample's timestamp once and uses it
 * both as the row's time and as the rate's time, so rates and rows line up. The SERIES tables
 * describe the ring's columns in the same order in which each add fills them.
 */
#include "statistics_history.h"

#include <cmath>

namespace {

const double NS_PER_SECOND = 1e9;

// A CPU time in nanoseconds; a negative one is no time.
bool duration_ns(const dds_Duration_t &duration, uint64_t *ns) {
    if (duration.sec < 0) return false;
    *ns = static_cast<uint64_t>(duration.sec) * 1000000000u + duration.nanosec;
    return true;
}

}  // namespace

double CounterRate::next(uint64_t value, int64_t time_ns) {
    // A rate needs a previous sample, a counter that did not go backwards and a later time.
    // Otherwise the result is NaN, but the sample is still remembered, so the next call can
    // compare against it.
    bool comparable = has_previous_ && value >= previous_value_ && time_ns > previous_time_ns_;
    // Example: 1000 at 1e9 ns, then 3000 at 3e9 ns, gives 2000 * 1e9 / 2e9 = 1000 per second.
    double rate = comparable ? static_cast<double>(value - previous_value_) * NS_PER_SECOND /
                                   static_cast<double>(time_ns - previous_time_ns_)
                             : NAN;
    previous_value_ = value;
    previous_time_ns_ = time_ns;
    has_previous_ = true;
    return rate;
}

double CounterRate::next(int32_t value, int64_t time_ns) {
    // A negative count also clears the previous sample, so the rate after the gap is NaN as well
    // instead of spanning it.
    if (value >= 0) return next(static_cast<uint64_t>(value), time_ns);
    restart();
    return NAN;
}

int64_t timestamp_ns(const dds_Time_t &time) {
    // Example: sec 2 and nanosec 5 give 2000000005.
    return static_cast<int64_t>(time.sec) * 1000000000 + time.nanosec;
}

const std::array<SeriesDescription, WriterHistory::SERIES_COUNT> WriterHistory::SERIES = {{
    {"Samples sent", SeriesUnit::samples_per_second},
    {"Bytes sent", SeriesUnit::bytes_per_second},
    {"Samples written", SeriesUnit::count},
    {"Matched readers", SeriesUnit::count},
}};

void WriterHistory::add(const DDSMonitoring_SimpleDataWriterEntityStatistics &stat) {
    int64_t time = timestamp_ns(stat.timestamp);
    // The values must follow SERIES' order: two rates first, then the raw sent count and the
    // matched-reader count.
    ring_.append(time, {sent_samples_.next(stat.sent_sample_count.value, time),
                        sent_bytes_.next(stat.sent_sample_bytes.value, time),
                        static_cast<double>(stat.sent_sample_count.value),
                        static_cast<double>(stat.publication_matched_status.current_count.value)});
}

const std::array<SeriesDescription, ReaderHistory::SERIES_COUNT> ReaderHistory::SERIES = {{
    {"Samples received", SeriesUnit::samples_per_second},
    {"Bytes received", SeriesUnit::bytes_per_second},
    {"Samples lost", SeriesUnit::samples_per_second},
    {"Samples rejected", SeriesUnit::samples_per_second},
}};

void ReaderHistory::add(const DDSMonitoring_SimpleDataReaderEntityStatistics &stat) {
    int64_t time = timestamp_ns(stat.timestamp);
    // Each of the four counters keeps its own previous sample, so a gap in one series leaves the
    // others' rates intact.
    ring_.append(time, {received_samples_.next(stat.recv_sample_count.value, time),
                        received_bytes_.next(stat.recv_sample_bytes.value, time),
                        lost_samples_.next(stat.sample_lost_status.total_count.value, time),
                        rejected_samples_.next(stat.sample_rejected_status.total_count, time)});
}

const std::array<SeriesDescription, ParticipantHistory::SERIES_COUNT> ParticipantHistory::SERIES = {{
    {"CPU", SeriesUnit::percent},
    {"Memory", SeriesUnit::bytes},
}};

void ParticipantHistory::add(const DDSMonitoring_SimpleDomainParticipantEntityStatistics &stat) {
    int64_t time = timestamp_ns(stat.timestamp);
    uint64_t user = 0;
    uint64_t system = 0;
    double cpu_percent = NAN;
    // The rate of summed CPU nanoseconds is CPU ns per wall second. For example, 5e8 ns/s / 1e9 *
    // 100 gives 50, which is half of one core.
    if (duration_ns(stat.user_cpu_time.value, &user) && duration_ns(stat.kernel_cpu_time.value, &system))
        cpu_percent = cpu_time_.next(user + system, time) / NS_PER_SECOND * 100;
    else
        cpu_time_.restart();
    ring_.append(time, {cpu_percent, static_cast<double>(stat.total_memory_bytes)});
}
