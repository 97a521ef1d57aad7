// The history of an entity's statistics that its charts draw: per kind of record, the series
// kept at each statistics sample, rates computed from the changes of the running counters.
// A record allocates its history on its first statistics sample: entities whose application
// publishes none cost nothing. Every history stays under 4 KB (3.7 KB for a reader, the
// largest).
#pragma once

#include <array>
#include <cstdint>

#include <norvadds/dds.h>

#include "history_ring.h"

// What a series' values measure, for the chart's axis: counts of samples per second, bytes per
// second, plain counts, percent of one core, bytes.
enum class SeriesUnit { samples_per_second, bytes_per_second, count, percent, bytes };

struct SeriesDescription {
    const char *name;
    SeriesUnit unit;
};

// The rate of a running counter between two samples: its change over the time between their
// timestamps. No rate (NaN) for the first sample, after a counter that went backwards (the
// application restarted) and when the time did not advance.
class CounterRate {
public:
    double next(uint64_t value, int64_t time_ns);
    // A negative count is no count: a gap, and the next rate starts afresh.
    double next(int32_t value, int64_t time_ns);
    // Forgets the previous sample: the next rate is a gap.
    void restart() { has_previous_ = false; }

private:
    uint64_t previous_value_ = 0;
    int64_t previous_time_ns_ = 0;
    bool has_previous_ = false;
};

// Nanoseconds since the epoch of a sample's timestamp.
int64_t timestamp_ns(const dds_Time_t &time);

// What the three kinds share: a ring of Series series, described by the kind's SERIES.
template <size_t Series>
class SeriesHistory {
public:
    static constexpr size_t SERIES_COUNT = Series;
    const HistoryRing<Series> &ring() const { return ring_; }

protected:
    HistoryRing<Series> ring_;
};

class WriterHistory : public SeriesHistory<4> {
public:
    static const std::array<SeriesDescription, SERIES_COUNT> SERIES;
    void add(const DDSMonitoring_SimpleDataWriterEntityStatistics &stat);

private:
    CounterRate sent_samples_;
    CounterRate sent_bytes_;
};

class ReaderHistory : public SeriesHistory<4> {
public:
    static const std::array<SeriesDescription, SERIES_COUNT> SERIES;
    void add(const DDSMonitoring_SimpleDataReaderEntityStatistics &stat);

private:
    CounterRate received_samples_;
    CounterRate received_bytes_;
    CounterRate lost_samples_;
    CounterRate rejected_samples_;
};

class ParticipantHistory : public SeriesHistory<2> {
public:
    static const std::array<SeriesDescription, SERIES_COUNT> SERIES;
    void add(const DDSMonitoring_SimpleDomainParticipantEntityStatistics &stat);

private:
    CounterRate cpu_time_;  // user + system, in nanoseconds
};
