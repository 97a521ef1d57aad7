// The metric families from a running monitor on the in-process transport, fed through the
// library's injection API: the domain by host and status, the findings by kind and severity,
// the topics' pairs, the agents' counters, the monitor's own series, label values made valid
// UTF-8, and scrapes while records come and go.
#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

#include "../monitor/monitor_fixture.h"
#include "metric_samples.h"
#include "domain_metrics.h"
#include "monitor_metrics.h"
#include "record_sweep.h"

using namespace monitor_test;
using namespace metrics_test;

namespace {

class MonitorMetricsTest : public MonitorTest {
protected:
    std::vector<prometheus::MetricFamily> collect(bool per_endpoint = true) {
        MetricsSettings settings;
        settings.version = "1.2.3";
        settings.per_endpoint = per_endpoint;
        return MonitorMetrics(settings).Collect();
    }
};

// A best-effort writer and a reliable reader on "clash" (incompatible QoS, a refused pair); a
// matched pair on "chatter"; on "typed", a writer and a reader whose type hashes differ.
void inject_domain() {
    inject_participant(make_key(1), "name=talker;");
    inject_participant(make_key(2), "name=listener;");
    inject_reliability_clash(writer_key(1, 1), reader_key(2, 1), "clash", "T");
    inject_writer(writer_key(1, 2), publication("chatter", "Text"));
    inject_reader(reader_key(2, 2), subscription("chatter", "Text"));
    inject_type_clash(writer_key(1, 3), reader_key(2, 3), "typed", "U");
    norvadds_testing_flush();
}

TEST_F(MonitorMetricsTest, TheDomainByHostAndStatusTheFindingsAndEachTopicsPairs) {
    inject_domain();
    std::vector<prometheus::MetricFamily> page = collect();

    EXPECT_EQ(value_of(page, "vodazada_participants", {{"host", "1.1.1.1"}, {"status", "alive"}}), 1);
    EXPECT_EQ(value_of(page, "vodazada_writers", {{"host", "1.1.1.1"}, {"status", "incompatible_qos"}}), 1);
    EXPECT_EQ(value_of(page, "vodazada_writers", {{"host", "1.1.1.1"}, {"status", "ok"}}), 1);
    EXPECT_EQ(value_of(page, "vodazada_writers", {{"host", "1.1.1.1"}, {"status", "inconsistent_topic"}}), 1);
    EXPECT_EQ(value_of(page, "vodazada_readers", {{"host", "2.2.2.2"}, {"status", "incompatible_qos"}}), 1);

    const struct {
        const char *kind, *severity;
        double count;
    } findings[] = {
        {"incompatible_qos", "error", 2},   {"inconsistent_topic", "error", 2}, {"refused_pair", "error", 1},
        {"ros_type_mismatch", "error", 0},  {"partitions_apart", "info", 0},    {"undecided_pair", "info", 0},
        {"unmatched_endpoint", "warning", 2}, {"near_miss_name", "warning", 0},
    };
    for (const auto &finding : findings)
        EXPECT_EQ(value_of(page, "vodazada_findings", {{"kind", finding.kind}, {"severity", finding.severity}}),
                  finding.count)
            << finding.kind;
    EXPECT_EQ(family_named(page, "vodazada_findings")->metric.size(), std::size(findings)) << "every kind, once";

    const struct {
        const char *topic;
        double writers, readers, matched, unmatched;
    } topics[] = {{"chatter", 1, 1, 1, 0}, {"clash", 1, 1, 0, 1}};
    for (const auto &topic : topics) {
        EXPECT_EQ(value_of(page, "vodazada_topic_writers", {{"topic", topic.topic}}), topic.writers) << topic.topic;
        EXPECT_EQ(value_of(page, "vodazada_topic_readers", {{"topic", topic.topic}}), topic.readers) << topic.topic;
        EXPECT_EQ(value_of(page, "vodazada_topic_matched_pairs", {{"topic", topic.topic}}), topic.matched)
            << topic.topic;
        EXPECT_EQ(value_of(page, "vodazada_topic_unmatched_pairs", {{"topic", topic.topic}}), topic.unmatched)
            << topic.topic;
    }
}

TEST_F(MonitorMetricsTest, AnEndpointThatLeftIsGoneAndLeavesItsTopic) {
    inject_domain();
    dispose_writer(writer_key(1, 2));
    flush();
    std::vector<prometheus::MetricFamily> page = collect();
    EXPECT_EQ(value_of(page, "vodazada_writers", {{"host", "1.1.1.1"}, {"status", "gone"}}), 1);
    EXPECT_EQ(value_of(page, "vodazada_writers", {{"host", "1.1.1.1"}, {"status", "ok"}}), std::nullopt);
    EXPECT_EQ(value_of(page, "vodazada_topic_writers", {{"topic", "chatter"}}), 0);
    EXPECT_EQ(value_of(page, "vodazada_topic_matched_pairs", {{"topic", "chatter"}}), 0);
}

TEST_F(MonitorMetricsTest, TheAgentsCountersPerWriterReaderAndParticipantOnlyOnceReported) {
    inject_domain();
    DDSMonitoring_SimpleDomainParticipantEntityStatistics process{};
    process.user_cpu_time.value = {3, 500000000};
    process.kernel_cpu_time.value = {-1, 0};  // no time
    process.total_memory_bytes = 4096;
    inject_participant_statistics(make_key(1), process);
    DDSMonitoring_SimpleDataWriterEntityStatistics sent{};
    sent.sent_sample_count = {42, 2};
    sent.sent_sample_bytes = {4200, 200};
    inject_writer_statistics(writer_key(1, 2), sent);
    DDSMonitoring_SimpleDataReaderEntityStatistics received{};
    received.recv_sample_count = {40, 2};
    received.recv_sample_bytes = {4000, 200};
    received.sample_lost_status.total_count = {2, 0};
    received.sample_rejected_status.total_count = -5;  // no count
    inject_reader_statistics(reader_key(2, 2), received);
    flush();

    std::vector<prometheus::MetricFamily> page = collect();
    const std::string writer = entity_key_text(writer_key(1, 2)), reader = entity_key_text(reader_key(2, 2));
    const Labels process_labels = {{"host", "1.1.1.1"}, {"participant", entity_key_text(make_key(1))}, {"name", "Participant (talker)"}};
    Labels user = process_labels;
    user["mode"] = "user";
    Labels system = process_labels;
    system["mode"] = "system";
    EXPECT_EQ(value_of(page, "vodazada_participant_cpu_seconds_total", user), 3.5);
    EXPECT_EQ(value_of(page, "vodazada_participant_cpu_seconds_total", system), std::nullopt);
    EXPECT_EQ(value_of(page, "vodazada_participant_resident_memory_bytes", process_labels), 4096);
    EXPECT_EQ(family_named(page, "vodazada_participant_resident_memory_bytes")->metric.size(), 1u)
        << "the listener sent no statistics";
    const Labels on_writer = {{"host", "1.1.1.1"}, {"topic", "chatter"}, {"writer", writer}};
    const Labels on_reader = {{"host", "2.2.2.2"}, {"topic", "chatter"}, {"reader", reader}};
    EXPECT_EQ(value_of(page, "vodazada_writer_sent_samples_total", on_writer), 42);
    EXPECT_EQ(value_of(page, "vodazada_writer_sent_bytes_total", on_writer), 4200);
    EXPECT_EQ(family_named(page, "vodazada_writer_sent_samples_total")->metric.size(), 1u);
    EXPECT_EQ(value_of(page, "vodazada_reader_received_samples_total", on_reader), 40);
    EXPECT_EQ(value_of(page, "vodazada_reader_received_bytes_total", on_reader), 4000);
    EXPECT_EQ(value_of(page, "vodazada_reader_lost_samples_total", on_reader), 2);
    EXPECT_EQ(value_of(page, "vodazada_reader_rejected_samples_total", on_reader), 0);

    std::vector<prometheus::MetricFamily> per_topic = collect(false);
    for (const char *name : {"vodazada_writer_sent_samples_total", "vodazada_writer_sent_bytes_total",
                             "vodazada_reader_received_samples_total", "vodazada_reader_lost_samples_total"})
        EXPECT_EQ(family_named(per_topic, name), nullptr) << name;
    EXPECT_EQ(value_of(per_topic, "vodazada_participant_resident_memory_bytes", process_labels), 4096);
    EXPECT_EQ(value_of(per_topic, "vodazada_topic_matched_pairs", {{"topic", "chatter"}}), 1);
}

TEST_F(MonitorMetricsTest, TheMonitorsOwnSeriesCountTheDiscoverySamplesHandled) {
    inject_domain();  // two participants, three writers and three readers, of which two by description
    dispose_writer(writer_key(1, 2));
    flush();
    std::vector<prometheus::MetricFamily> page = collect();
    EXPECT_EQ(value_of(page, "vodazada_build_info", {{"version", "1.2.3"}}), 1);
    EXPECT_EQ(value_of(page, "vodazada_discovery_samples_total", {}), 2 + 4 + 1);
    EXPECT_EQ(family_named(page, "vodazada_recording_dropped_samples_total"), nullptr) << "nothing recorded";

    MetricsSettings recording;
    recording.recording = [] { return std::optional<SnapshotRecording>(SnapshotRecording{17, std::nullopt, ""}); };
    EXPECT_EQ(value_of(MonitorMetrics(recording).Collect(), "vodazada_recording_dropped_samples_total", {}), 17);
}

// Two names that differ only in bytes that are not UTF-8 share one label value, and so one
// series: a page that held it twice would be refused whole.
TEST_F(MonitorMetricsTest, NamesThatAreNotUtf8BecomeValidLabelsEachOnce) {
    inject_participant(make_key(1), "name=talker;");
    inject_writer(writer_key(1, 1), publication("bad\xff", "T"));
    inject_writer(writer_key(1, 2), publication("bad\xfe", "T"));
    flush();
    std::vector<prometheus::MetricFamily> page = collect();
    EXPECT_EQ(value_of(page, "vodazada_topic_writers", {{"topic", "bad\uFFFD"}}), 2);
    EXPECT_EQ(family_named(page, "vodazada_topic_writers")->metric.size(), 1u);
}

}  // namespace

