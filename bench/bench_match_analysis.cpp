// The match analysis of one topic with 250 writers and 250 readers (62,500 pairs; half the
// writers offer BEST_EFFORT to RELIABLE readers, so a quarter of the pairs carry a reason),
// injected through the in-process transport as discovery delivers them, in a domain of 20 such
// topics (10,000 endpoints). Beside it, interleaved round by round, the baseline: the
// requested-versus-offered validation of the same pairs (each writer against every reader, as
// the monitor validates a record). The baseline leaves out what only the analysis does:
// partitions, data representation, key kinds, type names, presentation, the reasons in words and
// the findings.
// Then what the window does on the main loop when that topic changed: TopicVerdicts::refresh,
// which gathers the whole domain's topics (for near misses) before it analyses the topic,
// against the analysis of the topic alone; and one refresh slice with every topic stale.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include <norvadds/dds.h>
#include <norvadds/testing.h>

#include "bench_setup.h"
#include "entity_key.h"
#include "orrery_config.h"
#include "orrery_logger.h"
#include "orrery_monitor.h"
#include "topic_analysis.h"
#include "topic_verdicts.h"
#include "validator.h"

namespace {

const int PER_SIDE = 250;
const int TOPICS = 20;

// A writer's or reader's key as the network delivers it: participant i of the topic, entity kind
// last.
DDS_EntityKey_t wire_key(int topic, int i, bool writer) {
    DDS_EntityKey_t key{};
    key.value[0] = 127;
    key.value[3] = 1;
    key.value[4] = static_cast<uint8_t>(i);
    key.value[5] = writer ? 1 : 2;
    key.value[6] = static_cast<uint8_t>(topic);
    key.value[14] = static_cast<uint8_t>(i);
    key.value[15] = writer ? 0x02 : 0x07;
    reverse_entity_id(&key);
    return key;
}

std::string topic_name(int topic) { return topic == 0 ? "busy" : "other_" + std::to_string(topic); }

void inject_topic(int topic) {
    const std::string name = topic_name(topic);
    for (int i = 0; i < PER_SIDE; ++i) {
        dds_PublicationBuiltinTopicData writer{};
        snprintf(writer.topic_name, sizeof writer.topic_name, "%s", name.c_str());
        snprintf(writer.type_name, sizeof writer.type_name, "bench::Sample");
        writer.reliability.kind = i % 2 == 0 ? dds_BEST_EFFORT_RELIABILITY_QOS : dds_RELIABLE_RELIABILITY_QOS;
        norvadds_testing_inject(dds_BUILTIN_PUBLICATIONS_READER, &writer, wire_key(topic, i, true).value);
        dds_SubscriptionBuiltinTopicData reader{};
        snprintf(reader.topic_name, sizeof reader.topic_name, "%s", name.c_str());
        snprintf(reader.type_name, sizeof reader.type_name, "bench::Sample");
        reader.reliability.kind = dds_RELIABLE_RELIABILITY_QOS;
        norvadds_testing_inject(dds_BUILTIN_SUBSCRIPTIONS_READER, &reader, wire_key(topic, i, false).value);
    }
    norvadds_testing_flush();
}

}  // namespace

int main() {
    configure_inprocess_monitor("/tmp/vodazada-bench-match");
    if (!orrery_config_init() || !orrery_logger_init()) return 1;
    orrery_monitor_init(nullptr);
    orrery_monitor *monitor = orrery_monitor_get_instance();
    if (monitor == nullptr) return 1;
    for (int topic = 0; topic < TOPICS; ++topic) inject_topic(topic);

    std::lock_guard<std::mutex> lock(monitor->lock);
    const TopicMap topics = topics_of(*monitor);
    const auto busy = topics.find("busy");
    if (busy == topics.end() || busy->second.writers.size() != PER_SIDE || busy->second.readers.size() != PER_SIDE) {
        fprintf(stderr, "bench_match_analysis: the topic was not discovered whole\n");
        return 1;
    }
    std::vector<double> analysis_ms, baseline_ms;
    size_t matched = 0;
    for (int round = 0; round < bench_rounds(21); ++round) {
        analysis_ms.push_back(elapsed_ms([&] { matched = analyse_topic(topics, busy).matched_pairs; }));
        baseline_ms.push_back(elapsed_ms([&] {
            for (const DataWriterInfo *writer : busy->second.writers) {
                char *report = nullptr;
                if (!Validator::validate(const_cast<DataWriterInfo *>(writer), &report)) free(report);
            }
        }));
    }
    printf("One topic, %d writers by %d readers (%zu pairs match), median of %zu rounds:\n", PER_SIDE, PER_SIDE,
           matched, analysis_ms.size());
    printf("  match analysis            %8.2f ms\n", median(analysis_ms));
    printf("  baseline: RxO validation  %8.2f ms\n", median(baseline_ms));

    TopicVerdicts verdicts;
    for (int topic = 0; topic < TOPICS; ++topic) verdicts.mark_stale(topic_name(topic));
    const auto no_deadline = std::chrono::steady_clock::time_point::max();
    verdicts.refresh(*monitor, no_deadline);
    std::vector<double> refresh_ms, alone_ms, slice_ms;
    for (int round = 0; round < bench_rounds(21); ++round) {
        verdicts.mark_stale("busy");
        refresh_ms.push_back(elapsed_ms([&] { verdicts.refresh(*monitor, no_deadline); }));
        alone_ms.push_back(elapsed_ms([&] {
            const TopicMap domain = topics_of(*monitor);
            analyse_topic(domain, domain.find("busy"));
        }));
        for (int topic = 0; topic < TOPICS; ++topic) verdicts.mark_stale(topic_name(topic));
        slice_ms.push_back(elapsed_ms([&] {
            verdicts.refresh(*monitor, std::chrono::steady_clock::now() + std::chrono::milliseconds(8));
        }));
        verdicts.refresh(*monitor, no_deadline);
    }
    printf("The window's refresh after that topic changed, in a domain of %d endpoints on %d topics:\n",
           TOPICS * PER_SIDE * 2, TOPICS);
    printf("  refresh (domain gathered, topic analysed, verdicts kept)  %8.2f ms\n", median(refresh_ms));
    printf("  baseline: domain gathered and topic analysed alone        %8.2f ms\n", median(alone_ms));
    printf("  one 8 ms refresh slice with every topic stale: median %.2f ms, max %.2f ms\n", median(slice_ms),
           *std::max_element(slice_ms.begin(), slice_ms.end()));
    return 0;
}
