// One participant of the demo domain: reads its part of the scenario, creates its writers and
// readers on Cyclone DDS, attaches the monitoring agent, and publishes and takes samples at the
// scenario's rates until it is stopped. A participant with leave_every_sec leaves the domain and
// comes back at that period.
#include <dds/dds.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>
#include <vector>

#include <norvadds/config_doc.h>
#include <vodazada/agent.h>

#include "demo_common.h"
#include "demo_scenario.h"
#include "demo_status.h"
#include "demo_status_variant.h"

namespace {

// Set by the SIGTERM and SIGINT handler and polled by the main loop; being atomic, the handler's
// store is seen by the loop thread.
std::atomic<bool> stopping{false};

using Clock = std::chrono::steady_clock;

// The IDL of each demo type, shown by the monitor as the type's metastring.
const char *type_idl(DemoType type) {
    // Gives create() the text it hands the agent for each entity; the final empty string is
    // reached only for a value outside the four cases.
    switch (type) {
    case DemoType::text: return "module demo { struct Text { long id; string data; }; };";
    case DemoType::telemetry: return "module demo { struct Telemetry { long sensor; double value; }; };";
    case DemoType::status: return DEMO_STATUS_IDL;
    case DemoType::log: return "module rcl_interfaces { module msg { struct Log { long level; string msg; }; }; };";
    }
    return "";
}

// Gives create() the topic descriptor for dds_create_topic; null is returned only for a value
// outside the four cases.
const dds_topic_descriptor_t *descriptor_of(DemoType type) {
    switch (type) {
    case DemoType::text: return &demo_Text_desc;
    case DemoType::telemetry: return &demo_Telemetry_desc;
    case DemoType::status: return &demo_Status_desc;
    case DemoType::log: return &rcl_interfaces_msg_Log_desc;
    }
    return nullptr;
}

// Builds the QoS of one writer or reader from its scenario entry, and the caller deletes it. A
// reliable write may block up to 100 ms, and every endpoint keeps its last 8 samples per instance.
dds_qos_t *endpoint_qos(const DemoEndpoint &endpoint) {
    dds_qos_t *qos = dds_create_qos();
    if (endpoint.reliable)
        dds_qset_reliability(qos, DDS_RELIABILITY_RELIABLE, DDS_MSECS(100));
    else
        dds_qset_reliability(qos, DDS_RELIABILITY_BEST_EFFORT, 0);
    dds_qset_durability(qos, endpoint.transient_local ? DDS_DURABILITY_TRANSIENT_LOCAL : DDS_DURABILITY_VOLATILE);
    dds_qset_history(qos, DDS_HISTORY_KEEP_LAST, 8);
    // With "any" no representation is set at all; otherwise exactly one identifier is listed, so
    // the endpoint uses only XCDR1 or only XCDR2.
    if (endpoint.representation != DemoRepresentation::any) {
        dds_data_representation_id_t id = endpoint.representation == DemoRepresentation::xcdr1
                                              ? DDS_DATA_REPRESENTATION_XCDR1
                                              : DDS_DATA_REPRESENTATION_XCDR2;
        dds_qset_data_representation(qos, 1, &id);
    }
    return qos;
}

// The publisher or subscriber of an endpoint: the participant's own, or one in the endpoint's
// partitions.
dds_entity_t endpoint_parent(dds_entity_t participant, const DemoEndpoint &endpoint, bool writer) {
    // Without partitions the endpoint hangs directly off the participant; otherwise each endpoint
    // gets a new publisher or subscriber listing all its partitions. A negative result is a
    // creation error, which create() passes on.
    if (endpoint.partitions.empty()) return participant;
    std::vector<const char *> names;
    // These pointers borrow from endpoint.partitions, which outlives this call.
    for (const std::string &name : endpoint.partitions) names.push_back(name.c_str());
    dds_qos_t *qos = dds_create_qos();
    dds_qset_partition(qos, static_cast<uint32_t>(names.size()), names.data());
    dds_entity_t parent = writer ? dds_create_publisher(participant, qos, nullptr)
                                 : dds_create_subscriber(participant, qos, nullptr);
    dds_delete_qos(qos);
    return parent;
}

// A created writer or reader together with its scenario entry; next_write and written are used
// only for writers.
struct Endpoint {
    DemoEndpoint config;
    dds_entity_t entity;
    // Starts at creation time, so a writer's first sample goes out on the first step after join.
    Clock::time_point next_write;
    int32_t written = 0;
};

// Writes one sample of the endpoint's type; returns its payload size in bytes.
uint64_t write_sample(Endpoint &writer) {
    // The counter is bumped before the write, so the first sample is number 1.
    int32_t n = ++writer.written;
    switch (writer.config.type) {
    case DemoType::text: {
        std::string data = "hello " + std::to_string(n);
        demo_Text sample{n, const_cast<char *>(data.c_str())};
        dds_write(writer.entity, &sample);
        // The size counts the id plus the text bytes, e.g. sample 7 is "hello 7": 4 + 7 = 11
        // bytes.
        return sizeof n + data.size();
    }
    case DemoType::telemetry: {
        // The sensor cycles 0 to 3 and the value rises 0.5 per sample, e.g. sample 6 is sensor 2,
        // value 3.0.
        demo_Telemetry sample{n % 4, n * 0.5};
        dds_write(writer.entity, &sample);
        return sizeof sample;
    }
    case DemoType::status: {
        demo_Status sample{};
        sample.code = n % 3;
        demo_status_fill(&sample);
        dds_write(writer.entity, &sample);
        return sizeof sample;
    }
    case DemoType::log: {
        std::string text = "tick " + std::to_string(n);
        rcl_interfaces_msg_Log sample{20, const_cast<char *>(text.c_str())};
        dds_write(writer.entity, &sample);
        return sizeof(int32_t) + text.size();
    }
    }
    return 0;
}

// Takes what a reader holds; returns the number of samples.
uint32_t take_samples(dds_entity_t reader) {
    // Null sample pointers make dds_take lend its own buffers, at most 16 samples per call; the
    // loan is returned only when something was taken.
    void *samples[16] = {};
    dds_sample_info_t infos[16];
    dds_return_t taken = dds_take(reader, samples, infos, 16, 16);
    if (taken <= 0) return 0;
    dds_return_loan(reader, samples, taken);
    return static_cast<uint32_t>(taken);
}

class DemoParticipant {
public:
    DemoParticipant(const DemoParticipantConfig &config, int32_t domain_id) : config_(config), domain_id_(domain_id) {}

