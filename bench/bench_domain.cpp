/*
 * Builds the domain declared in bench_domain.h and feeds it through the testing injection of the
 * in-process transport. make_domain derives every endpoint's side, topic, clash and key from its
 * index alone, so each call yields the same list. The inject functions turn one endpoint into the
 * sample of one built-in or monitoring reader, under the key form that wire produces.
 * inject_domain orders these steps and flushes between them.
 */
#include "bench_domain.h"

#include <cstdio>
#include <cstring>
#include <string>

#include <norvadds/dds.h>
#include <norvadds/testing.h>

namespace bench_domain {

namespace {

// Byte 0 is fixed, bytes 2 and 3 hold the index big-endian, and byte 4 repeats its low byte; for
// example, index 300 gives bytes 2, 3 and 4 of 1, 44 and 44. Endpoint keys start from this value
// and fill bytes 12 to 15, which this function leaves at zero.
DDS_EntityKey_t participant_key(int index) {
    DDS_EntityKey_t key{};
    key.value[0] = 10;
    key.value[2] = static_cast<uint8_t>(index >> 8);
    key.value[3] = static_cast<uint8_t>(index);
    key.value[4] = static_cast<uint8_t>(index);
    return key;
}

// The key is taken by value, so the caller's key is not changed. The endpoint samples are injected
// under this form, while inject_participants uses participant_key as it is.
DDS_EntityKey_t wire(DDS_EntityKey_t key) {
    reverse_entity_id(&key);
    return key;
}

std::string topic_name(int topic) { return "bench/topic_" + std::to_string(topic); }

}  // namespace

// Even indices are writers and odd ones are readers, and side_index is the position on that side.
// The first CLASHING_PER_SIDE writers and readers (i from 0 to 199) go to topic 0. The rest spread
// over topics 1 to TOPICS - 1; for example, i = 201 is a reader with side_index 100 on topic 101.
// The owning participant is i % PARTICIPANTS, which for i = 201 is participant 1.
std::vector<Endpoint> make_domain() {
    std::vector<Endpoint> endpoints;
    for (int i = 0; i < ENDPOINTS; ++i) {
        Endpoint e;
        e.writer = i % 2 == 0;
        int side_index = i / 2;
        e.clashing = side_index < CLASHING_PER_SIDE;
        e.topic = e.clashing ? 0 : 1 + side_index % (TOPICS - 1);
        e.key = participant_key(i % PARTICIPANTS);
        // Bytes 12 to 14 hold i big-endian, which keeps every key distinct up to 2^24 endpoints.
        // Byte 15 is the only difference between a writer's kind and a reader's.
        e.key.value[12] = static_cast<uint8_t>(i >> 16);
        e.key.value[13] = static_cast<uint8_t>(i >> 8);
        e.key.value[14] = static_cast<uint8_t>(i);
        e.key.value[15] = e.writer ? 0x02 : 0x07;
        endpoints.push_back(e);
    }
    return endpoints;
}


// Writers on topic 0 offer best effort, while every reader asks for reliable. Readers on topic 0
// also ask for exclusive ownership, and writers leave ownership at its zero value. The name fields
// are fixed arrays, and snprintf cuts them to fit.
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

// desc points at topic, type and meta, which live only until this function returns. All endpoints
// share the same type name, metastring and one-byte type hash.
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

// The user data is copied without its closing NUL, and size gives its length. Each participant is
// keyed by participant_key(p) unchanged.
void inject_participants() {
    for (int p = 0; p < PARTICIPANTS; ++p) {
        dds_ParticipantBuiltinTopicData sample{};
        const char user_data[] = "name=bench;namespace=/load;";
        memcpy(sample.user_data.value, user_data, sizeof user_data - 1);
        sample.user_data.size = sizeof user_data - 1;
        DDS_EntityKey_t key = participant_key(p);
        norvadds_testing_inject(dds_BUILTIN_PARTICIPANT_READER, &sample, key.value);
    }
}

void inject_domain() {
    std::vector<Endpoint> endpoints = make_domain();
    inject_participants();
    for (const Endpoint &e : endpoints) inject_discovery(e);
    // Each built-in reader has its own listener thread, and statistics never make a record:
    // the records are there before their statistics come.
    norvadds_testing_flush();
    // Descriptions and statistics both come after the first flush, and only the final flush waits
    // for them.
    for (const Endpoint &e : endpoints) inject_description(e);
    for (const Endpoint &e : endpoints) inject_statistics(e);
    norvadds_testing_flush();
}

}  // namespace bench_domain