// Fifty writers of "churn" (participant 1) that come with statistics, leave and are swept away,
// over and over on a thread of their own, until destroyed.
class WriterChurn {
public:
    static constexpr uint8_t WRITERS = 50;
    static constexpr uint64_t SENT = 7;
    WriterChurn() : thread_([this] { run(); }) {}
    ~WriterChurn() {
        churning_ = false;
        thread_.join();
    }
    int rounds() const { return rounds_; }

private:
    void run() {
        DDSMonitoring_SimpleDataWriterEntityStatistics sent{};
        sent.sent_sample_count = {SENT, 1};
        while (churning_) {
            for (uint8_t i = 1; i <= WRITERS; ++i) {
                inject_writer(writer_key(1, i), publication("churn", "T"));
                inject_writer_statistics(writer_key(1, i), sent);
            }
            norvadds_testing_flush();
            for (uint8_t i = 1; i <= WRITERS; ++i) dispose_writer(writer_key(1, i));
            norvadds_testing_flush();
            sweep_records(orrery_monitor_get_instance(), EntityInfo::Clock::now() + std::chrono::hours(1),
                          std::chrono::seconds(1));
            ++rounds_;
        }
    }
    std::atomic<bool> churning_{true};
    std::atomic<int> rounds_{0};
    std::thread thread_;  // last: it starts once the rest is made
};

