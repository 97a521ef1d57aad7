// The agent: a thread that, every statistics period, describes the writers and readers that
// appeared since the previous period and publishes the statistics of the participant and of
// every writer and reader it has described.
#include "vodazada/agent.h"

#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <thread>

#include "entity_walk.h"
#include "process_usage.h"
#include "qos_to_wire.h"
#include "statistics.h"
#include "vodazada_monitoring_topics.h"

using namespace monitoring_agent;

namespace {

// An endpoint whose description has been published. The statistics sample of its side is handed to
// writer_statistics or reader_statistics each period and then replaced by the sample just written;
// the other sample stays zeroed.
struct DescribedEndpoint {
    bool is_writer;
    Key key;
    VodazadaMonitoring_DataWriterEntityStatistics previous_writer{};
    VodazadaMonitoring_DataReaderEntityStatistics previous_reader{};
};

// One writer per monitoring topic. 0 means not created and a negative value a failed creation,
// which is why cleanup skips anything at or below zero.
struct MonitoringWriters {
    dds_entity_t participant_description = 0;
    dds_entity_t writer_description = 0;
    dds_entity_t reader_description = 0;
    dds_entity_t participant_statistics = 0;
    dds_entity_t writer_statistics = 0;
    dds_entity_t reader_statistics = 0;
};

}  // namespace

// State shared by the agent's thread and the API functions called from other threads.
struct vodazada_agent {
    dds_entity_t participant = 0;
    vodazada_agent_config config{};
    dds_entity_t publisher = 0;  // the agent's own: its writers are not described
    MonitoringWriters writers;

    std::mutex mutex;  // guards everything below
    // The endpoints described so far, rebuilt by refresh_endpoints each period.
    std::map<dds_entity_t, DescribedEndpoint> endpoints;
    // Running sample and byte totals per writer (sent) and reader (received), kept until the
    // endpoint is found gone.
    std::map<dds_entity_t, Traffic> sent;
    std::map<dds_entity_t, Traffic> received;
    // IDL text given per endpoint, published as the description's metastring.
    std::map<dds_entity_t, std::string> type_idl;
    VodazadaMonitoring_DomainParticipantEntityStatistics previous_participant{};
    // Counts periods, to schedule the repeated descriptions.
    uint64_t periods = 0;
    bool stopping = false;
    // Notified by detach to cut the period wait short.
    std::condition_variable wake;
    std::thread thread;
};