    // The agent is attached before the endpoints are created, so create() finds agent_ set and
    // registers each endpoint's IDL.
    bool join() {
        dds_qos_t *qos = dds_create_qos();
        if (config_.agent) {
            // Only a participant with an agent carries "name=<name>;namespace=<namespace>;" in its
            // user data.
            std::string user_data = "name=" + config_.name + ";namespace=" + config_.name_space + ";";
            dds_qset_userdata(qos, user_data.data(), user_data.size());
        }
        dds_qset_entity_name(qos, config_.name.c_str());
        participant_ = dds_create_participant(domain_id_, qos, nullptr);
        dds_delete_qos(qos);
        if (participant_ < 0) {
            fprintf(stderr, "demo %s: cannot create participant: %s\n", config_.name.c_str(), dds_strretcode(participant_));
            return false;
        }
        if (config_.agent) agent_ = vodazada_agent_attach(participant_, nullptr);
        // An endpoint that fails is logged and left out, and join still returns true.
        for (const DemoEndpoint &endpoint : config_.writers) create(endpoint, true);
        for (const DemoEndpoint &endpoint : config_.readers) create(endpoint, false);
        return true;
    }

    // Undoes join and may run again: a second call finds agent_ null and participant_ 0 and
    // touches nothing. Deleting the participant deletes its topics, publishers, subscribers,
    // writers and readers, so the lists only need clearing.
    void leave() {
        if (agent_ != nullptr) vodazada_agent_detach(agent_);
        agent_ = nullptr;
        if (participant_ > 0) dds_delete(participant_);
        participant_ = 0;
        writers_.clear();
        readers_.clear();
    }