// A scrape reads the agents' statistics in slices, letting go of the lock in between: writers
// that come, leave and are swept away meanwhile are read whole or not at all (the suite also
// runs under ThreadSanitizer and AddressSanitizer).
TEST_F(MonitorMetricsTest, ScrapesWhileWritersComeLeaveAndAreSweptAway) {
    inject_participant(make_key(1), "name=talker;");
    flush();
    size_t pages_with_writers = 0;
    WriterChurn churn;
    while (churn.rounds() < 100) {
        std::vector<prometheus::MetricFamily> page = collect();
        const prometheus::MetricFamily *sent = family_named(page, "vodazada_writer_sent_samples_total");
        ASSERT_NE(sent, nullptr);
        EXPECT_LE(sent->metric.size(), WriterChurn::WRITERS);
        for (const prometheus::ClientMetric &writer : sent->metric) EXPECT_EQ(writer.counter.value, WriterChurn::SENT);
        pages_with_writers += sent->metric.empty() ? 0 : 1;
    }
    EXPECT_GT(pages_with_writers, 0u) << "no scrape met the writers";
}

// The analysis lets go of the lock between slices (here before every topic), and collects the
// topics again when a record came or left meanwhile: topics that do not change are each counted
// once and exactly while another topic's writers churn.
TEST_F(MonitorMetricsTest, AnalysisInSlicesCountsSteadyTopicsExactlyWhileAnotherChurns) {
    inject_participant(make_key(1), "name=talker;");
    inject_participant(make_key(2), "name=listener;");
    const int STEADY = 20;
    auto steady_topic = [](int i) { return "steady_" + std::to_string(100 + i); };
    for (int i = 0; i < STEADY; ++i) {
        inject_writer(writer_key(1, uint8_t(100 + i)), publication(steady_topic(i).c_str(), "T"));
        inject_reader(reader_key(2, uint8_t(100 + i)), subscription(steady_topic(i).c_str(), "T"));
    }
    flush();
    WriterChurn churn;
    while (churn.rounds() < 50) {
        const DomainCounts counts = count_domain(*monitor(), std::chrono::milliseconds(0));
        for (int i = 0; i < STEADY; ++i) {
            auto topic = counts.topics.find(steady_topic(i));
            ASSERT_NE(topic, counts.topics.end()) << steady_topic(i);
            EXPECT_EQ(topic->second.writers, 1u);
            EXPECT_EQ(topic->second.readers, 1u);
            EXPECT_EQ(topic->second.matched, 1u);
        }
        EXPECT_EQ(counts.readers.at({"2.2.2.2", "ok"}), size_t(STEADY));
    }
}
