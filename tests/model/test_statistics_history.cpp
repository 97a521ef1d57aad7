// The statistics history of a record: the 12-bit value codes, the ring's wrap-around and gaps,
// rates computed from counter changes (a counter that goes backwards is a gap, never a negative
// rate), and the memory a record pays for it.
#include <gtest/gtest.h>

#include <cmath>

#include "data_reader_info.h"
#include "data_writer_info.h"
#include "domain_participant_info.h"

namespace {

// One second in nanoseconds, the unit of the ring's times.
const int64_t SECOND = 1000000000;
const DDS_EntityKey_t KEY{{10, 0, 0, 7, 5, 6, 7, 8, 9, 10, 11, 12, 0, 0, 1, 2}};

// The seconds are split into a whole part and rounded nanoseconds, so 90.5 gives {90, 500000000}.
// Only non-negative inputs are used here.
dds_Time_t at(double seconds) {
    dds_Time_t time;
    time.sec = static_cast<int32_t>(seconds);
    time.nanosec = static_cast<uint32_t>(std::lround((seconds - time.sec) * 1e9));
    return time;
}

// A writer statistics sample at the given time with its sent-sample and sent-byte counters and
// matched-reader count; everything else is zero.
DDSMonitoring_SimpleDataWriterEntityStatistics writer_sample(double seconds, uint64_t samples, uint64_t bytes,
                                                             int32_t matched = 0) {
    DDSMonitoring_SimpleDataWriterEntityStatistics stat{};
    stat.timestamp = at(seconds);
    stat.sent_sample_count.value = samples;
    stat.sent_sample_bytes.value = bytes;
    stat.publication_matched_status.current_count.value = matched;
    return stat;
}

TEST(HistoryValueCode, KeepsValuesWithinAPixelOfATallChart) {
    const double values[] = {1e-3, 0.37, 1, 3, 100, 128, 129, 999.9, 12345.678, 1e6, 7.5e9, 4.2e12};
    for (double value : values) {
        double back = decode_history_value(encode_history_value(value));
        // The allowed error is 0.79 % of the value. Whole counts from 0 to 128 must come back
        // exactly.
        EXPECT_NEAR(back, value, value * 0.0079) << value;
    }
    for (int count = 0; count <= 128; ++count)
        EXPECT_EQ(decode_history_value(encode_history_value(count)), count);
}

TEST(HistoryValueCode, MarksNoValueAsAGapAndClampsTheExtremes) {
    EXPECT_EQ(encode_history_value(NAN), HISTORY_GAP_CODE);
    EXPECT_EQ(encode_history_value(-1), HISTORY_GAP_CODE);
    EXPECT_TRUE(std::isnan(decode_history_value(HISTORY_GAP_CODE)));
    // A tiny positive value is kept as 0, not as a gap. Infinity shares its code with 1e300, the
    // top of the range, which lies above 5e14.
    EXPECT_EQ(decode_history_value(encode_history_value(1e-9)), 0);
    EXPECT_EQ(decode_history_value(encode_history_value(INFINITY)), decode_history_value(encode_history_value(1e300)));
    EXPECT_GT(decode_history_value(encode_history_value(1e300)), 5e14);
}

TEST(HistoryRing, WrapsAroundKeepingTheNewestSlotsInOrder) {
    HistoryRing<2> ring;
    // 650 appends at one-second steps into 600 slots. Only the values 50 to 649 survive, at ages
    // 599 down to 0.
    for (int i = 0; i < 650; ++i) ring.append(i * SECOND, {static_cast<double>(i), static_cast<double>(i % 7)});
    ASSERT_EQ(ring.size(), 600u);
    EXPECT_EQ(ring.newest_time_ns(), 649 * SECOND);
    EXPECT_EQ(ring.value(0, 0), 649) << "the newest values are kept exactly";
    // Older values pass through the 12-bit code and are near, not exact. 50 at age 599 and 127 in
    // the oldest-first series are exact because both are counts of at most 128.
    EXPECT_NEAR(ring.value(1, 0), 648, 648 * 0.0079);
    EXPECT_EQ(ring.value(599, 0), 50);
    EXPECT_EQ(ring.value(3, 1), (646 % 7));
    // An age past the last stored slot reads as a gap.
    EXPECT_TRUE(std::isnan(ring.value(600, 0)));
    std::vector<double> oldest_first = ring.series(0);
    ASSERT_EQ(oldest_first.size(), 600u);
    EXPECT_EQ(oldest_first.front(), 50);
    EXPECT_EQ(oldest_first[77], 127);
    EXPECT_EQ(oldest_first.back(), 649);
}

TEST(HistoryRing, LeavesAGapForEveryPeriodWithoutASample) {
    HistoryRing<1> ring;
    ring.append(10 * SECOND, {1});
    ring.append(11 * SECOND, {2});
    ring.append(12 * SECOND + 4 * SECOND / 10, {3});  // late but in the next period: no gap
    ring.append(15 * SECOND + 4 * SECOND / 10, {4});  // two periods missed
    ring.append(15 * SECOND + 7 * SECOND / 10, {5});  // within half a period: takes the slot
    EXPECT_EQ(ring.period_ns(), SECOND);
    // The slots hold 1, 2 and 3, then two gaps for the missed periods, then the slot that 5 took
    // over from 4. That makes 10, 11, 12.4, gap, gap and 15.7 seconds.
    ASSERT_EQ(ring.size(), 6u);
    std::vector<double> values = ring.series(0);
    EXPECT_EQ(values[2], 3);
    EXPECT_TRUE(std::isnan(values[3]));
    EXPECT_TRUE(std::isnan(values[4]));
    EXPECT_EQ(values[5], 5);
    EXPECT_EQ(ring.newest_time_ns(), 15 * SECOND + 7 * SECOND / 10);

    ring.append(5000 * SECOND, {6});  // longer than the ring: everything before is a gap
    // The size stays capped at 600.
    EXPECT_EQ(ring.size(), 600u);
    EXPECT_EQ(ring.value(0, 0), 6);
    for (size_t age = 1; age < 600; ++age) EXPECT_TRUE(std::isnan(ring.value(age, 0))) << age;

    ring.append(100 * SECOND, {7});  // a clock set back: appended, nothing lost
    EXPECT_EQ(ring.value(0, 0), 7);
    EXPECT_EQ(ring.value(1, 0), 6);
    EXPECT_EQ(ring.newest_time_ns(), 100 * SECOND);
}

TEST(HistoryRing, FollowsAnApplicationThatPublishesLessOften) {
    HistoryRing<1> ring;
    EXPECT_EQ(ring.period_ns(), SECOND) << "the default period until two samples came";
    // The gaps of 5, 5, 10 and 5 seconds make the period 5 s. The 10-second step then leaves one
    // gap slot, which gives six slots in all.
    for (int64_t second : {0, 5, 10, 20, 25}) ring.append(second * SECOND, {static_cast<double>(second)});
    EXPECT_EQ(ring.period_ns(), 5 * SECOND);
    std::vector<double> values = ring.series(0);
    ASSERT_EQ(values.size(), 6u) << "one slot each five seconds, one missed";
    EXPECT_EQ(values[2], 10);
    EXPECT_TRUE(std::isnan(values[3]));
    EXPECT_EQ(values[4], 20);
}

// One step of a counter: its label, its time in seconds, its count and the rate expected.
struct RateCase {
    const char *what;
    double seconds;
    uint64_t count;
    double rate;  // NaN: a gap
};

TEST(CounterRate, IsTheCounterChangeOverTheTimeBetweenSamples) {
    // The cases trace these rules. (1010 - 1000) / 1 s = 10 and (1050 - 1010) / 2 s = 20. After
    // the restart the new low count 3 becomes the base, so 8 - 3 = 5. A repeated or earlier time
    // gives a gap but still becomes the base, so (21 - 20) / 0.5 s = 2.
    const RateCase cases[] = {
        {"first sample: nothing to compare", 100, 1000, NAN},
        {"one period", 101, 1010, 10},
        {"two periods", 103, 1050, 20},
        {"unchanged", 104, 1050, 0},
        {"application restarted: counter back", 105, 3, NAN},
        {"after the restart", 106, 8, 5},
        {"same timestamp again", 106, 9, NAN},
        {"clock set back", 90, 20, NAN},
        {"half a period", 90.5, 21, 2},
    };
    CounterRate rate;
    for (const RateCase &c : cases) {
        // The seconds are rounded to whole nanoseconds, the unit next takes.
        double got = rate.next(c.count, static_cast<int64_t>(std::llround(c.seconds * 1e9)));
        if (std::isnan(c.rate))
            EXPECT_TRUE(std::isnan(got)) << c.what << ": " << got;
        else
            EXPECT_DOUBLE_EQ(got, c.rate) << c.what;
    }
}

TEST(CounterRate, TakesANegativeCountAsNoCount) {
    CounterRate rate;
    EXPECT_TRUE(std::isnan(rate.next(int32_t{4}, 1 * SECOND)));
    EXPECT_EQ(rate.next(int32_t{6}, 2 * SECOND), 2);
    EXPECT_TRUE(std::isnan(rate.next(int32_t{-5}, 3 * SECOND)));
    // After the negative count there is no base, so 7 only sets one. Then (10 - 7) / 1 s = 3.
    EXPECT_TRUE(std::isnan(rate.next(int32_t{7}, 4 * SECOND)));
    EXPECT_EQ(rate.next(int32_t{10}, 5 * SECOND), 3);
}

TEST(RecordHistory, IsMadeByTheFirstStatisticsSampleOnly) {
    DataWriterInfo writer(&KEY, true);
    dds_PublicationBuiltinTopicData discovery{};
    writer.update(&discovery);
    // Discovery alone creates no history; the record holds a null pointer.
    EXPECT_EQ(writer.history, nullptr);
    DDSMonitoring_SimpleDataWriterEntityStatistics first = writer_sample(50, 100, 1600, 2);
    writer.update(&first);
    ASSERT_NE(writer.history, nullptr);
    const WriterHistory *history = writer.history.get();
    DDSMonitoring_SimpleDataWriterEntityStatistics second = writer_sample(51, 125, 2000, 3);
    writer.update(&second);
    // Later samples append to the same history object rather than making a new one.
    EXPECT_EQ(writer.history.get(), history);

    const HistoryRing<4> &ring = writer.history->ring();
    ASSERT_EQ(ring.size(), 2u);
    EXPECT_TRUE(std::isnan(ring.value(1, 0)));  // no rate before a second sample
    // The four series are the sample rate, the byte rate, the running sample count and the matched
    // readers: (125 - 100) / 1 s = 25 and (2000 - 1600) / 1 s = 400.
    EXPECT_EQ(ring.value(0, 0), 25);            // samples/s
    EXPECT_EQ(ring.value(0, 1), 400);           // bytes/s
    EXPECT_EQ(ring.value(0, 2), 125);           // samples written
    EXPECT_EQ(ring.value(0, 3), 3);             // matched readers
}

TEST(RecordHistory, ReaderChartsLossAndRejectionAsRates) {
    DataReaderInfo reader(&KEY, true);
    DDSMonitoring_SimpleDataReaderEntityStatistics stat{};
    stat.timestamp = at(10);
    stat.recv_sample_count.value = 10;
    stat.sample_lost_status.total_count.value = 2;
    stat.sample_rejected_status.total_count = 1;
    reader.update(&stat);
    stat.timestamp = at(12);
    stat.recv_sample_count.value = 50;
    stat.recv_sample_bytes.value = 800;
    stat.sample_lost_status.total_count.value = 8;
    stat.sample_rejected_status.total_count = 1;
    reader.update(&stat);
    const HistoryRing<4> &ring = reader.history->ring();
    // The period is taken from these two samples, so the two-second step leaves no gap slot.
    ASSERT_EQ(ring.size(), 2u);  // two seconds apart: the rates are over both
    EXPECT_TRUE(std::isnan(ring.value(1, 0)));
    // (50 - 10) / 2 s = 20 samples per second and (800 - 0) / 2 s = 400 bytes per second. Lost
    // samples give (8 - 2) / 2 = 3 and rejected ones (1 - 1) / 2 = 0.
    EXPECT_EQ(ring.value(0, 0), 20);
    EXPECT_EQ(ring.value(0, 1), 400);
    EXPECT_EQ(ring.value(0, 2), 3);
    EXPECT_EQ(ring.value(0, 3), 0);
}

TEST(RecordHistory, ParticipantChartsCpuPercentOfOneCoreAndMemory) {
    DomainParticipantInfo participant(&KEY, true);
    DDSMonitoring_SimpleDomainParticipantEntityStatistics stat{};
    stat.timestamp = at(20);
    stat.user_cpu_time.value = {3, 0};
    stat.kernel_cpu_time.value = {1, 0};
    stat.total_memory_bytes = 64 << 20;
    participant.update(&stat);
    stat.timestamp = at(21);
    stat.user_cpu_time.value = {3, 250000000};
    stat.kernel_cpu_time.value = {1, 125000000};
    participant.update(&stat);
    stat.timestamp = at(22);
    stat.user_cpu_time.value = {-1, 0};  // not a time: a gap
    participant.update(&stat);
    const HistoryRing<2> &ring = participant.history->ring();
    // User plus kernel time grows from 4.0 s to 4.375 s in one second, which is 37.5 % of one
    // core. Memory is charted as given.
    EXPECT_DOUBLE_EQ(ring.value(1, 0), 37.5);
    EXPECT_EQ(ring.value(1, 1), 64 << 20);
    EXPECT_TRUE(std::isnan(ring.value(0, 0)));
}

TEST(RecordHistory, TimestampsFromTheWireAtTheirExtremesKeepTheRingWhole) {
    // These times are the extremes of both fields and jump in both directions. Each one must still
    // leave at most 600 slots with the newest sample in slot 0.
    const dds_Time_t times[] = {{INT32_MAX, 0xFFFFFFFFu}, {INT32_MIN, 0}, {0, 0xFFFFFFFFu}, {INT32_MAX, 0}, {-1, 5}};
    DataWriterInfo writer(&KEY, true);
    uint64_t count = 0;
    for (const dds_Time_t &time : times) {
        count += 7;
        // The sample count rises by 7 each time and stays at most 35, so it reads back exactly.
        // The byte counter falls each time, so its rate is always a gap.
        DDSMonitoring_SimpleDataWriterEntityStatistics stat = writer_sample(0, count, UINT64_MAX - count);
        stat.timestamp = time;
        writer.update(&stat);
        const HistoryRing<4> &ring = writer.history->ring();
        EXPECT_LE(ring.size(), 600u);
        EXPECT_EQ(ring.value(0, 2), count) << "the newest sample is kept";
        EXPECT_TRUE(std::isnan(ring.value(0, 1))) << "a byte counter going back is no rate";
    }
}

TEST(RecordHistory, CostsAtMostFourKilobytesARecord) {
    // Each kind of history must fit in 4096 bytes, which is what a record with statistics pays.
    EXPECT_LE(sizeof(WriterHistory), 4096u);
    EXPECT_LE(sizeof(ReaderHistory), 4096u);
    EXPECT_LE(sizeof(ParticipantHistory), 4096u);
    // Without statistics, a record holds one null pointer.
    EXPECT_EQ(sizeof(std::unique_ptr<WriterHistory>), sizeof(void *));
}

}  // namespace