    // Writes what is due and takes what arrived.
    void step(Clock::time_point now) {
        for (Endpoint &writer : writers_) {
            if (now < writer.next_write) continue;
            uint64_t bytes = write_sample(writer);
            if (agent_ != nullptr) vodazada_agent_count_written(agent_, writer.entity, 1, bytes);
            // The period is 1e6 / rate_hz microseconds, e.g. 4 Hz gives 250000 µs.
            writer.next_write += std::chrono::microseconds(static_cast<int64_t>(1e6 / writer.config.rate_hz));
            // After a stall, e.g. a step arriving 1 s late at 4 Hz, next_write is clamped to now,
            // so a single catch-up write follows instead of four.
            if (writer.next_write < now) writer.next_write = now;
        }
        for (Endpoint &reader : readers_) {
            uint32_t taken = take_samples(reader.entity);
            // Reported as the number of samples taken, with 16 bytes counted per sample, e.g. 3
            // samples count as 48 bytes.
            if (taken != 0 && agent_ != nullptr) vodazada_agent_count_read(agent_, reader.entity, taken, taken * 16u);
        }
    }

private:
    void create(const DemoEndpoint &endpoint, bool writer) {
        // A topic is created for every endpoint; if it fails, only this endpoint is dropped.
        dds_entity_t topic = dds_create_topic(participant_, descriptor_of(endpoint.type), endpoint.topic.c_str(), nullptr, nullptr);
        if (topic < 0) {
            fprintf(stderr, "demo %s: cannot create topic %s: %s\n", config_.name.c_str(), endpoint.topic.c_str(),
                    dds_strretcode(topic));
            return;
        }
        dds_qos_t *qos = endpoint_qos(endpoint);
        dds_entity_t parent = endpoint_parent(participant_, endpoint, writer);
        // A failed parent skips the creation call, and its error code is logged as the endpoint's.
        dds_entity_t entity = parent < 0 ? parent
                              : writer   ? dds_create_writer(parent, topic, qos, nullptr)
                                         : dds_create_reader(parent, topic, qos, nullptr);
        dds_delete_qos(qos);
        if (entity < 0) {
            fprintf(stderr, "demo %s: cannot create endpoint on %s: %s\n", config_.name.c_str(), endpoint.topic.c_str(),
                    dds_strretcode(entity));
            return;
        }
        if (agent_ != nullptr) vodazada_agent_set_type_idl(agent_, entity, type_idl(endpoint.type));
        (writer ? writers_ : readers_).push_back(Endpoint{endpoint, entity, Clock::now()});
    }

    DemoParticipantConfig config_;
    int32_t domain_id_;
    // 0 means no participant; a failed join leaves a negative code here, which leave() also skips.
    dds_entity_t participant_ = 0;
    vodazada_agent *agent_ = nullptr;
    std::vector<Endpoint> writers_;
    std::vector<Endpoint> readers_;
};

void stop(int) { stopping = true; }

}  // namespace

int main(int argc, char **argv) {
    if (argc != 3) {
        fprintf(stderr, "usage: %s <scenario.yaml> <participant index>\n", argv[0]);
        return 2;
    }
    DemoScenario scenario;
    if (!load_demo_scenario(argv[1], &scenario)) return 2;
    // Text that is not a number reads as 0 and selects the first participant.
    size_t index = strtoul(argv[2], nullptr, 10);
    if (index >= scenario.participants.size()) {
        fprintf(stderr, "demo: no participant %zu in %s\n", index, argv[1]);
        return 2;
    }
    signal(SIGTERM, stop);
    signal(SIGINT, stop);

    const DemoParticipantConfig &config = scenario.participants[index];
    DemoParticipant participant(config, scenario.domain_id);
    if (!participant.join()) return 1;
    Clock::time_point joined = Clock::now();
    while (!stopping) {
        Clock::time_point now = Clock::now();
        // E.g. with leave_every_sec 30, the participant leaves 30 s after joining, pauses 5 s and
        // rejoins, and the timer restarts from the rejoin.
        if (config.leave_every_sec > 0 && now - joined >= std::chrono::seconds(config.leave_every_sec)) {
            participant.leave();
            std::this_thread::sleep_for(std::chrono::seconds(5));
            // A stop during the pause ends the loop without rejoining; the final leave() then has
            // nothing left to undo.
            if (stopping || !participant.join()) break;
            joined = Clock::now();
        }
        participant.step(now);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    participant.leave();
    return 0;
}