namespace {

// A reliable keep-last-1 writer on the agent's publisher. Descriptions are transient-local, so a
// monitor that joins later still receives the last description of each instance; statistics are
// volatile. A negative result is the error from creating the topic or the writer.
dds_entity_t create_writer(vodazada_agent &agent, const dds_topic_descriptor_t *descriptor,
                           const char *topic_name, bool description) {
    dds_entity_t topic = dds_create_topic(agent.participant, descriptor, topic_name, nullptr, nullptr);
    if (topic < 0) return topic;
    dds_qos_t *qos = dds_create_qos();
    dds_qset_reliability(qos, DDS_RELIABILITY_RELIABLE, DDS_SECS(1));
    dds_qset_history(qos, DDS_HISTORY_KEEP_LAST, 1);
    dds_qset_durability(qos, description ? DDS_DURABILITY_TRANSIENT_LOCAL : DDS_DURABILITY_VOLATILE);
    dds_entity_t writer = dds_create_writer(agent.publisher, topic, qos, nullptr);
    dds_delete_qos(qos);
    return writer;
}

// All six writers are attempted even after one fails; failure is reported afterwards and the
// caller deletes whatever was created.
bool create_monitoring_writers(vodazada_agent &agent) {
    agent.publisher = dds_create_publisher(agent.participant, nullptr, nullptr);
    if (agent.publisher < 0) return false;
    MonitoringWriters &w = agent.writers;
    w.participant_description = create_writer(agent, &VodazadaMonitoring_DomainParticipantDescription_desc,
                                              VODAZADA_PARTICIPANT_DESCRIPTION_TOPIC, true);
    w.writer_description = create_writer(agent, &VodazadaMonitoring_DataWriterDescription_desc,
                                         VODAZADA_DATAWRITER_DESCRIPTION_TOPIC, true);
    w.reader_description = create_writer(agent, &VodazadaMonitoring_DataReaderDescription_desc,
                                         VODAZADA_DATAREADER_DESCRIPTION_TOPIC, true);
    w.participant_statistics = create_writer(agent, &VodazadaMonitoring_DomainParticipantEntityStatistics_desc,
                                             VODAZADA_PARTICIPANT_STATISTICS_TOPIC, false);
    w.writer_statistics = create_writer(agent, &VodazadaMonitoring_DataWriterEntityStatistics_desc,
                                        VODAZADA_DATAWRITER_STATISTICS_TOPIC, false);
    w.reader_statistics = create_writer(agent, &VodazadaMonitoring_DataReaderEntityStatistics_desc,
                                        VODAZADA_DATAREADER_STATISTICS_TOPIC, false);
    for (dds_entity_t writer : {w.participant_description, w.writer_description, w.reader_description,
                                w.participant_statistics, w.writer_statistics, w.reader_statistics})
        if (writer < 0) return false;
    return true;
}

// Deletes the agent's publisher (with its writers) and the monitoring topics it created.
void delete_monitoring_entities(vodazada_agent &agent) {
    MonitoringWriters &w = agent.writers;
    for (dds_entity_t writer : {w.participant_description, w.writer_description, w.reader_description,
                                w.participant_statistics, w.writer_statistics, w.reader_statistics}) {
        // Skips writers that were never created or failed. The topic is looked up through the
        // writer, so it is fetched before the writer is deleted.
        if (writer <= 0) continue;
        dds_entity_t topic = dds_get_topic(writer);
        dds_delete(writer);
        if (topic > 0) dds_delete(topic);
    }
    if (agent.publisher > 0) dds_delete(agent.publisher);
}

void publish_participant_description(vodazada_agent &agent) {
    // Zero-initialised, so when dds_get_qos fails the qos member stays zero while key, domain and
    // suffix are still published.
    VodazadaMonitoring_DomainParticipantDescription description{};
    Key key = participant_key(agent.participant);
    memcpy(description.key, key.data(), key.size());
    dds_domainid_t domain_id = 0;
    dds_get_domainid(agent.participant, &domain_id);
    description.domain_id = int32_t(domain_id);
    description.name_suffix = agent.config.name_suffix;
    dds_qos_t *qos = dds_create_qos();
    if (dds_get_qos(agent.participant, qos) == DDS_RETCODE_OK)
        read_participant_qos(qos, description.qos);
    dds_delete_qos(qos);
    dds_write(agent.writers.participant_description, &description);
    // Releases the sample's contents; the sample itself lives on the stack.
    dds_sample_free(&description, &VodazadaMonitoring_DomainParticipantDescription_desc,
                    DDS_FREE_CONTENTS);
}

// A copy allocated with dds_alloc, so that dds_sample_free releases it with the sample.
char *topic_text(dds_entity_t topic, dds_return_t (*read)(dds_entity_t, char *, size_t)) {
    // The buffer starts empty, so a failed read still yields an empty, dds-allocated string.
    char text[512] = "";
    read(topic, text, sizeof text);
    return dds_string_dup(text);
}

template <typename Description>
void fill_endpoint_description(vodazada_agent &agent, dds_entity_t endpoint, const Key &key,
                               Description &description) {
    // Every string member is allocated with dds_string_dup, so the caller's dds_sample_free
    // releases it. has_metastring stays false and metastring empty until
    // vodazada_agent_set_type_idl records text for this endpoint.
    memcpy(description.key, key.data(), key.size());
    Key owner = participant_key(agent.participant);
    memcpy(description.participant_key, owner.data(), owner.size());
    dds_entity_t topic = dds_get_topic(endpoint);
    description.type_name = topic_text(topic, dds_get_type_name);
    description.topic_name = topic_text(topic, dds_get_name);
    auto hash = type_hash(endpoint);
    memcpy(description.type_hash, hash.data(), hash.size());
    auto idl = agent.type_idl.find(endpoint);
    description.has_metastring = idl != agent.type_idl.end();
    description.metastring = dds_string_dup(description.has_metastring ? idl->second.c_str() : "");
}

void publish_endpoint_description(vodazada_agent &agent, dds_entity_t endpoint,
                                  const DescribedEndpoint &described) {
    dds_qos_t *qos = dds_create_qos();
    // When the QoS cannot be read, the description goes out with its QoS fields zeroed.
    bool have_qos = dds_get_qos(endpoint, qos) == DDS_RETCODE_OK;
    if (described.is_writer) {
        VodazadaMonitoring_DataWriterDescription description{};
        fill_endpoint_description(agent, endpoint, described.key, description);
        if (have_qos) read_writer_qos(qos, description.qos);
        dds_write(agent.writers.writer_description, &description);
        dds_sample_free(&description, &VodazadaMonitoring_DataWriterDescription_desc, DDS_FREE_CONTENTS);
    } else {
        VodazadaMonitoring_DataReaderDescription description{};
        fill_endpoint_description(agent, endpoint, described.key, description);
        if (have_qos) read_reader_qos(qos, description.qos);
        dds_write(agent.writers.reader_description, &description);
        dds_sample_free(&description, &VodazadaMonitoring_DataReaderDescription_desc, DDS_FREE_CONTENTS);
    }
    dds_delete_qos(qos);
}

// Unregisters the description and statistics instances of an endpoint that is gone.
void forget_endpoint(vodazada_agent &agent, const DescribedEndpoint &described) {
    dds_entity_t description_writer =
        described.is_writer ? agent.writers.writer_description : agent.writers.reader_description;
    dds_entity_t statistics_writer =
        described.is_writer ? agent.writers.writer_statistics : agent.writers.reader_statistics;
    for (dds_entity_t writer : {description_writer, statistics_writer}) {
        // Both topics' keys are the first member, 16 octets: a key-only sample will do.
        VodazadaMonitoring_DataWriterEntityStatistics key_holder{};
        memcpy(key_holder.key, described.key.data(), described.key.size());
        // An instance that was never written is not found, so nothing is unregistered for it.
        dds_instance_handle_t handle = dds_lookup_instance(writer, &key_holder);
        if (handle != DDS_HANDLE_NIL) dds_unregister_instance_ih(writer, handle);
    }
}

// Describes the endpoints that appeared and forgets those that are gone. Holds the mutex.
void refresh_endpoints(vodazada_agent &agent) {
    // Known endpoints are moved out of agent.endpoints into current, so whatever remains in
    // agent.endpoints after the loop is the set that disappeared.
    std::map<dds_entity_t, DescribedEndpoint> current;
    for (const Endpoint &endpoint : list_endpoints(agent.participant, agent.publisher)) {
        auto known = agent.endpoints.find(endpoint.entity);
        if (known != agent.endpoints.end()) {
            // extract moves the node, so the endpoint keeps its previous statistics.
            current.insert(agent.endpoints.extract(known));
            continue;
        }
        // A new endpoint is described at once, before its first statistics.
        DescribedEndpoint described{endpoint.is_writer,
                                    endpoint_key(endpoint.entity)};
        publish_endpoint_description(agent, endpoint.entity, described);
        current.emplace(endpoint.entity, described);
    }
    // Each remaining endpoint was not listed this time: its instances are unregistered and its
    // counts and IDL are dropped.
    for (const auto &gone : agent.endpoints) {
        forget_endpoint(agent, gone.second);
        agent.sent.erase(gone.first);
        agent.received.erase(gone.first);
        agent.type_idl.erase(gone.first);
    }
    agent.endpoints = std::move(current);
}

// An endpoint without reported traffic counts as zero samples and bytes.
Traffic traffic_of(const std::map<dds_entity_t, Traffic> &counts, dds_entity_t entity) {
    auto found = counts.find(entity);
    return found == counts.end() ? Traffic{} : found->second;
}

// Sums every entry, including counts for endpoints that are not yet described.
Traffic total(const std::map<dds_entity_t, Traffic> &counts) {
    Traffic sum;
    for (const auto &entry : counts) {
        sum.samples += entry.second.samples;
        sum.bytes += entry.second.bytes;
    }
    return sum;
}

// Publishes this period's statistics. Holds the mutex.
void publish_statistics(vodazada_agent &agent) {
    // Each sample is built from the previous one and then stored as the new previous, so the next
    // period continues from it.
    auto participant = participant_statistics(participant_key(agent.participant), read_process_usage(),
                                              total(agent.sent), total(agent.received),
                                              agent.previous_participant);
    dds_write(agent.writers.participant_statistics, &participant);
    agent.previous_participant = participant;
    for (auto &[entity, described] : agent.endpoints) {
        if (described.is_writer) {
            auto statistics = writer_statistics(entity, described.key, traffic_of(agent.sent, entity),
                                                described.previous_writer);
            dds_write(agent.writers.writer_statistics, &statistics);
            described.previous_writer = statistics;
        } else {
            auto statistics = reader_statistics(entity, described.key,
                                                traffic_of(agent.received, entity),
                                                described.previous_reader);
            dds_write(agent.writers.reader_statistics, &statistics);
            described.previous_reader = statistics;
        }
    }
}

// Descriptions are sent again every few periods. A monitor applies a discovery sample that
// arrives after a description over it, dropping what only descriptions carry (history, resource
// limits and the other policies discovery lacks); the next description restores them.
const uint64_t DESCRIPTION_REPEAT_PERIODS = 5;

// Holds the mutex.
void republish_descriptions(vodazada_agent &agent) {
    // Republishes the participant and every described endpoint with their current QoS and IDL.
    publish_participant_description(agent);
    for (const auto &[entity, described] : agent.endpoints) publish_endpoint_description(agent, entity, described);
}

// The mutex is held except while waiting, because wait_for releases it so that API calls can add
// counts during a period.
void run(vodazada_agent &agent) {
    const auto period = std::chrono::milliseconds(agent.config.statistics_period_ms);
    std::unique_lock lock(agent.mutex);
    // The predicate form returns true once stopping is set, ending the loop, and false when a
    // period elapses, running one more round.
    while (!agent.wake.wait_for(lock, period, [&agent] { return agent.stopping; })) {
        refresh_endpoints(agent);
        // periods is incremented before the modulo, so descriptions repeat on periods 5, 10 and so
        // on, every 5 s at the default 1000 ms.
        if (++agent.periods % DESCRIPTION_REPEAT_PERIODS == 0) republish_descriptions(agent);
        publish_statistics(agent);
    }
}

// A handle of another participant, or an invalid handle whose error code cannot equal the
// participant, is rejected.
bool owned_by(const vodazada_agent &agent, dds_entity_t entity) {
    return dds_get_participant(entity) == agent.participant;
}

// counts selects sent or received by member pointer, so both counting functions share this code.
dds_return_t add_traffic(vodazada_agent *agent, std::map<dds_entity_t, Traffic> vodazada_agent::*counts,
                         dds_entity_t entity, uint64_t samples, uint64_t bytes) {
    // Checked before locking, so a bad argument never waits on the mutex.
    if (agent == nullptr || !owned_by(*agent, entity)) return DDS_RETCODE_BAD_PARAMETER;
    std::lock_guard lock(agent->mutex);
    Traffic &traffic = (agent->*counts)[entity];
    traffic.samples += samples;
    traffic.bytes += bytes;
    return DDS_RETCODE_OK;
}

}  // namespace

