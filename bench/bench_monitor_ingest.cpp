// Ingest of a large domain by the monitor through the real library: 200 participants with
// 10,000 writers and readers on 500 topics, one of which has 100 writers and 100 readers whose
// QoS all clash. Prints the cost per discovery sample, per description (with validation), per
// statistics sample, and the memory per record.
#include <malloc.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <norvadds/dds.h>
#include <norvadds/testing.h>

#include "bench_setup.h"
#include "orrery_config.h"
#include "orrery_logger.h"
#include "orrery_monitor.h"

namespace {

const int PARTICIPANTS = 200;
const int ENDPOINTS = 10000;  // half writers, half readers
const int TOPICS = 500;
const int CLASHING_PER_SIDE = 100;

struct Endpoint {
    DDS_EntityKey_t key;
    bool writer;
    int topic;
    bool clashing;
};

DDS_EntityKey_t participant_key(int index) {
    DDS_EntityKey_t key{};
    key.value[0] = 10;
    key.value[2] = static_cast<uint8_t>(index >> 8);
    key.value[3] = static_cast<uint8_t>(index);
    key.value[4] = static_cast<uint8_t>(index);
    return key;
}

std::vector<Endpoint> make_domain() {
    std::vector<Endpoint> endpoints;
    for (int i = 0; i < ENDPOINTS; ++i) {
        Endpoint e;
        e.writer = i % 2 == 0;
        int side_index = i / 2;
        e.clashing = side_index < CLASHING_PER_SIDE;
        e.topic = e.clashing ? 0 : 1 + side_index % (TOPICS - 1);
        e.key = participant_key(i % PARTICIPANTS);
        e.key.value[12] = static_cast<uint8_t>(i >> 16);
        e.key.value[13] = static_cast<uint8_t>(i >> 8);
        e.key.value[14] = static_cast<uint8_t>(i);
        e.key.value[15] = e.writer ? 0x02 : 0x07;
        endpoints.push_back(e);
    }
    return endpoints;
}

DDS_EntityKey_t wire(DDS_EntityKey_t key) {
    reverse_entity_id(&key);
    return key;
}

std::string topic_name(int topic) { return "bench/topic_" + std::to_string(topic); }

void inject_discovery(const Endpoint &e) {
    DDS_EntityKey_t key = wire(e.key);
    std::string topic = topic_name(e.topic);
    if (e.writer) {
        dds_PublicationBuiltinTopicData sample{};
        snprintf(sample.topic_name, sizeof sample.topic_name, "%s", topic.c_str());
        snprintf(sample.type_name, sizeof sample.type_name, "bench::Sample");
        sample.reliability.kind = e.clashing ? dds_BEST_EFFORT_RELIABILITY_QOS : dds_RELIABLE_RELIABILITY_QOS;
        norvadds_testing_inject(dds_BUILTIN_PUBLICATIONS_READER, &sample, key.value);
    } else {
        dds_SubscriptionBuiltinTopicData sample{};
        snprintf(sample.topic_name, sizeof sample.topic_name, "%s", topic.c_str());
        snprintf(sample.type_name, sizeof sample.type_name, "bench::Sample");
        sample.reliability.kind = dds_RELIABLE_RELIABILITY_QOS;
        sample.ownership.kind = e.clashing ? dds_EXCLUSIVE_OWNERSHIP_QOS : dds_SHARED_OWNERSHIP_QOS;
        norvadds_testing_inject(dds_BUILTIN_SUBSCRIPTIONS_READER, &sample, key.value);
    }
}

void inject_description(const Endpoint &e) {
    std::string topic = topic_name(e.topic);
    char type[] = "bench::Sample";
    char meta[] = "struct Sample { long id; string text; };";
    DDS_EntityKey_t key = wire(e.key);
    if (e.writer) {
        DDSMonitoring_DataWriterDescription desc{};
        memcpy(desc.key.value, key.value, 16);
        desc.topic_name = const_cast<char *>(topic.c_str());
        desc.type_name = type;
        desc.metastring = meta;
        desc.typehash[0] = 1;
        desc.qos.reliability.kind = e.clashing ? dds_BEST_EFFORT_RELIABILITY_QOS : dds_RELIABLE_RELIABILITY_QOS;
        desc.qos.history.depth = 1;
        norvadds_testing_inject(dds_DATAWRITER_DESCRIPTION_READER, &desc, key.value);
    } else {
        DDSMonitoring_DataReaderDescription desc{};
        memcpy(desc.key.value, key.value, 16);
        desc.topic_name = const_cast<char *>(topic.c_str());
        desc.type_name = type;
        desc.metastring = meta;
        desc.typehash[0] = 1;
        desc.qos.reliability.kind = dds_RELIABLE_RELIABILITY_QOS;
        desc.qos.ownership.kind = e.clashing ? dds_EXCLUSIVE_OWNERSHIP_QOS : dds_SHARED_OWNERSHIP_QOS;
        norvadds_testing_inject(dds_DATAREADER_DESCRIPTION_READER, &desc, key.value);
    }
}

void inject_statistics(const Endpoint &e) {
    DDS_EntityKey_t key = wire(e.key);
    if (e.writer) {
        DDSMonitoring_SimpleDataWriterEntityStatistics stat{};
        memcpy(stat.key.value, key.value, 16);
        stat.sent_sample_count = {100, 10};
        norvadds_testing_inject(dds_DATAWRITER_STATISTICS_READER, &stat, key.value);
    } else {
        DDSMonitoring_SimpleDataReaderEntityStatistics stat{};
        memcpy(stat.key.value, key.value, 16);
        stat.recv_sample_count = {100, 10};
        norvadds_testing_inject(dds_DATAREADER_STATISTICS_READER, &stat, key.value);
    }
}

template <typename Step>
double timed_us(Step step) {
    auto start = std::chrono::steady_clock::now();
    step();
    norvadds_testing_flush();
    return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main() {
    configure_inprocess_monitor("/tmp/vodazada-bench-ingest");
    if (!orrery_config_init() || !orrery_logger_init()) return 1;
    orrery_monitor_init(nullptr);
    if (orrery_monitor_get_instance() == nullptr) return 1;

    std::vector<Endpoint> endpoints = make_domain();
    size_t heap_before = mallinfo2().uordblks;
    double discovery_us = timed_us([&] {
        for (int p = 0; p < PARTICIPANTS; ++p) {
            dds_ParticipantBuiltinTopicData sample{};
            const char user_data[] = "name=bench;namespace=/load;";
            memcpy(sample.user_data.value, user_data, sizeof user_data - 1);
            sample.user_data.size = sizeof user_data - 1;
            DDS_EntityKey_t key = participant_key(p);
            norvadds_testing_inject(dds_BUILTIN_PARTICIPANT_READER, &sample, key.value);
        }
        for (const Endpoint &e : endpoints) inject_discovery(e);
    });
    size_t heap_after_discovery = mallinfo2().uordblks;
    double description_us = timed_us([&] {
        for (const Endpoint &e : endpoints) inject_description(e);
    });
    size_t heap_after_descriptions = mallinfo2().uordblks;
    double statistics_us = timed_us([&] {
        for (const Endpoint &e : endpoints) inject_statistics(e);
    });

    orrery_monitor *monitor = orrery_monitor_get_instance();
    size_t records = monitor->participants.size() + monitor->writers.size() + monitor->readers.size();
    printf("domain: %zu participants, %zu writers, %zu readers on %d topics (%d writers and %d readers clash on one)\n",
           monitor->participants.size(), monitor->writers.size(), monitor->readers.size(), TOPICS,
           CLASHING_PER_SIDE, CLASHING_PER_SIDE);
    printf("discovery:   %8.2f us per sample (%d samples, %.0f ms)\n", discovery_us / (PARTICIPANTS + ENDPOINTS),
           PARTICIPANTS + ENDPOINTS, discovery_us / 1000);
    printf("description: %8.2f us per sample (%d samples, %.0f ms)\n", description_us / ENDPOINTS, ENDPOINTS,
           description_us / 1000);
    printf("statistics:  %8.2f us per sample (%d samples, %.0f ms)\n", statistics_us / ENDPOINTS, ENDPOINTS,
           statistics_us / 1000);
    printf("memory:      %8.0f bytes per record after discovery, %.0f after descriptions (%zu records)\n",
           double(heap_after_discovery - heap_before) / records, double(heap_after_descriptions - heap_before) / records,
           records);
    orrery_monitor_shutdown();
    orrery_config_shutdown();
    orrery_logger_shutdown();
    return 0;
}