extern "C" {

void vodazada_agent_config_init(vodazada_agent_config *config) {
    config->statistics_period_ms = 1000;
    config->name_suffix = uint32_t(getpid());
}

vodazada_agent *vodazada_agent_attach(dds_entity_t participant, const vodazada_agent_config *config) {
    // dds_get_participant returns the handle itself only for a participant, so writers, readers
    // and topics are refused.
    if (participant <= 0 || dds_get_participant(participant) != participant) {
        fprintf(stderr, "vodazada agent: %d is not a participant\n", int(participant));
        return nullptr;
    }
    auto *agent = new vodazada_agent;
    agent->participant = participant;
    // The defaults are filled first and the caller's whole config then replaces them. A zero
    // period is reset to 1000 ms, since otherwise the wait would return at once and loop without
    // pause.
    vodazada_agent_config_init(&agent->config);
    if (config != nullptr) agent->config = *config;
    if (agent->config.statistics_period_ms == 0) agent->config.statistics_period_ms = 1000;
    if (!create_monitoring_writers(*agent)) {
        fprintf(stderr, "vodazada agent: cannot create the monitoring topics and writers\n");
        delete_monitoring_entities(*agent);
        delete agent;
        return nullptr;
    }
    // The participant and the current endpoints are described before the thread starts, so its
    // first period publishes only changes and statistics.
    publish_participant_description(*agent);
    {
        // No other thread exists yet, but refresh_endpoints expects the mutex held.
        std::lock_guard lock(agent->mutex);
        refresh_endpoints(*agent);
    }
    // std::ref hands the thread the agent itself rather than a copy.
    agent->thread = std::thread(run, std::ref(*agent));
    return agent;
}

void vodazada_agent_detach(vodazada_agent *agent) {
    if (agent == nullptr) return;
    {
        // stopping is set under the mutex, so the wait cannot miss it between checking the
        // predicate and sleeping.
        std::lock_guard lock(agent->mutex);
        agent->stopping = true;
    }
    agent->wake.notify_all();
    // Joined before the entities are deleted, since the thread writes with them.
    agent->thread.join();
    delete_monitoring_entities(*agent);
    delete agent;
}

dds_return_t vodazada_agent_set_type_idl(vodazada_agent *agent, dds_entity_t writer_or_reader,
                                         const char *idl_text) {
    // IDL for an endpoint not yet described is kept and used when refresh_endpoints first
    // describes it.
    if (agent == nullptr || idl_text == nullptr || !owned_by(*agent, writer_or_reader))
        return DDS_RETCODE_BAD_PARAMETER;
    std::lock_guard lock(agent->mutex);
    agent->type_idl[writer_or_reader] = idl_text;
    auto described = agent->endpoints.find(writer_or_reader);
    // An endpoint that is already described is republished at once with the new text.
    if (described != agent->endpoints.end())
        publish_endpoint_description(*agent, writer_or_reader, described->second);
    return DDS_RETCODE_OK;
}

dds_return_t vodazada_agent_count_written(vodazada_agent *agent, dds_entity_t writer,
                                          uint64_t samples, uint64_t bytes) {
    return add_traffic(agent, &vodazada_agent::sent, writer, samples, bytes);
}

dds_return_t vodazada_agent_count_read(vodazada_agent *agent, dds_entity_t reader,
                                       uint64_t samples, uint64_t bytes) {
    return add_traffic(agent, &vodazada_agent::received, reader, samples, bytes);
}

}  // extern "C"
